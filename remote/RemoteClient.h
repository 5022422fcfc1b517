#pragma once
// TRemoteClient: the calling side of a player on the session bus, for a second start of the
// program that hands its work to the player that runs (and for tests). It talks to the player
// under the well-known name org.mpris.MediaPlayer2.torvane.
//
// Threads: any one thread with a QCoreApplication; each call waits for the player's answer
// while the thread's events go on (so a player in the same process can answer).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QVariantList>

namespace torvane {

class TRemoteClient {
  public:
    // The D-Bus timeout that waits for ever.
    static constexpr int WaitForEver = 0x7fffffff;

    explicit TRemoteClient(QDBusConnection bus);

    // Whether a player holds the well-known name now.
    bool PlayerRuns() const;
    // Each call gives nothing when it failed (no player, no answer, an error reply); Error()
    // then says why. Names are handed over as they are: make relative ones absolute first.
    std::optional<int32_t> OpenNames(const std::vector<std::string>& names);
    // The player's answer to names handed over: entries added, and each name that brought nothing
    // to play with the player's reason.
    struct TNamesAnswer {
        int32_t Added = 0;
        std::vector<std::string> Refused;
        std::vector<std::string> Reasons;  // as many as Refused
    };
    std::optional<TNamesAnswer> OpenNamesChecked(const std::vector<std::string>& names);
    // Waits as long as the player takes (an error box there may hold the answer), or at most
    // timeoutMs when it is given (TimedOut() then tells).
    std::optional<bool> OpenMovie(const std::string& name, int32_t maxBlocks,
                                  int timeoutMs = WaitForEver);
    bool Raise();
    // The running player goes to full screen; false when it did not answer.
    bool FullScreen();
    // Why the last failed call failed.
    const std::string& Error() const { return Error_; }
    // Whether the last failure was that no player holds the name (it may just have ended).
    bool NoPlayer() const { return NoPlayer_; }
    // Whether the last failure was that the answer did not come in time.
    bool TimedOut() const { return TimedOut_; }

  private:
    // The reply's arguments; nothing after an error reply (Error_ and NoPlayer_ then tell).
    std::optional<QVariantList> Call(const char* interface, const char* method,
                                     const QVariantList& arguments, int timeoutMs);
    // The single value of a reply, of type T.
    template <typename T>
    std::optional<T> Answer(const std::optional<QVariantList>& reply, const char* method);

    QDBusConnection Bus_;
    std::string Error_;
    bool NoPlayer_ = false;
    bool TimedOut_ = false;
};

}  // namespace torvane
