#pragma once
// org.mpris.MediaPlayer2.Player: play state, the movie on screen as metadata, and the controls
// (play, pause, stop, next and previous movie, seeking in the movie on screen, the sound's volume,
// open a file:// URI).
//
// Threads: called by Qt D-Bus on the thread of its service (the window thread). Owned by the
// service, whose target it drives. After each control it has the service check for changes, so
// that PropertiesChanged follows at once.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

#include "show/RemoteTarget.h"

namespace torvane {
class TRemoteService;
}

namespace torvane {

class TMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoNext)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPlay)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

  public:
    explicit TMprisPlayerAdaptor(TRemoteService& service);

    QString PlaybackStatus() const;
    // The sequence plays on and on: after its last movie comes the first again.
    QString LoopStatus() const { return QStringLiteral("Playlist"); }
    // Movies play at their own speed only.
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const;
    // Microseconds into the movie on screen (the start of its frame on screen); not signalled
    // when it changes, as clients expect.
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanPlay() const;
    // Seeking works within the movie on screen, when there is one.
    bool CanSeek() const { return true; }
    double Volume() const;
    // 0..1; a value outside is taken as the nearest end.
    void SetVolume(double volume);
    bool CanControl() const { return true; }

  public slots:
    void Next();
    void Previous();
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    // Moves by offset microseconds in the movie on screen: before its start, to its start; past
    // its end, to the next movie (as Next).
    void Seek(qlonglong offset);
    // Moves to position in the movie on screen when track names it; otherwise, or for a position
    // outside 0..its length, nothing happens.
    void SetPosition(const QDBusObjectPath& track, qlonglong position);

  signals:
    // After a seek: the position now on screen (microseconds).
    void Seeked(qlonglong Position);

  public slots:
    // A file:// URI opens its file like a dropped name; any other URI gets an error reply and
    // changes nothing.
    void OpenUri(const QString& uri);

  private:
    template <typename F>
    void Control(F&& operation);
    void SeekAndTell(int64_t positionUs);

    TRemoteService& Service_;
    TRemoteTarget& Target_;
};

}  // namespace torvane
