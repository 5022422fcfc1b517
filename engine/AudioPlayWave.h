#pragma once
// TAudioPlayWave, the wave output of AVI movies: the owner of one wave device. The engine opens it
// with a movie's wave format when the movie's first frame is shown (Start) and hands it each shown
// frame's wave block (Play); the device reports every block it has finished with MM_WOM_DONE to
// the window, which hands the block back (BlockDone) to be freed.
//
// Ownership: a block belongs to this output from Play on. A block that cannot be queued is freed at
// once; a queued one is freed by BlockDone when the device has reported it. Blocks that a reset
// returns (Stop, a second Start) are still reported, and BlockDone frees them even when another
// device is open by then. Destruction frees every block still held.
// Threads: every operation on the window thread; the device's own thread only posts reports.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "common/WaveTypes.h"
#include "platform/MessagePoster.h"
#include "platform/WaveDevice.h"

namespace torvane {

class TAudioPlayWave {
  public:
    // device: the wave device to own, created by the program (the SDL device in the player and
    // the tool); null: no device, every movie plays silently.
    explicit TAudioPlayWave(std::unique_ptr<TWaveDevice> device = nullptr);
    ~TAudioPlayWave();  // Stop, then frees the blocks still held
    TAudioPlayWave(const TAudioPlayWave&) = delete;
    TAudioPlayWave& operator=(const TAudioPlayWave&) = delete;

    // Stops the device when Active, then opens it for the format (reports go to `window`). True
    // when open; false leaves it closed, and every Play then frees its block.
    bool Start(TMessagePoster* window, const TWaveFormatEx* format);
    // The opening step of Start: false for a null format. An open device is closed first.
    bool OpenDevice(TMessagePoster* window, const TWaveFormatEx* format);
    // Queues the block on the device and sets Active; true when queued. Owns the block from here:
    // frees it at once when it cannot be queued (no open device).
    bool Play(TWaveBlockPtr block);
    // MM_WOM_DONE's lParam: frees that block. A header this output does not hold is ignored.
    void BlockDone(TWaveHdr* header);
    // Clears Active, resets (queued blocks come back through MM_WOM_DONE) and closes the device.
    // Nothing when the device is closed.
    void Stop();

    // Blocks played and not yet handed back through BlockDone.
    std::size_t HeldBlocks() const { return Held_.size(); }
    // The device's count of bytes played since it was last opened (TWaveDevice::PlayedBytes).
    uint64_t PlayedBytes() const;

    // Keeps the sound with the pictures; called as each frame goes on show, after its block (if
    // any) was played. frameSample: the sample of the movie's sound at which the frame begins
    // (TDecoderMovie::SoundSample). The sound queued since Start reaches the end of the newest
    // block, so the device should still have the sound from frameSample to there to play; the
    // difference is how far the sound leads (less left) or lags (more left). A lead beyond
    // LeadLimitMs is held back with silence, a lag beyond LagLimitMs caught up by dropping queued
    // sound, each to TargetMs. The device's clock and the timer's drift apart slowly, and a
    // window that falls behind leaves the device without sound for a while; this keeps both from
    // accumulating. Since a frame's sound arrives as the frame is shown, the device keeps about
    // one of its buffers (up to 25 ms) behind the pictures; the lag limit leaves room for that,
    // and the target lies within it, so that a correction does not starve the device at once.
    // Queued sound that ends before the frame begins is all late and is dropped. Nothing happens
    // for frameSample < 0, before any block, with the device closed, or when the newest block
    // ends more than a second after the frame (it is of a later pass through the movie).
    void KeepSoundWithPictures(int32_t frameSample);
    static constexpr double LeadLimitMs = 15.0;
    static constexpr double LagLimitMs = 45.0;
    static constexpr double TargetMs = -10.0;
    // Totals since construction, in bytes: silence inserted and sound dropped by
    // KeepSoundWithPictures.
    uint64_t SilenceInserted = 0;
    uint64_t SoundSkipped = 0;

    bool Active = false;

    // The level the sound is played at, 0 (silent) .. 1 (as the movie has it): each block is
    // scaled as it is played (PCM of 8, 16, 24 or 32 bits, or 32-bit float); blocks already
    // queued keep their level. The level stays across movies.
    void SetVolume(double volume);
    double Volume() const { return Volume_; }

  private:
    void Scale(uint8_t* data, uint32_t bytes) const;
    double Volume_ = 1.0;
    std::unique_ptr<TWaveDevice> Device_;
    std::unordered_map<TWaveHdr*, TWaveBlockPtr> Held_;
    // Since Start: the format, the bytes queued, and the sample after the newest block's last.
    TWaveFormatEx Format_{};
    uint64_t Queued_ = 0;
    int64_t QueuedEnd_ = -1;
};

}  // namespace torvane
