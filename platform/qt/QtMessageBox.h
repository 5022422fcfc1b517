#pragma once
// The message-box service of the player: a modal QMessageBox with the icon of the box type; a
// detail text shows as the box's informative text, under its own text.
//
// Threads: Show may be called from any thread. On the window thread (the thread of the
// QApplication) it shows the box at once. From another thread it asks the window thread to show
// the box and blocks until the box has been dismissed. Shutdown (window thread, before the threads
// that may ask for boxes are joined) answers every waiting request with IDOK and makes later
// requests from other threads return at once, so that no thread stays blocked on a window thread
// that is ending.
//
// While a box is open, a request with the same caption, text and detail opens no second box: it is
// written to the diagnostic output and answered with IDOK at once.
//
// Construct and destroy on the window thread, after the QApplication exists.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/MessageBoxService.h"

class QObject;

namespace torvane {

class TQtMessageBox : public TMessageBoxService {
  public:
    TQtMessageBox();
    ~TQtMessageBox() override;
    TQtMessageBox(const TQtMessageBox&) = delete;
    TQtMessageBox& operator=(const TQtMessageBox&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned type) override;
    int ShowDetailed(const std::string& text, const std::string& caption, unsigned type,
                     const std::string& detail) override;
    // From any thread: the box opens on the window thread; the caller goes on at once.
    void ShowLater(const std::string& text, const std::string& caption, unsigned type,
                   const std::string& detail) override;

    // The window that owns the boxes (null: none). Window thread.
    void SetOwner(QWidget* owner);
    void Shutdown();

  private:
    struct TRequest;
    int ShowHere(const std::string& text, const std::string& caption, unsigned type,
                 const std::string& detail);
    void Serve(const std::shared_ptr<TRequest>& request);

    std::unique_ptr<QObject> Context_;  // lives on the window thread; receives the requests
    QPointer<QWidget> Owner_;           // window thread
    std::vector<std::string> Open_;     // window thread: the open boxes' causes
    std::mutex Lock_;
    std::condition_variable Answered_;
    bool ShuttingDown_ = false;  // guarded by Lock_
    unsigned Generation_ = 0;    // guarded by Lock_; raised by Shutdown to release waiters
};

}  // namespace torvane
