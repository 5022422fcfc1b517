#include "player/SingleInstance.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/qt/SessionBus.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteNames.h"

namespace torvane {
namespace {

int Failed(const TRemoteClient& client) {
    std::fprintf(stderr, "torvane: the running player did not answer: %s\n",
                 client.Error().c_str());
    return 1;
}

}  // namespace

std::optional<int> HandToRunningPlayer(const TCommandLine& line) {
    if (line.NewWindow) return std::nullopt;
    const std::optional<QDBusConnection> bus = SessionBus();
    if (!bus) return std::nullopt;
    TRemoteClient client(*bus);
    if (!client.PlayerRuns()) return std::nullopt;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (error) return std::nullopt;  // no folder to resolve names against: open here

    bool handed = false;  // once the player took something, this start no longer opens a window
    if (!line.Names.empty()) {
        std::vector<std::string> names;
        for (const std::string& name : line.Names) names.push_back(AbsoluteName(name, folder));
        if (!client.OpenNames(names)) {
            if (client.NoPlayer()) return std::nullopt;  // it ended meanwhile
            return Failed(client);
        }
        handed = true;
    }
    int status = 0;
    for (const TOpenMovieRequest& request : line.OpenMovies) {
        const std::optional<bool> shown =
            client.OpenMovie(AbsoluteName(request.Name, folder), request.MaxBlocks);
        if (!shown) {
            if (client.NoPlayer() && !handed) return std::nullopt;
            return Failed(client);
        }
        handed = true;
        if (!*shown) {
            std::fprintf(stderr, "torvane: --open-movie %d %s: the movie does not play\n",
                         static_cast<int>(request.MaxBlocks), request.Name.c_str());
            status = 1;
        }
    }
    if (!client.Raise() && !handed) {
        if (client.NoPlayer()) return std::nullopt;
        return Failed(client);
    }
    return status;
}

}  // namespace torvane
