/*
 * Answers MPRIS player properties from a fresh TRemoteState snapshot of the target on each read.
 * Each control runs on the target through Control, which then has the service check for changes.
 * Seeks go through SeekAndTell, which emits Seeked only when the target reports a move.
 */
#include "remote/MprisPlayerAdaptor.h"

#include <algorithm>

#include "remote/RemoteService.h"

#include "remote/RemoteNames.h"
#include "remote/RemoteProperties.h"

namespace torvane {

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TRemoteService& service)
    : QDBusAbstractAdaptor(&service), Service_(service), Target_(service.Target()) {}

QString TMprisPlayerAdaptor::PlaybackStatus() const {
    return torvane::PlaybackStatus(Target_.State());
}

QVariantMap TMprisPlayerAdaptor::Metadata() const {
    return torvane::Metadata(Target_.State());
}

qlonglong TMprisPlayerAdaptor::Position() const {
    return static_cast<qlonglong>(Target_.State().PositionUs);
}

bool TMprisPlayerAdaptor::CanGoNext() const {
    return CanChangeMovie(Target_.State());
}

bool TMprisPlayerAdaptor::CanPlay() const {
    return torvane::CanPlay(Target_.State());
}

template <typename F>
void TMprisPlayerAdaptor::Control(F&& operation) {
    // The service's check runs after the operation, so it sees the new state.
    operation();
    Service_.Changed();
}

void TMprisPlayerAdaptor::Next() {
    Control([this] { Target_.NextMovie(); });
}

void TMprisPlayerAdaptor::Previous() {
    Control([this] { Target_.PreviousMovie(); });
}

void TMprisPlayerAdaptor::Play() {
    Control([this] { Target_.Play(); });
}

void TMprisPlayerAdaptor::Pause() {
    Control([this] { Target_.Pause(); });
}

void TMprisPlayerAdaptor::PlayPause() {
    Control([this] { Target_.TogglePause(); });
}

void TMprisPlayerAdaptor::Stop() {
    Control([this] { Target_.Stop(); });
}

double TMprisPlayerAdaptor::Volume() const {
    return Target_.State().Volume;
}

void TMprisPlayerAdaptor::SetVolume(double volume) {
    Control([&] { Target_.SetVolume(std::clamp(volume, 0.0, 1.0)); });
}

void TMprisPlayerAdaptor::Seek(qlonglong offset) {
    const TRemoteState state = Target_.State();
    // With no movie on screen there is nothing to seek in.
    if (state.MoviePath.empty()) return;
    // Example: at 5,000,000 us with an offset of -8,000,000, the wanted position is clamped to 0.
    const int64_t wanted = std::max<int64_t>(state.PositionUs + offset, 0);
    // A negative length means it is unknown, and then any forward seek is passed to the target
    // unchanged.
    if (state.LengthUs >= 0 && wanted >= state.LengthUs) {
        Next();
        return;
    }
    SeekAndTell(wanted);
}

void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    const TRemoteState state = Target_.State();
    // The track id is compared with the one the current metadata would report, so a request naming
    // a movie no longer on screen is ignored.
    if (Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != track) return;
    if (position < 0 || (state.LengthUs >= 0 && position > state.LengthUs)) return;
    SeekAndTell(position);
}

void TMprisPlayerAdaptor::SeekAndTell(int64_t positionUs) {
    bool moved = false;
    Control([&] { moved = Target_.SeekTo(positionUs); });
    // Seeked carries the position read back from the target after the seek, not the position that
    // was asked for.
    if (moved) emit Seeked(static_cast<qlonglong>(Target_.State().PositionUs));
}

void TMprisPlayerAdaptor::OpenUri(const QString& uri) {
    if (!IsFileUri(uri)) {
        Service_.Refuse(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                        QStringLiteral("Only file:// URIs are opened, not '%1'").arg(uri));
        return;
    }
    const std::optional<std::string> name = LocalFileOfUri(uri);
    if (!name) {
        Service_.Refuse(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                        QStringLiteral("'%1' does not name a local file").arg(uri));
        return;
    }
    TRemoteTarget::TNamesOpened opened;
    Control([&] { opened = Target_.OpenNames({*name}); });
    // An error is replied when nothing was added or anything was refused; only the first reason,
    // if any, is appended to the message.
    if (opened.Added == 0 || !opened.Refused.empty())
        Service_.Refuse(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"),
                        QStringLiteral("Nothing to play at '%1'%2")
                            .arg(uri, opened.Reasons.empty()
                                          ? QString()
                                          : QStringLiteral(": ") +
                                                QString::fromStdString(opened.Reasons.front())));
}

}  // namespace torvane
