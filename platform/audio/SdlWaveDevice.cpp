/*
 * Plays queued PCM blocks through an SDL audio device. Open checks the format and starts SDL's
 * callback, and Write appends headers to a deque under Lock_. Fill, on SDL's audio thread, copies
 * any silence due and then block data into each buffer SDL asks for, reporting each block once it
 * is copied to its end. Skip and Reset take blocks off the same deque from the window thread.
 * CopiedBefore_, CopiedLast_, SilenceLast_ and LastRequest_ record each request so that
 * PlayedBytes can estimate from the elapsed time how far playback has got into the latest buffer.
 */
#include "platform/audio/SdlWaveDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/WindowMessages.h"

namespace torvane {
namespace {

// SDL's buffer: the largest power of two of samples that lasts at most 25 ms (at least 64). The
// sound of a frame reaches the device when the frame is shown, so a buffer much longer than a
// frame would leave the device waiting for sound, and the sound behind the pictures.
Uint16 BufferSamples(uint32_t samplesPerSecond) {
    Uint16 samples = 64;
    while (samples < 4096 && uint64_t(samples) * 2 * 40 <= samplesPerSecond) samples *= 2;
    return samples;
}

bool SdlFormatOf(const TWaveFormatEx& format, SDL_AudioFormat& sdlFormat) {
    if (format.FormatTag != WAVE_FORMAT_PCM || format.Channels < 1 || format.Channels > 8 ||
        format.SamplesPerSec < 1 || format.SamplesPerSec > 768000 ||
        format.BlockAlign != format.Channels * format.BitsPerSample / 8) {
        return false;
    }
    if (format.BitsPerSample == 8)
        sdlFormat = AUDIO_U8;
    else if (format.BitsPerSample == 16)
        sdlFormat = AUDIO_S16LSB;
    else
        return false;
    return true;
}

}  // namespace

TSdlWaveDevice::~TSdlWaveDevice() {
    Close();
}

bool TSdlWaveDevice::Open(TMessagePoster* window, const TWaveFormatEx& format) {
    Close();
    SDL_AudioSpec wanted{};
    if (!window || !SdlFormatOf(format, wanted.format)) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals belong to the application
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SubsystemStarted_ = true;
    Window_ = window;
    // Unsigned 8-bit PCM is silent at its midpoint, and signed 16-bit PCM at 0.
    Silence_ = format.BitsPerSample == 8 ? 0x80 : 0x00;
    {
        // The counters are reset under Lock_ because PlayedBytes may read them from any thread.
        std::lock_guard lock(Lock_);
        ByteRate_ = format.SamplesPerSec * format.BlockAlign;
        CopiedBefore_ = CopiedLast_ = 0;
        SilenceDue_ = SilenceLast_ = 0;
        LastRequest_ = std::chrono::steady_clock::now();
    }
    wanted.freq = static_cast<int>(format.SamplesPerSec);
    wanted.channels = static_cast<Uint8>(format.Channels);
    wanted.samples = BufferSamples(format.SamplesPerSec);
    wanted.callback = &TSdlWaveDevice::Callback;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the output needs.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        Close();
        return false;
    }
    Device_.reset(TSdlDeviceCloser::pointer(device));
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool TSdlWaveDevice::Write(TWaveHdr* header) {
    if (!header || !Device_) return false;
    std::lock_guard lock(Lock_);
    // Cleared under Lock_, so the flag is set again only by Report when this block is done.
    header->Flags &= ~WHDR_DONE;
    Queue_.push_back(header);
    return true;
}

void TSdlWaveDevice::Reset() {
    std::lock_guard lock(Lock_);
    while (!Queue_.empty()) {
        Report(Queue_.front());
        Queue_.pop_front();
    }
    // The next block written starts from its first byte.
    Played_ = 0;
}

void TSdlWaveDevice::Close() {
    Reset();
    // Closing the device waits for a Fill in progress, so no callback runs after this.
    Device_.reset();
    if (SubsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SubsystemStarted_ = false;
    }
}

void SDLCALL TSdlWaveDevice::Callback(void* self, Uint8* stream, int length) {
    static_cast<TSdlWaveDevice*>(self)->Fill(stream, static_cast<std::size_t>(std::max(length, 0)));
}

uint64_t TSdlWaveDevice::PlayedBytes() const {
    std::lock_guard lock(Lock_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - LastRequest_).count();
    // The latest request's silence due came first in the buffer, its blocks' bytes after it.
    const double since = std::max(seconds * ByteRate_ - double(SilenceLast_), 0.0);
    // Example: at 192000 bytes per second, 10 ms after a request that played 640 bytes of silence,
    // 1920 - 640 = 1280 bytes of its blocks count, never more than CopiedLast_.
    return CopiedBefore_ + std::min<uint64_t>(CopiedLast_, static_cast<uint64_t>(since));
}

uint64_t TSdlWaveDevice::Skip(uint64_t bytes) {
    std::lock_guard lock(Lock_);
    if (!Device_) return 0;
    uint64_t dropped = 0;
    while (bytes > 0 && !Queue_.empty()) {
        TWaveHdr* header = Queue_.front();
        const std::size_t left =
            header->BufferLength - std::min<std::size_t>(Played_, header->BufferLength);
        const std::size_t now = static_cast<std::size_t>(std::min<uint64_t>(left, bytes));
        Played_ += now;
        bytes -= now;
        dropped += now;
        if (Played_ >= header->BufferLength) {
            Report(header);
            Queue_.pop_front();
            Played_ = 0;
        }
    }
    // Dropped bytes count as played in PlayedBytes without waiting for playback.
    CopiedBefore_ += dropped;
    return dropped;
}

void TSdlWaveDevice::InsertSilence(uint64_t bytes) {
    std::lock_guard lock(Lock_);
    if (Device_) SilenceDue_ += bytes;
}

void TSdlWaveDevice::Fill(uint8_t* stream, std::size_t length) {
    std::lock_guard lock(Lock_);
    // All of the previous request's bytes count as played once SDL asks for the next buffer.
    CopiedBefore_ += CopiedLast_;
    CopiedLast_ = 0;
    LastRequest_ = std::chrono::steady_clock::now();
    const std::size_t silence = static_cast<std::size_t>(std::min<uint64_t>(SilenceDue_, length));
    SilenceLast_ = silence;
    if (silence > 0) {
        std::memset(stream, Silence_, silence);
        stream += silence;
        length -= silence;
        SilenceDue_ -= silence;
    }
    while (length > 0 && !Queue_.empty()) {
        TWaveHdr* header = Queue_.front();
        const std::size_t left =
            header->BufferLength - std::min<std::size_t>(Played_, header->BufferLength);
        const std::size_t now = std::min(left, length);
        if (now > 0) std::memcpy(stream, header->Data + Played_, now);
        stream += now;
        length -= now;
        Played_ += now;
        CopiedLast_ += now;
        if (Played_ >= header->BufferLength) {
            Report(header);
            Queue_.pop_front();
            Played_ = 0;
        }
    }
    // Whatever the queue and the silence due could not fill is padded with silence, which
    // PlayedBytes does not count.
    if (length > 0) std::memset(stream, Silence_, length);
}

void TSdlWaveDevice::Report(TWaveHdr* header) {
    header->Flags |= WHDR_DONE;
    Window_->PostAlways(MM_WOM_DONE, 0, reinterpret_cast<intptr_t>(header));
}

}  // namespace torvane
