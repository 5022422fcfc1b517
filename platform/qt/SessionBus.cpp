/*
 * Looks for a session bus address or a bus socket under the runtime directory before asking Qt to
 * connect, and gives nullopt when neither exists or the connection fails.
 */
#include "platform/qt/SessionBus.h"

#include <QFileInfo>
#include <QString>

namespace torvane {

bool SessionBusConfigured() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

std::optional<QDBusConnection> SessionBus() {
    if (!SessionBusConfigured()) return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    return bus;
}

}  // namespace torvane
