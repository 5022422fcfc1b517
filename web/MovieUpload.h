#pragma once
// A movie sent to the show: an IMG movie as it is, or any video or picture the encoder reads,
// made into an IMG movie with the encoder's defaults at the show's rate. The IMG movie is checked
// for flashes at that rate; only a passing one is saved in the movie folder (a temporary file,
// then a rename). Nothing is left behind otherwise.
//
// Threads: any; blocks for the encode and the check (seconds for a long video), so the server
// runs it on a worker, never on its own thread.

#include <string>
#include <string_view>
#include <vector>

#include <QJsonObject>

#include "common/Panel.h"

namespace torvane {

struct TUploadResult {
    int Status = 201;                // 201 saved, 400 bad name, 409 exists, 422 refused, 500
    std::string Saved;               // the name saved in the movie folder
    std::vector<std::string> Lines;  // the check's lines (or the reason)
    QJsonObject Figures;             // flashes, red, brightness, seconds and a plot of the pass
};

// Why `name` cannot be a movie's name in the folder (a folder part, "..", a hidden name, control
// characters); empty when it can.
std::string MovieNameProblem(const std::string& name);
// The name the movie is saved under: the name itself for an IMG movie, else with ".img" in
// place of its extension.
std::string SavedMovieName(const std::string& name);

TUploadResult UploadMovie(const std::string& name, bool replace, std::string_view bytes,
                          const std::string& folder, TTickRate rate);

}  // namespace torvane
