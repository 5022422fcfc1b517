#pragma once
// Window tests: dismisses every modal message box that appears, remembering what it showed.
// Window thread only; the boxes are looked for every 5 ms while the thread runs its events.

#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace torvane::test {

struct TSeenBox {
    std::string Title, Text, Detail;  // Detail: the box's informative text
    QMessageBox::Icon Icon;
};

class TBoxDismisser {
  public:
    TBoxDismisser() {
        QObject::connect(&Timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            Seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                            box->informativeText().toStdString(), box->icon()});
            box->accept();
        });
        Timer_.start(5);
    }
    std::vector<TSeenBox> Seen;

  private:
    QTimer Timer_;
};

}  // namespace torvane::test
