/*
 * Computes the bus property values from one snapshot of the player's state, so property reads and
 * the change reports built from the same functions give the same values. Each function reads only
 * the state it is given, and the service compares their results between calls to find what
 * changed.
 */
#include "remote/RemoteProperties.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "remote/BusNames.h"

namespace torvane {

QString PlaybackStatus(const TRemoteState& state) {
    if (!state.Open) return QStringLiteral("Stopped");
    return state.Paused ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QVariantMap Metadata(const TRemoteState& state) {
    QVariantMap metadata;
    // A movie counts as current only with a name and a position above zero. For position 3 the
    // track id is the prefix followed by "3"; otherwise the no-track id is used and no other key
    // is added.
    const bool current = !state.MoviePath.empty() && state.Position > 0;
    const QString track =
        current ? QString::fromLatin1(bus::TrackPrefix) + QString::number(state.Position)
                : QString::fromLatin1(bus::NoTrack);
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track)));
    if (!current) return metadata;
    const QString path = CurrentMovie(state);
    metadata.insert(QStringLiteral("xesam:title"), QFileInfo(path).fileName());
    metadata.insert(QStringLiteral("xesam:url"),
                    QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
    // A negative length stands for unknown, so mpris:length is left out instead of being sent as a
    // negative number.
    if (state.LengthUs >= 0)
        metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(state.LengthUs));
    return metadata;
}

bool CanChangeMovie(const TRemoteState& state) {
    return state.Count > 1;
}

bool CanPlay(const TRemoteState& state) {
    return state.Count > 0;
}

QString CurrentMovie(const TRemoteState& state) {
    // MoviePath holds file-system bytes, and decodeName turns them into text by the local
    // file-name encoding.
    return QFile::decodeName(QByteArray::fromStdString(state.MoviePath));
}

QVariantMap StatisticsMap(const TRemoteStatistics& statistics) {
    return {{QStringLiteral("QueueCount"), statistics.QueueCount},
            {QStringLiteral("Misses"), statistics.Misses},
            {QStringLiteral("FailedPosts"), statistics.FailedPosts}};
}

QVariantMap PlayerProperties(const TRemoteState& state) {
    return {{QStringLiteral("PlaybackStatus"), PlaybackStatus(state)},
            {QStringLiteral("Metadata"), Metadata(state)},
            {QStringLiteral("CanGoNext"), CanChangeMovie(state)},
            {QStringLiteral("CanGoPrevious"), CanChangeMovie(state)},
            {QStringLiteral("CanPlay"), CanPlay(state)},
            {QStringLiteral("CanPause"), CanPlay(state)},
            {QStringLiteral("Volume"), state.Volume}};
}

QVariantMap OwnProperties(const TRemoteState& state) {
    return {{QStringLiteral("CurrentMovie"), CurrentMovie(state)},
            {QStringLiteral("Paused"), state.Paused},
            {QStringLiteral("FrameRate"), state.FrameRate.Hz()}};
}

}  // namespace torvane
