/*
 * Records what a wave device would play by running it on the export's clock. Write queues
 * caller-owned blocks, and each Play advances output time. Every stretch is drained from pending
 * silence first, then from the blocks in order, padded with silence when the queue runs dry. It is
 * resampled to 48 kHz stereo float and appended to Track_, from which TakeTrack hands out
 * fixed-size pieces. A block played to its end, skipped past or dropped by Reset is marked done
 * and posted as MM_WOM_DONE to the window given at Open.
 */
#include "export/RecordingWaveDevice.h"

#include <algorithm>

#include "platform/WindowMessages.h"

namespace torvane {
namespace {

// Only PCM at 8 or 16 bits is accepted, and anything else returns NONE so that Open fails.
AVSampleFormat SampleFormatOf(const TWaveFormatEx& format) {
    if (format.FormatTag != WAVE_FORMAT_PCM) return AV_SAMPLE_FMT_NONE;
    if (format.BitsPerSample == 8) return AV_SAMPLE_FMT_U8;
    if (format.BitsPerSample == 16) return AV_SAMPLE_FMT_S16;
    return AV_SAMPLE_FMT_NONE;
}

}  // namespace

bool TRecordingWaveDevice::Open(TMessagePoster* window, const TWaveFormatEx& format) {
    Close();
    const AVSampleFormat sampleFormat = SampleFormatOf(format);
    // BlockAlign must be one whole sample per channel: stereo at 16 bits needs 4.
    if (!window || sampleFormat == AV_SAMPLE_FMT_NONE || format.Channels < 1 ||
        format.Channels > 8 || format.SamplesPerSec < 1000 || format.SamplesPerSec > 384000 ||
        format.BlockAlign != format.Channels * format.BitsPerSample / 8)
        return false;
    AVChannelLayout in{}, out{};
    av_channel_layout_default(&in, format.Channels);
    av_channel_layout_default(&out, TrackChannels);
    SwrContext* context = nullptr;
    const int made =
        swr_alloc_set_opts2(&context, &out, AV_SAMPLE_FMT_FLT, TrackRate, &in, sampleFormat,
                            static_cast<int>(format.SamplesPerSec), 0, nullptr);
    // Wrapped at once so the context is freed when initialisation fails too.
    TSwrContextPtr resampler(context);
    if (made < 0 || swr_init(resampler.get()) < 0) return false;
    Resampler_ = std::move(resampler);
    Window_ = window;
    Format_ = format;
    Played_ = 0;
    FrontPlayed_ = 0;
    SilenceDue_ = 0;
    TrackSinceOpen_ = 0;
    InputSinceOpen_ = 0;
    Open_ = true;
    return true;
}

bool TRecordingWaveDevice::Write(TWaveHdr* header) {
    if (!Open_ || !header) return false;
    // Cleared here and set again by Report when the block is done.
    header->Flags &= ~WHDR_DONE;
    Queue_.push_back(header);
    return true;
}

// Every queued block is reported done without being played.
void TRecordingWaveDevice::Reset() {
    while (!Queue_.empty()) Report();
}

void TRecordingWaveDevice::Close() {
    if (!Open_) return;
    Reset();
    Resampler_.reset();
    Open_ = false;
}

uint64_t TRecordingWaveDevice::Skip(uint64_t bytes) {
    if (!Open_) return 0;
    // Rounded down to whole sample frames: 10 bytes with a BlockAlign of 4 skip 8. Skipped bytes
    // count as played but add nothing to the track.
    bytes -= bytes % Format_.BlockAlign;
    uint64_t dropped = 0;
    while (dropped < bytes && !Queue_.empty()) {
        const uint64_t now =
            std::min<uint64_t>(bytes - dropped, Queue_.front()->BufferLength - FrontPlayed_);
        FrontPlayed_ += now;
        dropped += now;
        if (FrontPlayed_ >= Queue_.front()->BufferLength) Report();
    }
    Played_ += dropped;
    return dropped;
}

void TRecordingWaveDevice::InsertSilence(uint64_t bytes) {
    if (Open_) SilenceDue_ += bytes - bytes % Format_.BlockAlign;
}

void TRecordingWaveDevice::Play(int trackSamples) {
    if (trackSamples <= 0) return;
    if (!Open_) {
        // While closed, the track advances by plain silence.
        Track_.resize(Track_.size() + static_cast<size_t>(trackSamples) * TrackChannels, 0.0f);
        return;
    }
    TrackSinceOpen_ += static_cast<uint64_t>(trackSamples);
    // The input position comes from running totals, so truncation does not build up. At 11025 Hz,
    // the first 960 track samples take 220 input samples, and the next 960 reach 441 and take 221.
    const uint64_t inputTarget = TrackSinceOpen_ * Format_.SamplesPerSec / TrackRate;
    uint64_t bytes = (inputTarget - InputSinceOpen_) * Format_.BlockAlign;
    InputSinceOpen_ = inputTarget;

    const uint64_t silence = std::min(bytes, SilenceDue_);
    SilenceDue_ -= silence;
    bytes -= silence;
    // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; 16-bit silence is 0.
    std::vector<uint8_t> quiet(silence, Format_.BitsPerSample == 8 ? 0x80 : 0x00);
    Convert(quiet.data(), static_cast<int>(silence / Format_.BlockAlign));
    Consume(bytes);
}

// Plays `bytes` of the queue; where the queue runs dry the device plays silence.
void TRecordingWaveDevice::Consume(uint64_t bytes) {
    while (bytes > 0 && !Queue_.empty()) {
        TWaveHdr* front = Queue_.front();
        const uint64_t now = std::min<uint64_t>(bytes, front->BufferLength - FrontPlayed_);
        Convert(front->Data + FrontPlayed_, static_cast<int>(now / Format_.BlockAlign));
        FrontPlayed_ += now;
        Played_ += now;
        bytes -= now;
        if (FrontPlayed_ >= front->BufferLength) Report();
    }
    // The queue ran dry, and silence fills the rest so the track keeps pace with output time.
    if (bytes > 0) {
        std::vector<uint8_t> quiet(bytes, Format_.BitsPerSample == 8 ? 0x80 : 0x00);
        Convert(quiet.data(), static_cast<int>(bytes / Format_.BlockAlign));
    }
}

void TRecordingWaveDevice::Convert(const uint8_t* input, int samples) {
    if (samples <= 0 || !Resampler_) return;
    // The room is the resampler's bound for this input plus what it has buffered. The track grows
    // by that much, then shrinks to what swr_convert produced, with a negative result counting as
    // none.
    const int room = swr_get_out_samples(Resampler_.get(), samples);
    if (room <= 0) return;
    const size_t before = Track_.size();
    Track_.resize(before + static_cast<size_t>(room) * TrackChannels);
    uint8_t* out = reinterpret_cast<uint8_t*>(Track_.data() + before);
    const int made = swr_convert(Resampler_.get(), &out, room, &input, samples);
    Track_.resize(before + static_cast<size_t>(std::max(made, 0)) * TrackChannels);
}

std::vector<float> TRecordingWaveDevice::TakeTrack(int trackSamples) {
    // Pads with zeros when the resampler's delay has left less than wanted, and what is not taken
    // stays for the next call.
    const size_t wanted = static_cast<size_t>(std::max(trackSamples, 0)) * TrackChannels;
    const size_t taken = std::min(wanted, Track_.size());
    std::vector<float> result(Track_.begin(), Track_.begin() + static_cast<std::ptrdiff_t>(taken));
    result.resize(wanted, 0.0f);
    Track_.erase(Track_.begin(), Track_.begin() + static_cast<std::ptrdiff_t>(taken));
    return result;
}

void TRecordingWaveDevice::Report() {
    // Callers only call this with a non-empty queue. FrontPlayed_ is reset so the next block
    // starts at its first byte.
    TWaveHdr* header = Queue_.front();
    Queue_.pop_front();
    FrontPlayed_ = 0;
    header->Flags |= WHDR_DONE;
    Window_->PostAlways(MM_WOM_DONE, 0, reinterpret_cast<intptr_t>(header));
}

}  // namespace torvane
