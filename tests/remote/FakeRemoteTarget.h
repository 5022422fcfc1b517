#pragma once
// A remote target that records what the bus asked of it and keeps a small sequence of movies, so
// that the bus sees the movie and the play state change as a player's would.

#include <string>
#include <vector>

#include "show/RemoteTarget.h"

namespace torvane::test {

class TFakeRemoteTarget : public TRemoteTarget {
  public:
    std::vector<std::string> Movies = {"/movies/one.img", "/movies/two.img", "/movies/three.avi"};
    std::vector<std::string> Calls;  // in order: "next", "names A|B", "movie NAME 3", ...
    TRemoteState Now;
    int32_t NamesAdded = 1;  // what OpenNames answers
    std::vector<std::string> Refused, Reasons;
    bool MoviePlays = true;  // what OpenMovie answers

    TFakeRemoteTarget() { Show(1); }

    // Shows the movie at a place of the sequence (1..size).
    void Show(int32_t position) {
        Now.Count = static_cast<int32_t>(Movies.size());
        Now.Position = position;
        Now.MoviePath = Movies[position - 1];
        Now.Open = true;
    }

    void NextMovie() override {
        Calls.push_back("next");
        Show(Now.Position % Now.Count + 1);
    }
    void PreviousMovie() override {
        Calls.push_back("previous");
        Show(Now.Position == 1 ? Now.Count : Now.Position - 1);
    }
    void Play() override {
        Calls.push_back("play");
        Now.Paused = false;
    }
    void Pause() override {
        Calls.push_back("pause");
        Now.Paused = true;
    }
    void TogglePause() override {
        Calls.push_back("toggle");
        Now.Paused = !Now.Paused;
    }
    void Stop() override {
        Calls.push_back("stop");
        Now.Paused = true;
    }
    TNamesOpened OpenNames(const std::vector<std::string>& names) override {
        std::string call = "names ";
        for (const std::string& name : names) call += (call.size() > 6 ? "|" : "") + name;
        Calls.push_back(call);
        return {NamesAdded, Refused, Reasons};
    }
    bool OpenMovie(const std::string& name, int32_t maxBlocks) override {
        Calls.push_back("movie " + name + " " + std::to_string(maxBlocks));
        return MoviePlays;
    }
    bool SeekTo(int64_t positionUs) override {
        Calls.push_back("seek " + std::to_string(positionUs));
        Now.PositionUs = positionUs;
        return true;
    }
    void SetVolume(double volume) override {
        Calls.push_back("volume " + std::to_string(volume));
        Now.Volume = volume;
    }
    void SetFullScreen(bool on) override { Calls.push_back(on ? "full screen" : "window"); }
    void Raise() override { Calls.push_back("raise"); }
    void Quit() override { Calls.push_back("quit"); }
    TRemoteState State() const override { return Now; }
};

}  // namespace torvane::test
