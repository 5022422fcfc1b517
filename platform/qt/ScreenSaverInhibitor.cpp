/*
 * Holds a screen-saver inhibition while Wanted_ is true, through asynchronous session-bus calls.
 * Inhibit sends the call and sets Pending_ until CookieArrived handles the reply, so at most one
 * call is outstanding; the reply stores the cookie and releases it at once if the wish has turned
 * off meanwhile. Release sends UnInhibit without waiting for a reply and forgets the cookie.
 * Replies are received through Context_, so none are handled after the object has gone.
 */
#include "platform/qt/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/qt/SessionBus.h"

namespace torvane {
namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

std::unique_ptr<QDBusConnection> SessionBusConnection() {
    std::optional<QDBusConnection> bus = SessionBus();
    if (!bus) return nullptr;
    return std::make_unique<QDBusConnection>(*bus);
}

}  // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(const QString& reason)
    : Bus_(SessionBusConnection()), Reason_(reason), Context_(std::make_unique<QObject>()) {}

TScreenSaverInhibitor::TScreenSaverInhibitor(QDBusConnection bus, const QString& reason)
    : Reason_(reason), Context_(std::make_unique<QObject>()) {
    // A bus that is not connected is kept as no bus at all.
    if (bus.isConnected()) Bus_ = std::make_unique<QDBusConnection>(bus);
}

TScreenSaverInhibitor::~TScreenSaverInhibitor() {
    Wanted_ = false;
    Release();
}

void TScreenSaverInhibitor::SetInhibited(bool inhibited) {
    if (inhibited == Wanted_) return;
    Wanted_ = inhibited;
    // Without a bus, Wanted_ still records the wish, so Inhibited reports it.
    if (!Bus_) return;
    if (inhibited) {
        // A pending call or a held cookie already covers the wish: true, false, true before the
        // reply sends one call only, and the reply's cookie is kept because Wanted_ is true again.
        if (!Pending_ && !HaveCookie_) Inhibit();
    } else {
        // Before the cookie has arrived there is nothing to release here; CookieArrived releases
        // it when it comes.
        Release();
    }
}

void TScreenSaverInhibitor::Inhibit() {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Inhibit");
    const QString application = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("torvane")
                                    : QCoreApplication::applicationName();
    call << application << Reason_;
    Pending_ = true;
    // The watcher is a child of Context_ and the connection uses Context_ as context, so both end
    // with the inhibitor and the lambda never runs on a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(Bus_->asyncCall(call), Context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, Context_.get(),
                     [this](QDBusPendingCallWatcher* finished) {
                         QDBusPendingReply<uint32_t> reply = *finished;
                         CookieArrived(!reply.isError(), reply.isError() ? 0 : reply.value());
                         finished->deleteLater();
                     });
}

void TScreenSaverInhibitor::CookieArrived(bool ok, uint32_t cookie) {
    Pending_ = false;
    // Pending_ is cleared even on failure, so a later switch of the wish to true sends a new call.
    if (!ok) return;  // no screen-saver service: nothing to hold
    HaveCookie_ = true;
    Cookie_ = cookie;
    if (!Wanted_) Release();
}

void TScreenSaverInhibitor::Release() {
    if (!Bus_ || !HaveCookie_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "UnInhibit");
    call << Cookie_;
    // Fire and forget: no reply is awaited, and the cookie is dropped at once.
    Bus_->send(call);
    HaveCookie_ = false;
}

}  // namespace torvane
