#pragma once
// The desktop session's D-Bus, when there is one. A bus counts as there when
// DBUS_SESSION_BUS_ADDRESS names it or $XDG_RUNTIME_DIR/bus exists; otherwise it is not asked
// for at all, because asking may start a bus of its own (autolaunch) that nobody else talks to.
//
// Threads: any thread that may use Qt D-Bus (a QCoreApplication must exist).

#include <optional>

#include <QDBusConnection>

namespace torvane {

// Whether a session bus is configured for this process.
bool SessionBusConfigured();

// The connected session bus; nothing when none is configured or it cannot be reached.
std::optional<QDBusConnection> SessionBus();

}  // namespace torvane
