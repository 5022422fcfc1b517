/*
 * Publishes a player on the session bus: the constructor creates the adaptors, exports the object
 * and takes a name, and Changed later compares fresh property values with those last reported to
 * send PropertiesChanged. Without a taken name Changed does nothing.
 */
#include "remote/RemoteService.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

#include "remote/BusNames.h"
#include "remote/MprisPlayerAdaptor.h"
#include "remote/MprisRootAdaptor.h"
#include "remote/RemoteProperties.h"
#include "remote/TorvaneAdaptor.h"

namespace torvane {

TRemoteService::TRemoteService(TRemoteTarget& target, QDBusConnection bus)
    : Target_(target), Bus_(std::move(bus)) {
    // The adaptors are made before registerObject, so that ExportAdaptors finds them.
    Root_ = std::make_unique<TMprisRootAdaptor>(*this);
    Player_ = std::make_unique<TMprisPlayerAdaptor>(*this);
    Own_ = std::make_unique<TTorvaneAdaptor>(*this);
    if (!Bus_.isConnected()) return;
    const TRemoteState state = Target_.State();
    // The start values become the baseline, so the first Changed reports only what differs from
    // them.
    LastPlayer_ = PlayerProperties(state);
    LastOwn_ = OwnProperties(state);
    Registered_ = Bus_.registerObject(QString::fromLatin1(bus::ObjectPath), this,
                                      QDBusConnection::ExportAdaptors);
    // Without a name the object is withdrawn again, which leaves the service inert with an empty
    // BusName().
    if (Registered_ && !TakeName()) {
        Bus_.unregisterObject(QString::fromLatin1(bus::ObjectPath));
        Registered_ = false;
    }
}

TRemoteService::~TRemoteService() {
    if (!BusName_.isEmpty()) Bus_.unregisterService(BusName_);
    if (Registered_) Bus_.unregisterObject(QString::fromLatin1(bus::ObjectPath));
}

bool TRemoteService::TakeName() {
    const QString first = QString::fromLatin1(bus::MprisService);
    for (const QString& name :
         {first, first + QStringLiteral(".instance") + QString::number(::getpid())}) {
        if (Bus_.registerService(name)) {
            BusName_ = name;
            return true;
        }
    }
    return false;
}

void TRemoteService::Changed() {
    if (BusName_.isEmpty()) return;
    const TRemoteState state = Target_.State();
    Report(QString::fromLatin1(bus::PlayerInterface), LastPlayer_, PlayerProperties(state));
    Report(QString::fromLatin1(bus::OwnInterface), LastOwn_, OwnProperties(state));
}

void TRemoteService::Refuse(const QString& error, const QString& message) {
    if (calledFromDBus()) sendErrorReply(error, message);
}

void TRemoteService::Report(const QString& interface, QVariantMap& last, const QVariantMap& now) {
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (last.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    if (changed.isEmpty()) return;
    last = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(bus::ObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The changed values travel as a map, and the list of invalidated names stays empty.
    signal << interface << changed << QStringList();
    Bus_.send(signal);
}

}  // namespace torvane
