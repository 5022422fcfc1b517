/*
 * Shows message boxes on the window thread only: there the box opens at once; from other threads a
 * shared request is posted to Context_, which lives on the window thread, and the caller waits on
 * Answered_ until Serve marks it done or Shutdown raises Generation_. ShowLater posts in the same
 * way but does not wait. ShowHere keeps the causes of the open boxes in Open_ and opens no second
 * box for a cause already shown. Every box has only an Ok button and every path answers IDOK.
 */
#include "platform/qt/QtMessageBox.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "common/DiagnosticOutput.h"

namespace torvane {

struct TQtMessageBox::TRequest {
    std::string Text;
    std::string Caption;
    unsigned Type = 0;
    std::string Detail;
    bool Done = false;  // guarded by the service's Lock_
    int Result = IDOK;
};

namespace {

QMessageBox::Icon IconOf(unsigned type) {
    // The 0xF0 bits choose the icon; button bits are ignored, since each box offers only Ok.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

bool OnWindowThread() {
    // Without an application instance no thread counts as the window thread.
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

TQtMessageBox::TQtMessageBox() : Context_(std::make_unique<QObject>()) {}

TQtMessageBox::~TQtMessageBox() {
    Shutdown();
}

void TQtMessageBox::SetOwner(QWidget* owner) {
    Owner_ = owner;
}

int TQtMessageBox::Show(const std::string& text, const std::string& caption, unsigned type) {
    return ShowDetailed(text, caption, type, {});
}

int TQtMessageBox::ShowDetailed(const std::string& text, const std::string& caption, unsigned type,
                                const std::string& detail) {
    // The window thread serves the posted requests, so posting from it and waiting would never
    // return; it shows the box directly.
    if (OnWindowThread()) return ShowHere(text, caption, type, detail);

    // Shared ownership lets the request outlive a caller released by Shutdown before the posted
    // call runs, since the posted lambda holds its own reference.
    auto request = std::make_shared<TRequest>();
    request->Text = text;
    request->Caption = caption;
    request->Type = type;
    request->Detail = detail;
    // The lock is held from the shutdown check until wait releases it, so a Shutdown in between
    // cannot be missed: it needs the lock to raise Generation_, and the wait checks its condition
    // first.
    std::unique_lock lock(Lock_);
    if (ShuttingDown_) {
        DiagWriteLine(caption + ": " + text);
        return IDOK;
    }
    const unsigned generation = Generation_;
    QMetaObject::invokeMethod(
        Context_.get(), [this, request] { Serve(request); }, Qt::QueuedConnection);
    // Released either by Serve (Done with its Result) or by Shutdown changing Generation_, in
    // which case Result keeps its default IDOK.
    Answered_.wait(lock, [&] { return request->Done || Generation_ != generation; });
    return request->Result;
}

void TQtMessageBox::ShowLater(const std::string& text, const std::string& caption, unsigned type,
                              const std::string& detail) {
    {
        std::lock_guard lock(Lock_);
        if (ShuttingDown_) {
            DiagWriteLine(caption + ": " + text + (detail.empty() ? "" : ": " + detail));
            return;
        }
    }
    // The strings are copied into the lambda because the caller goes on at once; the flag is
    // checked again when it runs, as Shutdown may come between.
    QMetaObject::invokeMethod(
        Context_.get(),
        [this, text, caption, type, detail] {
            {
                std::lock_guard lock(Lock_);
                if (ShuttingDown_) return;
            }
            ShowHere(text, caption, type, detail);
        },
        Qt::QueuedConnection);
}

void TQtMessageBox::Serve(const std::shared_ptr<TRequest>& request) {
    {
        std::lock_guard lock(Lock_);
        // A request already done, or arriving after Shutdown, shows no box.
        if (ShuttingDown_ || request->Done) return;
    }
    const int result = ShowHere(request->Text, request->Caption, request->Type, request->Detail);
    {
        std::lock_guard lock(Lock_);
        // Result and Done are set under the lock, so the waiter's condition sees them together;
        // all waiters are woken as each checks its own request.
        request->Result = result;
        request->Done = true;
    }
    Answered_.notify_all();
}

int TQtMessageBox::ShowHere(const std::string& text, const std::string& caption, unsigned type,
                            const std::string& detail) {
    // A box runs an event loop in which the same cause may ask again (a decoder's error for each
    // frame, say): while its box is open, the repeat goes to the diagnostic output only.
    std::string cause = caption + ": " + text;
    // The cause joins caption, text and detail, so the same text with a different detail counts as
    // a different cause.
    if (!detail.empty()) cause += ": " + detail;
    if (std::find(Open_.begin(), Open_.end(), cause) != Open_.end()) {
        DiagWriteLine(cause);
        return IDOK;
    }
    Open_.push_back(cause);
    QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, Owner_.data());
    if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
    box.exec();
    // Removes the entry pushed for this box by value; other boxes opened meanwhile keep theirs.
    Open_.erase(std::find(Open_.begin(), Open_.end(), cause));
    return IDOK;
}

void TQtMessageBox::Shutdown() {
    {
        std::lock_guard lock(Lock_);
        ShuttingDown_ = true;
        ++Generation_;
    }
    // Waiters are woken after the lock is released; each then sees the new Generation_ and
    // returns.
    Answered_.notify_all();
}

}  // namespace torvane
