// The panel output against a real receiver: the Open Lighting Architecture daemon (olad) records
// what torvane-tool show sends while it plays an IMG movie, over sACN and over Art-Net. Every
// recorded frame must be one of the decoder's frames laid out as configured (wiring, channel
// order, levels, limit, computed here from the settings' definitions), the frames must come in
// the movie's order, and the universes of each frame together.
//
// olad needs a network namespace of its own (it does not bind loopback) and root to set it up
// (it then runs as the user olad): where that is not permitted the tests are skipped, saying why.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "decoders/DecoderIMG.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using TBytes = std::vector<uint8_t>;

// One decoded frame: colour codes top row first, and the colours the decoder shows them in.
struct TMovieFrame {
    std::array<uint8_t, 2560> Codes{};
    std::array<std::array<uint8_t, 3>, 64> Displayed{};
};

// The layout settings, as the URL gives them.
struct TLayout {
    bool Columns = false;
    bool Serpentine = false;
    bool Right = false, Bottom = false;  // the starting corner
    std::string Order = "rgb";
    std::optional<std::array<int, 4>> Levels;
    int Limit = 100;
};

// The movie: 12 frames of diagonal colour bands, each frame shifted, held 2 ticks.
test::TBytes BandMovie() {
    test::TImgBuilder builder;
    builder.Block();
    for (int k = 0; k < 12; ++k) {
        std::vector<test::TImgChunk> chunks;
        for (int y = 0; y < 40; ++y) {
            test::TBytes codes;
            for (int run = 0; run < 16; ++run) {
                const auto more =
                    test::RunCodes(static_cast<uint8_t>((run + y * 3 + k * 5) % 64), 4);
                codes.insert(codes.end(), more.begin(), more.end());
            }
            chunks.push_back({static_cast<uint16_t>(y * 64), codes});
        }
        builder.Frame(2, chunks);
    }
    return builder.Bytes();
}

// The movie's frames as the IMG decoder gives them, one pass.
std::vector<TMovieFrame> DecodedFrames(const std::string& path) {
    TDecoderIMG decoder(50.0f);
    EXPECT_TRUE(decoder.Open(path, 0));
    std::array<uint8_t, 2560> pixels{};
    TFrameSlot slot;
    slot.PixelBuffer = pixels.data();
    std::vector<TMovieFrame> frames;
    for (int i = 0; i < 100; ++i) {
        decoder.ReadAhead();
        if (!decoder.PrepareFrame(0)) break;
        const bool last = decoder.CommitFrame(slot);
        const TBitmapInfoHeader* header = nullptr;
        const uint8_t* rows = nullptr;
        decoder.GetFrameBits(header, rows, slot);
        const auto* table = reinterpret_cast<const TRGBQuad*>(header + 1);
        TMovieFrame frame;
        for (int p = 0; p < 2560; ++p) frame.Codes[p] = pixels[(39 - p / 64) * 64 + p % 64] - 192;
        for (int c = 0; c < 64; ++c)
            frame.Displayed[c] = {table[192 + c].Red, table[192 + c].Green, table[192 + c].Blue};
        frames.push_back(frame);
        if (last) break;
    }
    return frames;
}

// Universe u (0-based, of 16) of a frame laid out as the layout says.
TBytes ExpectedUniverse(const TMovieFrame& frame, const TLayout& layout, int u) {
    // The chain of panel pixels, walked line by line.
    std::vector<std::pair<int, int>> chain;
    const int lines = layout.Columns ? 64 : 40, length = layout.Columns ? 40 : 64;
    for (int line = 0; line < lines; ++line) {
        for (int step = 0; step < length; ++step) {
            const int along = layout.Serpentine && line % 2 ? length - 1 - step : step;
            int x = layout.Columns ? line : along, y = layout.Columns ? along : line;
            if (layout.Right) x = 63 - x;
            if (layout.Bottom) y = 39 - y;
            chain.emplace_back(x, y);
        }
    }
    TBytes values;
    for (int i = u * 170; i < std::min(2560, u * 170 + 170); ++i) {
        const auto [x, y] = chain[i];
        const uint8_t code = frame.Codes[y * 64 + x];
        for (char letter : layout.Order) {
            const int colour = letter == 'r' ? 0 : letter == 'g' ? 1 : 2;
            const int level = (code >> (2 * colour)) & 3;
            const int value =
                layout.Levels ? (*layout.Levels)[level] : frame.Displayed[code][colour];
            values.push_back(static_cast<uint8_t>((value * layout.Limit + 50) / 100));
        }
    }
    values.resize(512, 0);  // OLA records the whole universe
    return values;
}

struct TRecord {
    int Universe;
    TBytes Values;
};

// ola_recorder's show file: "OLA Show", then for each update a line "<universe> <v>,<v>,..."
// followed by a line with the delay in milliseconds.
std::vector<TRecord> ReadRecording(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "OLA Show");
    std::vector<TRecord> records;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TRecord record;
        std::string values;
        if (!(fields >> record.Universe >> values)) continue;  // a delay line
        std::istringstream list(values);
        std::string value;
        while (std::getline(list, value, ','))
            record.Values.push_back(static_cast<uint8_t>(std::stoi(value)));
        record.Values.resize(512, 0);
        records.push_back(record);
    }
    return records;
}

std::string Which(const char* program) {
    return test::RunCommand(std::string("command -v ") + program + " 2>/dev/null").Out;
}

// Why the receiver cannot run here; empty when it can.
std::string MissingReceiver() {
    for (const char* program :
         {"olad", "ola_patch", "ola_recorder", "ola_dev_info", "unshare", "ip", "runuser"}) {
        if (Which(program).empty()) return std::string(program) + " is not installed (package ola)";
    }
    if (::geteuid() != 0) return "setting up a network namespace for olad needs root";
    if (test::RunCommand("getent passwd olad >/dev/null").Status != 0) return "no user olad";
    if (test::RunCommand("unshare -n true 2>/dev/null").Status != 0)
        return "network namespaces (unshare -n) are not permitted here";
    return "";
}

struct TRun {
    std::vector<TRecord> Records;
    std::string Log;  // what went wrong, for the failure message
};

// Plays the movie with torvane-tool show, olad receiving on the given OLA universes, until some
// three passes of the movie's 12 frames have been recorded, and returns the recording.
TRun RecordShow(const test::TScratchFolder& folder, const std::string& protocol,
                const std::string& name, const std::string& universes, const std::string& url,
                const std::string& movie) {
    const int count = static_cast<int>(std::count(universes.begin(), universes.end(), ',')) + 1;
    const int records = count * 12 * 3 * 3;  // each frame goes out three times
    const std::string out = (folder.Path() / name).string();
    std::filesystem::create_directories(out);
    const std::string command =
        "cd " + out + " && XDG_CONFIG_HOME=" + out + "/config SDL_AUDIODRIVER=dummy timeout 600 " +
        "unshare -n bash " TORVANE_SOURCE_DIR "/tests/output/ola_receiver.sh " + protocol + " " +
        out + " " + std::to_string(records) + " " + universes +
        " " TORVANE_TOOL " show --output '" + url + "' " + movie + " 2>" + out + "/receiver.err";
    TRun run;
    const int status = test::RunCommand(command).Status;
    std::ifstream err(out + "/receiver.err"), tool(out + "/command.err");
    std::stringstream log;
    log << "status " << status << "\n" << err.rdbuf() << tool.rdbuf();
    run.Log = log.str();
    EXPECT_EQ(status, 0) << run.Log;
    if (std::filesystem::exists(out + "/recording"))
        run.Records = ReadRecording(out + "/recording");
    return run;
}

// Checks a recording: universes 0-based `first`.. of the panel were recorded as OLA universes
// `ola`.. (in the same order).
void CheckRecording(const TRun& run, const std::vector<TMovieFrame>& frames, const TLayout& layout,
                    int first, const std::vector<int>& ola) {
    const int count = static_cast<int>(ola.size());
    // The recorder may have come in in the middle of a round of universes: the recording is
    // judged from the first round it holds whole.
    std::vector<TRecord> records = run.Records;
    const auto whole = std::find_if(records.begin(), records.end(),
                                    [&](const TRecord& r) { return r.Universe == ola.front(); });
    records.erase(records.begin(), whole);
    ASSERT_GT(records.size(), static_cast<size_t>(count * 24)) << run.Log;
    // Which movie frame each record shows (-1: black, the panel before and after the show).
    const TBytes black(512, 0);
    std::vector<int> shown;
    for (size_t r = 0; r < records.size(); ++r) {
        const TRecord& record = records[r];
        const auto at = std::find(ola.begin(), ola.end(), record.Universe);
        ASSERT_NE(at, ola.end()) << "record of universe " << record.Universe;
        const int u = first + static_cast<int>(at - ola.begin());
        int match = record.Values == black ? -1 : -2;
        for (size_t f = 0; f < frames.size() && match == -2; ++f)
            if (record.Values == ExpectedUniverse(frames[f], layout, u))
                match = static_cast<int>(f);
        ASSERT_NE(match, -2) << "record " << r << " (universe " << record.Universe
                             << ") is no frame of the movie as mapped";
        // The universes of one frame together: records come in rounds of all universes in order.
        ASSERT_EQ(at - ola.begin(), static_cast<long>(r % count)) << "record " << r;
        if (r % count > 0) {
            ASSERT_EQ(match, shown.back()) << "record " << r << " splits a frame";
        }
        shown.push_back(match);
    }
    // In order: after the black start, each change of frame is to the movie's next frame, until
    // the black end.
    std::vector<int> changes;
    for (size_t r = 0; r < shown.size(); r += count)
        if (changes.empty() || changes.back() != shown[r]) changes.push_back(shown[r]);
    size_t from = changes.front() == -1 ? 1 : 0;
    size_t to = changes.back() == -1 ? changes.size() - 1 : changes.size();
    ASSERT_GT(to, from + frames.size()) << "not a whole pass of the movie recorded";
    // Each change moves on to the movie's next frame. On a machine too busy to run the sender
    // within a tick, a newer frame takes an unsent one's place in the mailbox: a frame may be
    // skipped, but never shown out of order, and skips stay rare.
    const int n = static_cast<int>(frames.size());
    size_t skipped = 0;
    for (size_t i = from + 1; i < to; ++i) {
        ASSERT_NE(changes[i], -1) << "black inside the show";
        const int step = (changes[i] - changes[i - 1] + n) % n;
        EXPECT_TRUE(step >= 1 && step <= n / 2)
            << "frame order at change " << i << ": " << changes[i - 1] << " then " << changes[i];
        skipped += step > 1;
    }
    EXPECT_LE(skipped * 20, to - from) << skipped << " frames skipped";
    EXPECT_EQ(changes.back(), -1) << "the panel was not blanked at the end";
}

class OlaReceiver : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = MissingReceiver();
        if (!missing.empty()) GTEST_SKIP() << "real receiver not available: " << missing;
        Movie = (Folder.Path() / "bands.img").string();
        const test::TBytes bytes = BandMovie();
        std::ofstream(Movie, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        Frames = DecodedFrames(Movie);
        ASSERT_EQ(Frames.size(), 12u);
    }

    test::TScratchFolder Folder;
    std::string Movie;
    std::vector<TMovieFrame> Frames;
};

TEST_F(OlaReceiver, SacnFramesArriveMappedInOrderTogether) {
    // Serpentine rows from the top left, green-red-blue, 60 %, the displayed colours as levels.
    TLayout layout;
    layout.Serpentine = true;
    layout.Order = "grb";
    layout.Limit = 60;
    std::vector<int> ola;
    std::string universes;
    for (int u = 0; u < 16; ++u) {
        ola.push_back(101 + u);
        universes += (u ? "," : "") + std::to_string(101 + u);
    }
    const TRun run = RecordShow(Folder, "e131", "e131", universes,
                                "sacn://10.77.0.2/101?order=grb&wiring=serpentine-rows&"
                                "start=top-left&limit=60",
                                Movie);
    CheckRecording(run, Frames, layout, 0, ola);
}

TEST_F(OlaReceiver, ArtNetFramesArriveMappedInOrderTogether) {
    // OLA's Art-Net node has four input ports; the one patched to OLA universe U listens to
    // Art-Net universe net 0, sub-net 1, universe U % 16. Four runs, the start moving down by
    // four universes each time, bring all sixteen of the panel's universes to those ports.
    TLayout layout;
    layout.Columns = true;
    layout.Serpentine = true;
    layout.Bottom = true;
    layout.Order = "bgr";
    layout.Levels = std::array<int, 4>{0, 60, 120, 240};
    layout.Limit = 80;
    const std::vector<int> ola = {32, 33, 34, 35};  // Art-Net 0.1.0 .. 0.1.3: port-address 16..19
    for (int run = 0; run < 4; ++run) {
        const int start = 16 - 4 * run;
        const std::string url = "artnet://10.77.0.2/0." + std::to_string(start >> 4) + "." +
                                std::to_string(start & 15) +
                                "?order=bgr&wiring=serpentine-columns&start=bottom-left&"
                                "levels=0,60,120,240&limit=80";
        SCOPED_TRACE(url);
        const TRun recorded =
            RecordShow(Folder, "artnet", "artnet" + std::to_string(run), "32,33,34,35", url, Movie);
        CheckRecording(recorded, Frames, layout, 4 * run, ola);
    }
}

}  // namespace
}  // namespace torvane
