#pragma once
// org.mpris.MediaPlayer2, the MPRIS root interface: who the player is, Raise and Quit.
//
// Threads: called by Qt D-Bus on the thread of its service (the window thread). Owned by the
// service, whose target it drives.

#include <QDBusAbstractAdaptor>
#include <QStringList>

#include "show/RemoteTarget.h"

namespace torvane {
class TRemoteService;
}

namespace torvane {

class TMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

  public:
    explicit TMprisRootAdaptor(TRemoteService& service);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Torvane Player"); }
    QString DesktopEntry() const { return QStringLiteral("torvane"); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    // The media types of the desktop entry (IMG movies have none of their own).
    QStringList SupportedMimeTypes() const;

  public slots:
    void Raise();
    void Quit();

  private:
    TRemoteService& Service_;
    TRemoteTarget& Target_;
};

}  // namespace torvane
