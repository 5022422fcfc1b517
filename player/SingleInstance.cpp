#include "player/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/qt/SessionBus.h"
#include "remote/BusNames.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteNames.h"

namespace torvane {
namespace {

int Failed(const TRemoteClient& client) {
    std::fprintf(stderr, "torvane: the running player did not answer: %s\n",
                 client.Error().c_str());
    return 1;
}

// Takes the player's well-known name for this process, unless another holds it. Two starts at
// the same moment both ask the bus, which gives the name to exactly one: that one opens the
// window (its remote service finds the name already its own), the other hands over.
bool TakePlayerName(QDBusConnection& bus) {
    QDBusConnectionInterface* names = bus.interface();
    if (!names) return true;  // the bus cannot tell: open a window here
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = names->registerService(
        QString::fromLatin1(bus::MprisService), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    return !reply.isValid() || reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

// Whether a call failed because the player holding the name has not yet offered its objects
// (it took the name a moment ago and is still starting).
bool StillStarting(const TRemoteClient& client) {
    for (const char* error :
         {"org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
          "org.freedesktop.DBus.Error.UnknownMethod"}) {
        if (client.Error().rfind(error, 0) == 0) return true;
    }
    return false;
}

// Repeats call while the player is still starting, for at most StartPatience.
template <typename TCall>
auto Patiently(const TRemoteClient& client, TCall call) {
    constexpr auto StartPatience = std::chrono::seconds(30);
    const auto deadline = std::chrono::steady_clock::now() + StartPatience;
    for (;;) {
        auto result = call();
        if (result || !StillStarting(client) || std::chrono::steady_clock::now() > deadline)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Each name the player could not add, one line on standard error, spelt as it was given; true
// when there was one.
bool ReportRefused(const TRemoteClient::TNamesAnswer& answer, const std::vector<std::string>& given,
                   const std::vector<std::string>& handed) {
    for (std::size_t i = 0; i < answer.Refused.size(); ++i) {
        const std::string& refused = answer.Refused[i];
        std::string name = refused;
        for (std::size_t k = 0; k < handed.size(); ++k)
            if (handed[k] == refused) name = given[k];
        std::fprintf(stderr, "torvane: %s: not added: %s\n", name.c_str(),
                     answer.Reasons[i].c_str());
    }
    return !answer.Refused.empty();
}

}  // namespace

std::optional<int> HandToRunningPlayer(const TCommandLine& line) {
    if (line.NewWindow) return std::nullopt;
    std::optional<QDBusConnection> bus = SessionBus();
    if (!bus) return std::nullopt;
    if (TakePlayerName(*bus)) return std::nullopt;  // this start is the player
    TRemoteClient client(*bus);
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (error) return std::nullopt;  // no folder to resolve names against: open here

    bool handed = false;  // once the player took something, this start no longer opens a window
    int status = 0;
    if (!line.Names.empty()) {
        std::vector<std::string> names;
        for (const std::string& name : line.Names) names.push_back(AbsoluteName(name, folder));
        const std::optional<TRemoteClient::TNamesAnswer> answer =
            Patiently(client, [&] { return client.OpenNamesChecked(names); });
        if (!answer) {
            if (client.NoPlayer()) return std::nullopt;  // it ended meanwhile
            return Failed(client);
        }
        handed = true;
        if (ReportRefused(*answer, line.Names, names)) status = 1;
    }
    for (const TOpenMovieRequest& request : line.OpenMovies) {
        const std::optional<bool> shown = Patiently(client, [&] {
            return client.OpenMovie(AbsoluteName(request.Name, folder), request.MaxBlocks,
                                    OpenMovieTimeoutMs);
        });
        if (!shown) {
            if (client.NoPlayer() && !handed) return std::nullopt;
            if (client.TimedOut()) {
                std::fprintf(stderr,
                             "torvane: --open-movie %d %s: the running player did not answer "
                             "within %d s (a message box may be waiting there)\n",
                             static_cast<int>(request.MaxBlocks), request.Name.c_str(),
                             OpenMovieTimeoutMs / 1000);
                return 1;
            }
            return Failed(client);
        }
        handed = true;
        if (!*shown) {
            std::fprintf(stderr, "torvane: --open-movie %d %s: the movie does not play\n",
                         static_cast<int>(request.MaxBlocks), request.Name.c_str());
            status = 1;
        }
    }
    if (!Patiently(client, [&] { return client.Raise(); }) && !handed) {
        if (client.NoPlayer()) return std::nullopt;
        return Failed(client);
    }
    if (line.FullScreen && !client.FullScreen()) return Failed(client);
    return status;
}

}  // namespace torvane
