/*
 * Tests the IMG movie decoder through the calls the playback engine makes: Open a file built byte
 * by byte with TImgBuilder, then repeat ReadAhead, PrepareFrame and CommitFrame into a ring slot.
 * After each commit the tests compare the slot's frame number, hold count and flags, and
 * CommitFrame's result. TPlayer pairs a decoder with one slot and its pixel array; Step runs one
 * read, prepare and commit round, and Play repeats Step until no frame is prepared. The cases
 * cover Open's numbered error codes, block reading with and without FileBuffering, read-ahead,
 * run-code decoding with clipping at the picture's end, the bitmap header, and the colour table
 * with its gamma toggle. The fixture's TearDown checks that no message box was ever raised,
 * because the decoder returns its errors as values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "decoders/DecoderIMG.h"
#include "resources/Books.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

using test::RunCodes;
using test::TBytes;
using test::TImgBuilder;
using test::TTempFile;

// One commit as the tests compare it: the slot's frame number, hold count and flags after
// CommitFrame, plus CommitFrame's own result. In ThreeBlockPass, Result is true only for the last
// frame of a pass, whose number is then 0.
struct TCommitted {
    int32_t Number = 0;
    int32_t Hold = 0;
    int Flags = 0;
    bool Result = false;
    bool operator==(const TCommitted&) const = default;
};

// Lets gtest print a TCommitted in failure messages; a true Result shows as "end".
void PrintTo(const TCommitted& c, std::ostream* out) {
    *out << "{frame " << c.Number << " hold " << c.Hold << " flags " << c.Flags
         << (c.Result ? " end}" : "}");
}

// A decoder with one ring slot of its own, driven as the engine drives it.
struct TPlayer {
    // FileBuffering is set before any Open, so Open's reading strategy follows it. The allocator
    // is passed on to the decoder so that tests can refuse or guard its buffers.
    explicit TPlayer(bool buffering = true, TBufferAllocator allocate = AllocateBuffer)
        : Decoder(50.0f, std::move(allocate)) {
        Decoder.FileBuffering = buffering;
        Slot.PixelBuffer = Pixels.data();
        // The changed area does not depend on the slot index: PictureHeaderDescribesTheFrame tries
        // 0, 7 and 34.
        Slot.SlotIndex = 7;
    }

    // ReadAhead (when asked), PrepareFrame and CommitFrame; nullopt when no frame was prepared.
    std::optional<TCommitted> Step(bool readAhead = true) {
        // Skipping ReadAhead leaves the next block unread, so the reading falls to the block
        // change inside PrepareFrame.
        if (readAhead) Decoder.ReadAhead();
        if (!Decoder.PrepareFrame(0)) return std::nullopt;
        const bool result = Decoder.CommitFrame(Slot);
        // The values are copied out at once because the next Step reuses the same slot.
        return TCommitted{Slot.FrameNumber, Slot.HoldCount, Slot.Flags.load(), result};
    }

    // Stops at the first step that prepares no frame, so the returned size shows where playback
    // stopped. A pass restarts by itself, so Play(10) on ThreeBlocks returns ten commits.
    std::vector<TCommitted> Play(int frames) {
        std::vector<TCommitted> played;
        for (int i = 0; i < frames; ++i) {
            const auto committed = Step();
            if (!committed) break;
            played.push_back(*committed);
        }
        return played;
    }

    // A pixel of the committed frame, counted from the top left (the slot holds rows bottom first).
    uint8_t SlotPixel(int index) const { return Pixels[(39 - index / 64) * 64 + index % 64]; }

    int BuffersHeld() const {
        int held = 0;
        // Blocks are numbered from 1 to MaxBlocks; each HasBuffer adds 0 or 1 to the count.
        for (int i = 1; i <= TDecoderIMG::MaxBlocks; ++i) held += Decoder.Block(i).HasBuffer;
        return held;
    }

    TDecoderIMG Decoder;
    std::array<uint8_t, FramePixels> Pixels{};
    TFrameSlot Slot;
};

// The code of Open's error; 0 when it opened.
int32_t OpenCode(TDecoderIMG& decoder, const std::string& name) {
    // A TDecodeResult tests true on success; Error() is read only after a failure.
    const TDecodeResult opened = decoder.Open(name, 0);
    return opened ? 0 : opened.Error().Code;
}

// The decoder shows no box: its errors are values (Boxes stays empty throughout).
class DecoderImgTest : public ::testing::Test {
  protected:
    // Runs after every test, so any box recorded by TRecordingMessageBox fails that test.
    void TearDown() override { EXPECT_TRUE(Boxes.Boxes().empty()); }

    test::TRecordingMessageBox Boxes;
};

// Three blocks: frames with hold 1 and 2, then 3, then 4 and 5; each paints one pixel.
TBytes ThreeBlocks() {
    // Each frame's hold count equals its position in the file, and its one chunk paints one pixel:
    // frame n paints pixel n - 1 with colour code n.
    return TImgBuilder()
        .Block()
        .Frame(1, 0, RunCodes(1, 1))
        .Frame(2, 1, RunCodes(2, 1))
        .Block()
        .Frame(3, 2, RunCodes(3, 1))
        .Block()
        .Frame(4, 3, RunCodes(4, 1))
        .Frame(5, 4, RunCodes(5, 1))
        .Bytes();
}

// The commits of one pass over ThreeBlocks: frames 1 to 4 carry flags 4, and the fifth ends the
// pass with number 0, flags 12 and a true result. Playing on repeats the same sequence.
const std::vector<TCommitted> ThreeBlockPass = {
    {1, 1, 4, false}, {2, 2, 4, false}, {3, 3, 4, false}, {4, 4, 4, false}, {0, 5, 12, true}};

// --- Opening and its error codes ---

struct TOpenCase {
    const char* Name;
    TBytes File;
    // False makes Open read every block, so errors in later blocks surface at Open instead of at a
    // block change.
    bool Buffering;
    int32_t Code;
};

TEST_F(DecoderImgTest, OpenErrorCodesFromTheirCauses) {
    const TBytes good = TImgBuilder().Frame(1, 0, RunCodes(1, 1)).Bytes();
    TBytes cutSizeField = {1, 7};  // one block, its size field has one byte
    // Dropping the last byte leaves the block shorter than its size field states.
    TBytes cutData = good;
    cutData.pop_back();
    // Each case maps one cause to Open's code: 4 for an empty file, 5 for a block count of 0, 7
    // for a size field that is cut or missing, 9 for a size field of 0, and 10 for data cut short.
    // The last three cases turn buffering off, because only then does Open read past block 1.
    const std::vector<TOpenCase> cases = {
        {"empty file", {}, true, 4},
        {"block count 0", {0, 1, 0, 9}, true, 5},
        {"size field cut", cutSizeField, true, 7},
        {"block 1 missing", {1}, true, 7},
        {"size field 0", TImgBuilder().Block().Bytes(), true, 9},
        {"data cut short", cutData, true, 10},
        {"three blocks said, two held, read at open",
         TImgBuilder()
             .Frame(1, 0, RunCodes(1, 1))
             .Block()
             .Frame(1, 0, RunCodes(1, 1))
             .CountByte(3)
             .Bytes(),
         false, 7},
        {"block 2 of size 0, read at open",
         TImgBuilder().Frame(1, 0, RunCodes(1, 1)).Block().Bytes(), false, 9},
        {"block 2 cut short, read at open",
         TImgBuilder()
             .Frame(1, 0, RunCodes(1, 1))
             .Block()
             .Frame(1, 0, RunCodes(1, 9))
             .SizeField(2, 40)
             .Bytes(),
         false, 10},
    };
    for (const TOpenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFile file(c.File);
        TPlayer player(c.Buffering);
        const TDecodeResult opened = player.Decoder.Open(file.Path(), 0);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.Error().Code, c.Code);
        EXPECT_EQ(opened.Error().File, file.Path());
        EXPECT_FALSE(opened.Error().Reason.empty());
        // Every error leaves the decoder closed.
        EXPECT_EQ(player.Decoder.BlockCount(), 0);
        EXPECT_EQ(player.Decoder.CurrentBlock(), 0);
        // No block buffer survives a failed Open, whether the failure came in block 1 or in a
        // later block.
        EXPECT_EQ(player.BuffersHeld(), 0);
        // After a failed Open, neither call finds anything to prepare or read.
        EXPECT_FALSE(player.Decoder.PrepareFrame(0));
        EXPECT_FALSE(player.Decoder.ReadAhead());
    }
}

TEST_F(DecoderImgTest, OpenErrorsOfTheFileItself) {
    TPlayer player;
    // A folder and a named pipe are no movies: refused at open, the pipe without blocking.
    const std::string pipe = TTempFile({}).Path() + ".fifo";
    // The temporary TTempFile lives only for its own statement; its path serves only as a base for
    // the pipe's name.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string Name;
        const char* Reason;
    } cases[] = {{"/nonexistent/torvane/movie.img", "The file does not exist."},
                 {std::filesystem::temp_directory_path().string(), "It is a folder, not a file."},
                 {pipe, "It is not an ordinary file."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDecodeResult opened = player.Decoder.Open(c.Name, 0);
        ASSERT_FALSE(opened);
        // All three causes share code 1 and differ only in Reason; comparing whole TDecodeError
        // values also checks the File field.
        EXPECT_EQ(opened.Error(), (TDecodeError{1, c.Name, c.Reason}));
    }
    // The pipe is no TTempFile, so it is removed by hand.
    std::remove(pipe.c_str());
}

TEST_F(DecoderImgTest, NoMemoryForABlockIsCode8) {
    const TBytes bytes = TImgBuilder().Frame(1, 0, RunCodes(1, 1)).Raw(TBytes(71, 0)).Bytes();
    // The file is a count byte and a two-byte size field, then the block itself, so subtracting 3
    // from the file's size gives the block's length.
    const std::size_t blockSize = bytes.size() - 3;
    TTempFile file(bytes);
    // Only the request for exactly the block's length fails, so the decoder's other buffers are
    // allocated and Ready holds. That leaves code 8 to the block read at Open.
    TPlayer player(true, [blockSize](std::size_t size) {
        return size == blockSize ? nullptr : AllocateBuffer(size);
    });
    ASSERT_TRUE(player.Decoder.Ready());
    EXPECT_EQ(OpenCode(player.Decoder, file.Path()), 8);
}

TEST_F(DecoderImgTest, WithoutItsBuffersTheDecoderIsNotReadyAndOpensNothingSilently) {
    TTempFile file(ThreeBlocks());
    // Every allocation fails, so the decoder is not Ready right after construction, before any
    // file is touched.
    TPlayer player(true, [](std::size_t) { return std::unique_ptr<uint8_t[]>(); });
    EXPECT_FALSE(player.Decoder.Ready());
    const TDecodeResult opened = player.Decoder.Open(file.Path(), 0);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.Error().Code, 0) << "the one error without a box";
    EXPECT_FALSE(player.Decoder.PrepareFrame(0));
}

TEST_F(DecoderImgTest, ReadOnlyFileOpensAndPlaysAndTrailingBytesAreIgnored) {
    // Tail appends three bytes after the declared blocks; playback must not treat them as another
    // block.
    TTempFile file(TImgBuilder().Frame(2, 0, RunCodes(1, 1)).Tail({0xFF, 0xFF, 0xFF}).Bytes());
    // Read-only permission shows that Open needs no write access.
    ASSERT_EQ(::chmod(file.Path().c_str(), 0444), 0);
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // A movie of one one-frame block yields the same end-of-pass commit on every step: number 0,
    // hold 2, flags 12.
    EXPECT_EQ(player.Play(2), (std::vector<TCommitted>{{0, 2, 12, true}, {0, 2, 12, true}}));
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(DecoderImgTest, CloseIsHarmlessAndDropsThePreparedFrame) {
    TTempFile file(ThreeBlocks());
    TPlayer player;
    // Close on a decoder that was never opened must do nothing.
    player.Decoder.Close();
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    ASSERT_TRUE(player.Decoder.PrepareFrame(0));
    EXPECT_TRUE(player.Decoder.FramePrepared);
    player.Decoder.Close();
    // A second Close in a row is likewise harmless.
    player.Decoder.Close();
    EXPECT_FALSE(player.Decoder.FramePrepared);
    EXPECT_EQ(player.BuffersHeld(), 0);
    EXPECT_FALSE(player.Decoder.PrepareFrame(0));
}

// --- Frame numbers, flags and the two reading strategies ---

TEST_F(DecoderImgTest, OneBlockOfThreeFramesRestartsWithoutReadingAgain) {
    TTempFile file(TImgBuilder()
                       .Frame(2, 0, RunCodes(1, 1))
                       .Frame(3, 1, RunCodes(2, 1))
                       .Frame(4, 2, RunCodes(3, 1))
                       .Bytes());
    // Both strategies keep a single-block movie in memory: across two passes block 1 is read only
    // once and keeps its buffer.
    for (bool buffering : {true, false}) {
        SCOPED_TRACE(buffering ? "buffering on" : "buffering off");
        TPlayer player(buffering);
        ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
        // Hold counts 2, 3 and 4 come from the frames' end bytes; the third commit ends the pass,
        // so its number is 0.
        const std::vector<TCommitted> pass = {{1, 2, 4, false}, {2, 3, 4, false}, {0, 4, 12, true}};
        EXPECT_EQ(player.Play(3), pass);
        EXPECT_EQ(player.Play(3), pass);
        EXPECT_EQ(player.Decoder.Block(1).DataReads, 1);
        EXPECT_TRUE(player.Decoder.Block(1).HasBuffer);
    }
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(DecoderImgTest, ThreeBlocksWithBufferingReadEveryPassAgain) {
    TTempFile file(ThreeBlocks());
    TPlayer player(true);
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    EXPECT_EQ(player.Decoder.Block(2).DataReads, 0);  // only block 1 at open
    for (int pass = 1; pass <= 2; ++pass) {
        for (const TCommitted& expected : ThreeBlockPass) {
            EXPECT_EQ(player.Step(), expected);
            // With buffering on, no step leaves more than two block buffers held.
            EXPECT_LE(player.BuffersHeld(), 2);
        }
        // Each pass ends by reading block 1 again, in full, at the change from block 3.
        const auto first = player.Decoder.Block(1);
        // Open's read of block 1 counts as the first, so after pass n block 1 has n + 1 full
        // reads. After pass 2, for example, it has 3 reads and 3 × Size bytes read.
        EXPECT_EQ(first.DataReads, pass + 1);
        EXPECT_EQ(first.BytesRead, (pass + 1) * first.Size);
        EXPECT_EQ(player.Decoder.Block(2).DataReads, pass);
        EXPECT_EQ(player.Decoder.Block(3).DataReads, pass);
    }
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(DecoderImgTest, ThreeBlocksWithoutBufferingReadOnceAtOpen) {
    TTempFile file(ThreeBlocks());
    TPlayer player(false);
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // Without buffering, Open reads all three blocks; none is ever freed or read again.
    EXPECT_EQ(player.BuffersHeld(), 3);
    for (int pass = 0; pass < 2; ++pass) {
        for (const TCommitted& expected : ThreeBlockPass) EXPECT_EQ(player.Step(), expected);
    }
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(player.Decoder.Block(i).DataReads, 1) << "block " << i;
    EXPECT_EQ(player.BuffersHeld(), 3);
}

TEST_F(DecoderImgTest, BufferingFlippedWhilePlayingActsAtTheNextBlockChange) {
    TTempFile file(ThreeBlocks());
    // Opened with buffering, switched off in block 1: no block is freed any more, and the second
    // pass reads nothing.
    TPlayer keeping(true);
    ASSERT_TRUE(keeping.Decoder.Open(file.Path(), 0));
    keeping.Decoder.FileBuffering = false;
    // Ten commits span two full passes. Since nothing is freed after the switch, block 1 is never
    // read again.
    EXPECT_EQ(keeping.Play(10).size(), 10u);
    EXPECT_EQ(keeping.BuffersHeld(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(keeping.Decoder.Block(i).DataReads, 1) << "block " << i;

    // Opened without buffering (all read), switched on in block 2: leaving blocks 2 and 3 frees
    // them, block 1 (left earlier) stays until the reader leaves it again.
    TPlayer freeing(false);
    ASSERT_TRUE(freeing.Decoder.Open(file.Path(), 0));
    EXPECT_EQ(freeing.Play(2),
              (std::vector<TCommitted>(ThreeBlockPass.begin(), ThreeBlockPass.begin() + 2)));
    // Two commits use up block 1's frames, which leaves the reader in block 2 when buffering turns
    // on.
    ASSERT_EQ(freeing.Decoder.CurrentBlock(), 2);
    freeing.Decoder.FileBuffering = true;
    EXPECT_EQ(freeing.Play(3),
              (std::vector<TCommitted>(ThreeBlockPass.begin() + 2, ThreeBlockPass.end())));
    EXPECT_EQ(freeing.Decoder.CurrentBlock(), 1);
    EXPECT_TRUE(freeing.Decoder.Block(1).HasBuffer);
    EXPECT_FALSE(freeing.Decoder.Block(2).HasBuffer);
    EXPECT_FALSE(freeing.Decoder.Block(3).HasBuffer);
    // Block 1 kept its buffer from Open, so returning to it needed no new read.
    EXPECT_EQ(freeing.Decoder.Block(1).DataReads, 1);
    EXPECT_EQ(freeing.Play(5), ThreeBlockPass);
    // The second pass reads block 2 again, because leaving it freed its buffer.
    EXPECT_EQ(freeing.Decoder.Block(2).DataReads, 2);
}

TEST_F(DecoderImgTest, MaxBlocksLimitsThePass) {
    TImgBuilder builder;
    for (int block = 1; block <= 5; ++block)
        builder.Block().Frame(static_cast<uint8_t>(block), 0, RunCodes(1, 1));
    TTempFile file(builder.Bytes());
    for (bool buffering : {true, false}) {
        SCOPED_TRACE(buffering ? "buffering on" : "buffering off");
        TPlayer player(buffering);
        // A limit of 2 makes the decoder treat the file as two blocks, so the pass ends after
        // block 2's frame.
        ASSERT_TRUE(player.Decoder.Open(file.Path(), 2));
        EXPECT_EQ(player.Decoder.BlockCount(), 2);
        const std::vector<TCommitted> pass = {{1, 1, 4, false}, {0, 2, 12, true}};
        EXPECT_EQ(player.Play(2), pass);
        EXPECT_EQ(player.Play(2), pass);
        EXPECT_EQ(player.Decoder.Block(3).SizeReads, 0);  // nothing past block 2 is touched
        // Opening again with 0 applies no limit, and all five blocks count.
        ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
        EXPECT_EQ(player.Decoder.BlockCount(), 5);
    }
}

TEST_F(DecoderImgTest, OpenStartsTheCountAgain) {
    TTempFile file(ThreeBlocks());
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    player.Play(3);
    // The decoder is reopened after three commits, in the middle of a pass; the next commit is
    // again the pass's first one.
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    EXPECT_EQ(player.Step(), ThreeBlockPass[0]);
}

// --- Read-ahead ---

TEST_F(DecoderImgTest, ReadAheadReadsTheNextBlockInStepsAndNeverBlockOne) {
    // Block 2 is of the largest size: one chunk with 65530 bytes of run codes.
    TBytes codes(65530, 0x01);
    TTempFile file(TImgBuilder().Frame(1, 0, RunCodes(2, 1)).Block().Frame(1, 0, codes).Bytes());
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // With buffering, Open does not read block 2, so its size still shows 0.
    ASSERT_EQ(player.Decoder.Block(2).Size, 0);
    // Each ReadAhead loads 13108 more bytes of block 2 until all 65535 are in: 4 × 13108 = 52432,
    // and the fifth call stops at the block's size.
    const std::vector<int32_t> loaded = {13108, 26216, 39324, 52432, 65535};
    for (int32_t expected : loaded) {
        EXPECT_TRUE(player.Decoder.ReadAhead());
        EXPECT_EQ(player.Decoder.Block(2).Loaded, expected);
    }
    // Block 2 is complete and block 1 is current, so there is no work left and no sixth read
    // happens.
    EXPECT_FALSE(player.Decoder.ReadAhead());
    EXPECT_EQ(player.Decoder.Block(2).DataReads, 5);

    ASSERT_TRUE(player.Step(false).has_value());  // block 1's frame; block 2 is current now
    ASSERT_EQ(player.Decoder.CurrentBlock(), 2);
    EXPECT_EQ(player.Decoder.Block(2).DataReads, 5);  // nothing left to read at the change
    EXPECT_FALSE(player.Decoder.ReadAhead());         // the last block: no reading back to 1
    EXPECT_EQ(player.Decoder.Block(1).DataReads, 1);

    // Its frame paints the whole picture and is clipped there; then block 1 is read in full.
    EXPECT_EQ(player.Step(false), (TCommitted{0, 1, 12, true}));
    for (int i = 0; i < FramePixels; ++i) ASSERT_EQ(player.SlotPixel(i), 193) << i;
    // Leaving the last block for a new pass reads block 1 in full at the change; with buffering,
    // block 2's buffer is freed.
    EXPECT_EQ(player.Decoder.Block(1).DataReads, 2);
    EXPECT_FALSE(player.Decoder.Block(2).HasBuffer);
    // Back in block 1, the block to read ahead is block 2 again.
    EXPECT_TRUE(player.Decoder.ReadAhead());  // block 2 again, for the next pass
}

// A failed read-ahead is tried again by each call but answers false: counted as work, it kept the
// engine's reader trying again without pause while the ring was full.
TEST_F(DecoderImgTest, MissingNextBlockIsRetriedByReadAheadAndReportedAtTheChange) {
    // CountByte(3) states three blocks, but only two are in the file.
    TTempFile file(TImgBuilder()
                       .Frame(1, 0, RunCodes(1, 1))
                       .Block()
                       .Frame(2, 0, RunCodes(2, 1))
                       .CountByte(3)
                       .Bytes());
    TPlayer player(true);
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // The first frame is committed, and the reader moves into block 2, which has no block 3 after
    // it.
    EXPECT_EQ(player.Step(), (TCommitted{1, 1, 4, false}));
    ASSERT_EQ(player.Decoder.CurrentBlock(), 2);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Each attempt reads block 3's size field again and fails quietly; no error is stored
        // before the change.
        EXPECT_FALSE(player.Decoder.ReadAhead());
        EXPECT_EQ(player.Decoder.Block(3).SizeReads, attempt);
    }
    EXPECT_FALSE(player.Decoder.TakeError());
    // Block 2's frame is decoded, the change to block 3 fails: the frame is dropped.
    EXPECT_EQ(player.Step(false), std::nullopt);
    const std::optional<TDecodeError> error = player.Decoder.TakeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code, 7);
    EXPECT_EQ(error->File, file.Path());
    EXPECT_FALSE(player.Decoder.FramePrepared);
    // The failed change closes the decoder, so no blocks remain and later steps prepare nothing.
    EXPECT_EQ(player.Decoder.BlockCount(), 0);
    EXPECT_EQ(player.Step(), std::nullopt);
    EXPECT_FALSE(player.Decoder.TakeError()) << "an error is taken once";
}

TEST_F(DecoderImgTest, NextBlockCutShortIsRetriedByReadAheadAsNoWork) {
    TTempFile file(TImgBuilder()
                       .Frame(1, 0, RunCodes(1, 1))
                       .Block()
                       .Frame(1, 0, RunCodes(1, 9))
                       .SizeField(2, 40)  // 40 bytes said, fewer held
                       .Bytes());
    // With buffering, Open reads only block 1, so ReadAhead is the first to meet block 2's short
    // data.
    TPlayer player(true);
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_FALSE(player.Decoder.ReadAhead());
        // Each attempt reads block 2's data again and keeps no buffer afterward.
        EXPECT_EQ(player.Decoder.Block(2).DataReads, attempt);
        EXPECT_FALSE(player.Decoder.Block(2).HasBuffer);
    }
    EXPECT_FALSE(player.Decoder.TakeError());
    EXPECT_EQ(player.Step(false), std::nullopt) << "block 1's frame dropped at the failed change";
    const std::optional<TDecodeError> error = player.Decoder.TakeError();
    ASSERT_TRUE(error);
    // Code 10 is the same code Open gives for data cut short, reported here at the block change.
    EXPECT_EQ(error->Code, 10);
}

// --- Frame decoding ---

struct TPaintCase {
    const char* Name;
    uint16_t Start;
    TBytes Codes;
    std::vector<std::pair<int, uint8_t>> Painted;  // first pixel, value; runs listed pixel by pixel
};

// Expands a run into one (index, value) pair per pixel; for example, Pixels(62, 3, 195) gives
// pixels 62, 63 and 64.
std::vector<std::pair<int, uint8_t>> Pixels(int first, int count, uint8_t value) {
    std::vector<std::pair<int, uint8_t>> pixels;
    for (int i = 0; i < count; ++i) pixels.emplace_back(first + i, value);
    return pixels;
}

TEST_F(DecoderImgTest, RunCodeTable) {
    // 0x2A has top bits 00, which is one pixel of code 0x2A. 0x55 has top bits 01, which is two
    // pixels of code 0x15. Together they paint pixel 64, then pixels 65 and 66.
    auto twoRuns = Pixels(64, 1, 192 + 0x2A);
    for (auto p : Pixels(65, 2, 192 + 0x15)) twoRuns.push_back(p);
    // The cases show the code layout: the low six bits are the colour code, stored as 192 + code,
    // and top bits 00, 01 and 10 give 1 to 3 pixels. For example, 0x85 paints three pixels of 197.
    // Top bits 11 take the count from the next byte, where a count of 0 paints nothing.
    const std::vector<TPaintCase> cases = {
        {"one pixel", 0, {0x05}, Pixels(0, 1, 197)},
        {"two pixels", 0, {0x45}, Pixels(0, 2, 197)},
        {"three pixels", 0, {0x85}, Pixels(0, 3, 197)},
        {"count byte 0 paints nothing", 0, {0xC0, 0x00}, {}},
        {"two-byte form: ten white", 0, {0xFF, 0x0A}, Pixels(0, 10, 255)},
        {"two-byte form: 255", 100, {0xC7, 0xFF}, Pixels(100, 255, 199)},
        {"wrap from column 63", 62, {0x83}, Pixels(62, 3, 195)},
        {"runs follow each other", 64, {0x2A, 0x55}, twoRuns},
        {"last pixel", 2559, {0x3F}, Pixels(2559, 1, 255)},
    };
    for (const TPaintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case is a one-frame movie with hold 3 whose chunk starts at the case's pixel.
        TTempFile file(TImgBuilder().Frame(3, c.Start, c.Codes).Bytes());
        TPlayer player;
        ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
        EXPECT_EQ(player.Step(), (TCommitted{0, 3, 12, true}));
        std::array<uint8_t, FramePixels> expected;
        // Every pixel that the codes miss keeps InitialPixel.
        expected.fill(TDecoderIMG::InitialPixel);
        for (auto [index, value] : c.Painted) expected[index] = value;
        for (int i = 0; i < FramePixels; ++i) {
            // Checks both the decoder's FrameBuffer, top row first, and the committed slot through
            // SlotPixel's row flip.
            ASSERT_EQ(player.Decoder.FrameBuffer()[i], expected[i]) << "pixel " << i;
            ASSERT_EQ(player.SlotPixel(i), expected[i]) << "slot pixel " << i;
        }
    }
}

TEST_F(DecoderImgTest, CommitReversesTheRows) {
    // Row r gets colour code r: the slot's first row is the picture's bottom row.
    std::vector<test::TImgChunk> rows;
    // Each row's chunk starts at that row's first pixel, r × 64, and paints 64 pixels of code r.
    for (int r = 0; r < 40; ++r) rows.push_back({static_cast<uint16_t>(r * 64), RunCodes(r, 64)});
    TTempFile file(TImgBuilder().Frame(1, rows).Bytes());
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    ASSERT_TRUE(player.Step().has_value());
    for (int r = 0; r < 40; ++r) {
        // Slot row r holds picture row 39 - r; for example, slot row 0 holds 192 + 39 = 231.
        for (int c = 0; c < 64; ++c) ASSERT_EQ(player.Pixels[r * 64 + c], 192 + 39 - r);
    }
}

TEST_F(DecoderImgTest, AFrameEndsAfter255ChunksWithoutAnEndByte) {
    TImgBuilder builder;
    for (int i = 0; i < 256; ++i)
        builder.Raw(test::ChunkBytes(0, static_cast<uint16_t>(i), RunCodes(7, 1)));
    builder.Frame(6, 300, RunCodes(9, 1));
    TTempFile file(builder.Bytes());
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // After 255 such chunks the frame ends anyway, with hold 1 and pixels 0 to 254 painted.
    EXPECT_EQ(player.Step(), (TCommitted{1, 1, 4, false}));
    EXPECT_EQ(player.SlotPixel(254), 199);
    EXPECT_EQ(player.SlotPixel(255), 12);  // the 256th chunk begins the next frame
    // The next frame: the 256th chunk (end byte 0) and the closing one.
    EXPECT_EQ(player.Step(), (TCommitted{0, 6, 12, true}));
    EXPECT_EQ(player.SlotPixel(255), 199);
    // Start 300 with code 9 gives 192 + 9 = 201.
    EXPECT_EQ(player.SlotPixel(300), 201);
}

TEST_F(DecoderImgTest, PreparedFrameIsKeptUntilCommitted) {
    TTempFile file(ThreeBlocks());
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    ASSERT_TRUE(player.Decoder.PrepareFrame(0));
    ASSERT_TRUE(player.Decoder.PrepareFrame(0));  // nothing decoded again
    // The counter advanced only once, and the hold count is still the first frame's.
    EXPECT_EQ(player.Decoder.FrameCounter, 1);
    EXPECT_EQ(player.Decoder.HoldCount(), 1);
    // The commit uses up the prepared frame, so the next Step decodes the second frame.
    player.Decoder.CommitFrame(player.Slot);
    EXPECT_EQ(player.Step(), ThreeBlockPass[1]);
}

TEST_F(DecoderImgTest, UnpaintedPixelsShowEntry12AndSurviveAChangeOfMovie) {
    // The first movie paints pixel 0 with code 63 (value 255); the second paints pixel 1 with code
    // 5 (value 197).
    TTempFile first(TImgBuilder().Frame(1, 0, RunCodes(63, 1)).Bytes());
    TTempFile second(TImgBuilder().Frame(1, 1, RunCodes(5, 1)).Bytes());
    TPlayer player;
    // Before any Open, every pixel is entry 12.
    for (int i = 0; i < FramePixels; ++i) ASSERT_EQ(player.Decoder.FrameBuffer()[i], 12);
    ASSERT_TRUE(player.Decoder.Open(first.Path(), 0));
    ASSERT_TRUE(player.Step().has_value());
    EXPECT_EQ(player.SlotPixel(1), 12);
    // Open does not clear the frame buffer, so pixels that the new movie leaves alone keep the old
    // ones.
    ASSERT_TRUE(player.Decoder.Open(second.Path(), 0));
    ASSERT_TRUE(player.Step().has_value());
    EXPECT_EQ(player.SlotPixel(0), 255);  // from the movie before
    EXPECT_EQ(player.SlotPixel(1), 197);
    EXPECT_EQ(player.SlotPixel(2), 12);
}

// --- Malformed chunks ---

// Allocates with a guard zone behind every buffer, to show that nothing is written past it.
class TGuardedAllocator {
  public:
    // Bytes past each buffer's end, filled with Mark; any change to them shows that something
    // wrote past the buffer.
    static constexpr std::size_t Guard = 64;
    static constexpr uint8_t Mark = 0xA5;

    TBufferAllocator Allocator() {
        return [this](std::size_t size) {
            // A request above BlockLimit gets an empty pointer, the same answer a failed
            // allocation gives.
            if (size > TDecoderIMG::BlockLimit) return std::unique_ptr<uint8_t[]>();
            auto buffer = std::make_unique<uint8_t[]>(size + Guard);
            std::fill(buffer.get() + size, buffer.get() + size + Guard, Mark);
            // The frame buffer is recognised by its size, FramePixels, and remembered for
            // FrameGuardIntact.
            if (size == FramePixels) FrameBuffer_ = buffer.get();
            return buffer;
        };
    }
    // Needs the frame buffer to be allocated first; before that FrameBuffer_ is null.
    bool FrameGuardIntact() const {
        for (std::size_t i = 0; i < Guard; ++i) {
            if (FrameBuffer_[FramePixels + i] != Mark) return false;
        }
        return true;
    }

  private:
    uint8_t* FrameBuffer_ = nullptr;
};

TEST_F(DecoderImgTest, RunsAreClippedAtTheLastPixel) {
    TGuardedAllocator guard;
    // Frame 1 starts at 2550 with a run of 40, so only pixels 2550 to 2559 fit. Frame 2 starts at
    // 60000, past the picture, and paints nothing. Frame 3 starts at the last pixel with a
    // 255-pixel run of code 6, clipped to one pixel, and its trailing 0x07 adds nothing.
    TTempFile file(TImgBuilder()
                       .Frame(2, 2550, RunCodes(4, 40))
                       .Frame(3, 60000, RunCodes(5, 200))
                       .Frame(4, 2559, {0xC6, 0xFF, 0x07})
                       .Bytes());
    TPlayer player(true, guard.Allocator());
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    EXPECT_EQ(player.Play(3),
              (std::vector<TCommitted>{{1, 2, 4, false}, {2, 3, 4, false}, {0, 4, 12, true}}));
    // No frame paints any pixel before 2550.
    for (int i = 0; i < 2550; ++i) ASSERT_EQ(player.SlotPixel(i), 12) << i;
    for (int i = 2550; i < 2559; ++i) EXPECT_EQ(player.SlotPixel(i), 196) << i;
    EXPECT_EQ(player.SlotPixel(2559), 198);
    // No frame wrote past pixel 2559 into the guard zone.
    EXPECT_TRUE(guard.FrameGuardIntact());
}

TEST_F(DecoderImgTest, ChunksRunningPastTheirBlockEndTheFrameThere) {
    TGuardedAllocator guard;
    // Block 1: a good frame, then a chunk whose header is cut by the block's end.
    // Block 2: a chunk saying 100 bytes of run codes, of which 3 lie in the block.
    // Block 3: a frame whose last chunk is missing: it ends at the block's end.
    TBytes cutRuns = test::ChunkBytes(9, 10, {0x81, 0xC2, 0x04}, 100);
    TTempFile file(TImgBuilder()
                       .Frame(2, 0, RunCodes(1, 1))
                       .Raw({7, 0x05, 0x00})
                       .Block()
                       .Raw(cutRuns)
                       .Block()
                       .Raw(test::ChunkBytes(0, 20, RunCodes(3, 1)))
                       .Bytes());
    TPlayer player(true, guard.Allocator());
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // The cut header still ends a frame with hold 7. Block 3's chunk has end byte 0, so its frame
    // ends at the block's end with hold 1 and closes the pass.
    EXPECT_EQ(player.Play(4),
              (std::vector<TCommitted>{
                  {1, 2, 4, false}, {2, 7, 4, false}, {3, 9, 4, false}, {0, 1, 12, true}}));
    EXPECT_EQ(player.SlotPixel(5), 12);  // the cut header painted nothing
    // Pixels 10 to 12 are 193 and 13 to 16 are 194: the three code bytes inside block 2 were
    // decoded, and the rest of the stated 100 was not.
    for (int i = 10; i < 13; ++i) EXPECT_EQ(player.SlotPixel(i), 193);
    for (int i = 13; i < 17; ++i) EXPECT_EQ(player.SlotPixel(i), 194);
    EXPECT_EQ(player.SlotPixel(17), 12);
    EXPECT_EQ(player.SlotPixel(20), 195);
    EXPECT_TRUE(guard.FrameGuardIntact());
    EXPECT_TRUE(Boxes.Boxes().empty());
}

TEST_F(DecoderImgTest, RunCodesStayInsideTheirChunk) {
    // The first chunk's only code is a two-byte code whose count byte would be the next chunk's
    // end byte: it paints nothing, and the next chunk is read where its length says.
    TTempFile file(TImgBuilder()
                       .Raw(test::ChunkBytes(0, 0, {0xC5}))
                       .Raw(test::ChunkBytes(4, 64, {0x46}))
                       .Bytes());
    TPlayer player;
    ASSERT_TRUE(player.Decoder.Open(file.Path(), 0));
    // The second chunk paints pixels 64 and 65 with code 6 and ends the frame with hold 4.
    EXPECT_EQ(player.Step(), (TCommitted{0, 4, 12, true}));
    EXPECT_EQ(player.SlotPixel(0), 12);
    EXPECT_EQ(player.SlotPixel(64), 198);
    EXPECT_EQ(player.SlotPixel(65), 198);
    EXPECT_EQ(player.SlotPixel(66), 12);
}

// --- Picture description and colours ---

// A colour-table entry as a comparable, printable value.
struct TColour {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    // Reserved is compared too, so the tests also check the fourth byte of each entry.
    int Reserved = 0;
    bool operator==(const TColour&) const = default;
};

void PrintTo(const TColour& c, std::ostream* out) {
    *out << "(r " << c.Red << " g " << c.Green << " b " << c.Blue << " x " << c.Reserved << ")";
}

TColour Of(const TRGBQuad& q) {
    return {q.Red, q.Green, q.Blue, q.Reserved};
}
TColour Rgb(int red, int green, int blue) {
    return {red, green, blue, 0};
}

// The colour table starts right after the 40-byte header, the value that header->Size holds.
const TRGBQuad* ColoursAfter(const TBitmapInfoHeader* header) {
    return reinterpret_cast<const TRGBQuad*>(reinterpret_cast<const uint8_t*>(header) + 40);
}

TEST_F(DecoderImgTest, PictureHeaderDescribesTheFrame) {
    TPlayer player;
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    // The bits can be fetched before any Open; rows then points at the slot's own pixels.
    player.Decoder.GetFrameBits(header, rows, player.Slot);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(rows, player.Pixels.data());
    // 1064 = 40 header bytes + 256 colours × 4 bytes.
    EXPECT_EQ(player.Decoder.PictureHeaderSize(), 1064);
    EXPECT_EQ(header->Size, 40u);
    EXPECT_EQ(header->Width, 64);
    EXPECT_EQ(header->Height, 40);
    EXPECT_EQ(header->Planes, 1);
    EXPECT_EQ(header->BitCount, 8);
    EXPECT_EQ(header->Compression, 0u);
    EXPECT_EQ(header->SizeImage, 0u);
    EXPECT_EQ(header->XPelsPerMeter, 0);
    EXPECT_EQ(header->YPelsPerMeter, 0);
    EXPECT_EQ(header->ClrUsed, 0u);
    EXPECT_EQ(header->ClrImportant, 0u);
    TRect32 area;
    for (int32_t slot : {0, 7, 34}) {
        player.Slot.SlotIndex = slot;
        player.Decoder.GetChangedArea(area, player.Slot);
        // The changed area is the whole 64 × 40 picture for every slot index.
        EXPECT_EQ(area, (TRect32{0, 0, 64, 40}));
    }
}

struct TGammaCase {
    uint8_t Code;
    TColour On;
    TColour Off;
};

TEST_F(DecoderImgTest, GammaTablesAndToggle) {
    // Code c reads entry 192 + c. Gamma is on at first, and its colours differ from the plain ones
    // except for white, code 0x3F.
    const std::vector<TGammaCase> cases = {
        {0x00, Rgb(12, 20, 8), Rgb(0, 0, 0)},
        {0x3F, Rgb(255, 255, 255), Rgb(255, 255, 255)},
        {0x05, Rgb(125, 117, 8), Rgb(85, 85, 0)},
        {0x39, Rgb(125, 206, 255), Rgb(85, 170, 255)},
        {0x26, Rgb(190, 117, 178), Rgb(170, 85, 170)},
    };
    TPlayer player;
    // The table pointer taken before any toggle; toggling must leave what it points at unchanged.
    const TRGBQuad* before = player.Decoder.Picture()->Colours.data();
    auto colours = [&] { return player.Decoder.Picture()->Colours; };
    for (const TGammaCase& c : cases) EXPECT_EQ(Of(colours()[192 + c.Code]), c.On) << int(c.Code);

    // ToggleGamma returns the new state, so false means gamma is now off.
    EXPECT_FALSE(player.Decoder.ToggleGamma());
    EXPECT_TRUE(player.Decoder.FileBuffering);  // untouched
    for (const TGammaCase& c : cases) EXPECT_EQ(Of(colours()[192 + c.Code]), c.Off) << int(c.Code);
    // A drawing that took the table before the toggle keeps reading unchanged colours.
    EXPECT_EQ(Of(before[192]), Rgb(12, 20, 8));

    EXPECT_TRUE(player.Decoder.ToggleGamma());
    for (const TGammaCase& c : cases) EXPECT_EQ(Of(colours()[192 + c.Code]), c.On) << int(c.Code);
    // The header handed to drawing is followed by the table in use.
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    player.Decoder.GetFrameBits(header, rows, player.Slot);
    // The header now leads to the gamma table again, whose entry 192 is code 0's gamma colour.
    EXPECT_EQ(Of(ColoursAfter(header)[192]), Rgb(12, 20, 8));
}

TEST_F(DecoderImgTest, EntriesBelow192ComeFromTheBackgroundPicture) {
    const std::span<const uint8_t> books = BooksResource();
    std::array<TRGBQuad, 192> expected{};
    // An empty resource leaves every expected entry zero.
    if (!books.empty()) {
        ASSERT_GE(books.size(), 54u + 1024u);
        // Bytes 28 and 29 of a BMP file hold its bits per pixel; the copy below needs an 8-bit
        // picture.
        ASSERT_EQ(books[28] | books[29] << 8, 8);
        // The colour table follows the 14-byte file header and the 40-byte info header, at offset
        // 54; only its first 192 entries are compared.
        std::memcpy(expected.data(), books.data() + 54, sizeof expected);
    }
    TPlayer player;
    // Checked with gamma on, then off, then on again: toggling changes only the entries from 192
    // up.
    for (int toggle = 0; toggle < 3; ++toggle) {
        const auto& colours = player.Decoder.Picture()->Colours;
        for (int i = 0; i < 192; ++i) ASSERT_EQ(Of(colours[i]), Of(expected[i])) << "entry " << i;
        player.Decoder.ToggleGamma();
    }
}

// A minimal BMP: bits per pixel at offsets 28 and 29, then the given number of colour entries from
// offset 54, each with blue i + 1 and red 0x77; every other byte stays 0.
std::vector<uint8_t> Bitmap(uint16_t bits, int entries) {
    std::vector<uint8_t> file(54 + 4 * entries, 0);
    file[28] = static_cast<uint8_t>(bits);
    file[29] = static_cast<uint8_t>(bits >> 8);
    for (int i = 0; i < entries; ++i) {
        file[54 + 4 * i] = static_cast<uint8_t>(i + 1);  // blue, wrapping
        file[54 + 4 * i + 2] = 0x77;                     // red
    }
    return file;
}

TEST_F(DecoderImgTest, CopyBitmapColoursTakesWhatTheFileHolds) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        int Copied;
    };
    // The number copied is the smaller of 1 << bits and the entries present; for example, 4 bits
    // with 300 entries copies 16. A file that holds fewer entries gives only those, down to none.
    const std::vector<TCase> cases = {
        {"8 bits, full table", Bitmap(8, 256), 256},
        {"4 bits: 16 entries", Bitmap(4, 300), 16},
        {"1 bit: 2 entries", Bitmap(1, 300), 2},
        {"table cut after 10 entries", Bitmap(8, 10), 10},
        {"no table", Bitmap(8, 0), 0},
        {"empty", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::array<TRGBQuad, 256> table;
        table.fill(TRGBQuad{3, 2, 1, 0});
        CopyBitmapColours(c.File, table);
        for (int i = 0; i < 256; ++i) {
            // Copied entries read red 0x77 and blue (i + 1) & 0xFF, so entry 255 has blue 0. The
            // other entries keep the fill, which reads back as red 1, green 2, blue 3.
            const TColour want = i < c.Copied ? TColour{0x77, 0, (i + 1) & 0xFF, 0} : Rgb(1, 2, 3);
            ASSERT_EQ(Of(table[i]), want) << "entry " << i;
        }
    }
}

}  // namespace
}  // namespace torvane
