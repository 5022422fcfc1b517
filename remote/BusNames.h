#pragma once
// The names under which a player is reached on the session bus.

namespace torvane::bus {

// The well-known name of the first player; a further player takes MprisService + ".instance<pid>".
inline constexpr const char* MprisService = "org.mpris.MediaPlayer2.torvane";
// The one object: the MPRIS interfaces and the player's own.
inline constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* RootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* OwnInterface = "org.torvane.Player";
// Track ids: TrackPrefix + the movie's place in the sequence; NoTrack while the sequence is empty.
inline constexpr const char* TrackPrefix = "/org/torvane/Player/Movie";
inline constexpr const char* NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

}  // namespace torvane::bus
