#pragma once
// TRemoteService: a running player on the session bus. One object at /org/mpris/MediaPlayer2
// carries the MPRIS root and player interfaces and the player's own org.torvane.Player; the
// service takes the name org.mpris.MediaPlayer2.torvane, or org.mpris.MediaPlayer2.torvane.
// instance<pid> when another player holds it already. PropertiesChanged reports the properties
// that changed with the movie on screen or the play state, each time the target says that one of
// them may have (Changed) and after every call that controls the player.
//
// Threads: create, use and destroy it on one thread with an event loop (the window thread); the
// bus calls arrive there. The target must outlive the service; the service holds its adaptors.
// On a bus that refuses the object or both names the service does nothing (BusName() is empty).

#include <memory>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "show/RemoteTarget.h"

namespace torvane {

class TMprisRootAdaptor;
class TMprisPlayerAdaptor;
class TTorvaneAdaptor;

class TRemoteService : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    TRemoteService(TRemoteTarget& target, QDBusConnection bus);
    ~TRemoteService() override;
    TRemoteService(const TRemoteService&) = delete;
    TRemoteService& operator=(const TRemoteService&) = delete;

    // The name the player took on the bus; empty when it has none.
    const QString& BusName() const { return BusName_; }
    // The movie on screen or the play state may have changed: PropertiesChanged for whatever
    // differs from what was last reported; nothing when nothing does, so it may be called often.
    void Changed();

    // For the adaptors, inside a call from the bus.
    TRemoteTarget& Target() { return Target_; }
    // Answers the call being handled with an error (a D-Bus error name and a message).
    void Refuse(const QString& error, const QString& message);

  private:
    bool TakeName();
    void Report(const QString& interface, QVariantMap& last, const QVariantMap& now);

    TRemoteTarget& Target_;
    QDBusConnection Bus_;
    QString BusName_;
    bool Registered_ = false;
    QVariantMap LastPlayer_;  // what PropertiesChanged last reported (or the start values)
    QVariantMap LastOwn_;
    std::unique_ptr<TMprisRootAdaptor> Root_;  // children of this object, freed before it
    std::unique_ptr<TMprisPlayerAdaptor> Player_;
    std::unique_ptr<TTorvaneAdaptor> Own_;
};

}  // namespace torvane
