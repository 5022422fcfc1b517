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
    const std::optional<QDBusConnection> bus = SessionBus();
    if (!bus) return std::nullopt;
    TRemoteClient client(*bus);
    if (!client.PlayerRuns()) return std::nullopt;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    if (error) return std::nullopt;  // no folder to resolve names against: open here

    bool handed = false;  // once the player took something, this start no longer opens a window
    int status = 0;
    if (!line.Names.empty()) {
        std::vector<std::string> names;
        for (const std::string& name : line.Names) names.push_back(AbsoluteName(name, folder));
        const std::optional<TRemoteClient::TNamesAnswer> answer = client.OpenNamesChecked(names);
        if (!answer) {
            if (client.NoPlayer()) return std::nullopt;  // it ended meanwhile
            return Failed(client);
        }
        handed = true;
        if (ReportRefused(*answer, line.Names, names)) status = 1;
    }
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
