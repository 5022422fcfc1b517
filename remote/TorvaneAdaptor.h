#pragma once
// org.torvane.Player, the player's own interface for editors and scripts:
//   OpenNames(as names) -> i     names added like a drop; the number of sequence entries added
//   OpenNamesChecked(as names) -> (i added, as refused, as reasons)   the same, and each name
//                                that brought nothing to play with the reason in a sentence
//   OpenMovie(s name, i blocks) -> b   the window's open-movie entry; true when the movie plays
//   CurrentMovie s, Paused b, FrameRate d, Statistics a{sv}   read-only
// Names are local files, list files or patterns; a relative one is taken against the player's
// own folder (callers in other folders make theirs absolute first).
//
// Threads: called by Qt D-Bus on the thread of its service (the window thread). Owned by the
// service, whose target it drives.

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantMap>

#include "show/RemoteTarget.h"

namespace torvane {
class TRemoteService;
}

namespace torvane {

class TTorvaneAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.torvane.Player")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.torvane.Player\">\n"
                "    <method name=\"OpenNames\">\n"
                "      <arg name=\"names\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"added\" type=\"i\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"OpenNamesChecked\">\n"
                "      <arg name=\"names\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"added\" type=\"i\" direction=\"out\"/>\n"
                "      <arg name=\"refused\" type=\"as\" direction=\"out\"/>\n"
                "      <arg name=\"reasons\" type=\"as\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"OpenMovie\">\n"
                "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"blocks\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"playing\" type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"FullScreen\"/>\n"
                "    <property name=\"CurrentMovie\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Paused\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"FrameRate\" type=\"d\" access=\"read\"/>\n"
                "    <property name=\"Statistics\" type=\"a{sv}\" access=\"read\">\n"
                "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\""
                " value=\"false\"/>\n"
                "    </property>\n"
                "  </interface>\n")
    Q_PROPERTY(QString CurrentMovie READ CurrentMovie)
    Q_PROPERTY(bool Paused READ Paused)
    Q_PROPERTY(double FrameRate READ FrameRate)
    Q_PROPERTY(QVariantMap Statistics READ Statistics)

  public:
    explicit TTorvaneAdaptor(TRemoteService& service);

    QString CurrentMovie() const;
    bool Paused() const;
    double FrameRate() const;
    QVariantMap Statistics() const;

  public slots:
    int OpenNames(const QStringList& names);
    int OpenNamesChecked(const QStringList& names, QStringList& refused, QStringList& reasons);
    bool OpenMovie(const QString& name, int blocks);
    // Puts the player on full screen (a second start with --full-screen).
    void FullScreen();

  private:
    TRemoteService& Service_;
    TRemoteTarget& Target_;
};

}  // namespace torvane
