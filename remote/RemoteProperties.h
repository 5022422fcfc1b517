#pragma once
// The values of the bus properties, computed from a player's state. The adaptors answer property
// reads with them and TRemoteService compares them to tell what PropertiesChanged must report, so
// both always agree. Any thread.

#include <QString>
#include <QVariantMap>

#include "show/RemoteState.h"

namespace torvane {

// "Playing", "Paused", or "Stopped" while no movie is open.
QString PlaybackStatus(const TRemoteState& state);
// MPRIS metadata: mpris:trackid always; xesam:title (the movie's name without its folder),
// xesam:url (file://) while the sequence has a current movie; mpris:length when known.
QVariantMap Metadata(const TRemoteState& state);
// Whether Next and Previous change the movie: with one movie or none they do nothing.
bool CanChangeMovie(const TRemoteState& state);
// Whether there is anything to play or pause.
bool CanPlay(const TRemoteState& state);
// The current movie's absolute name as text; empty while the sequence is empty.
QString CurrentMovie(const TRemoteState& state);
// The engine's counters: QueueCount, Misses, FailedPosts (each an int32).
QVariantMap StatisticsMap(const TRemoteStatistics& statistics);

// The properties that change with the movie or the play state, by name, as PropertiesChanged
// carries them: those of org.mpris.MediaPlayer2.Player and those of the player's own interface
// (CurrentMovie, Paused, FrameRate; the statistics change with every frame and are not signalled).
QVariantMap PlayerProperties(const TRemoteState& state);
QVariantMap OwnProperties(const TRemoteState& state);

}  // namespace torvane
