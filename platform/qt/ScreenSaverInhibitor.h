#pragma once
// Keeps the desktop's screen saver from starting while asked to, through the session bus service
// org.freedesktop.ScreenSaver (Inhibit / UnInhibit). Without a session bus, or without the
// service, it silently does nothing.
//
// Threads: window thread only. The calls are asynchronous; a release asked for before the
// inhibition's cookie has arrived is carried out when it arrives.

#include <cstdint>
#include <memory>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace torvane {

class TScreenSaverInhibitor {
  public:
    // bus: the connection to use; by default the session bus when one is configured.
    explicit TScreenSaverInhibitor(const QString& reason = QStringLiteral("Playing a movie"));
    TScreenSaverInhibitor(QDBusConnection bus, const QString& reason);
    ~TScreenSaverInhibitor();
    TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
    TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

    // Inhibits (true) or releases (false); repeating the present state does nothing.
    void SetInhibited(bool inhibited);
    bool Inhibited() const { return Wanted_; }
    // Whether an inhibition is held now (its cookie has arrived and not been released).
    bool Holding() const { return HaveCookie_; }

  private:
    void Inhibit();
    void Release();
    void CookieArrived(bool ok, uint32_t cookie);

    std::unique_ptr<QDBusConnection> Bus_;  // none: no session bus
    QString Reason_;
    std::unique_ptr<QObject> Context_;  // receives the replies
    bool Wanted_ = false;
    bool Pending_ = false;  // an Inhibit call awaits its reply
    bool HaveCookie_ = false;
    uint32_t Cookie_ = 0;
};

}  // namespace torvane
