/*
 * Presents one AVI audio stream as PCM in the format Configure picks. Open builds the demuxer,
 * chooses pass-through or a decoder, then takes the length from the headers. Read works on a
 * forward window, Pending_, of delivered-format bytes that starts at sample PendingAt_. DecodeMore
 * grows the window, with raw packet bytes or through AppendDecoded, Convert and a resampler
 * rebuilt whenever a frame's format changes. DropPending trims it. Once Ended_ is set, nothing
 * more is decoded, and Read fills the rest with silence.
 */
#include "platform/avi/AviAudioReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace torvane {
namespace {

constexpr int MaxChannels = 64;
constexpr int MaxSampleRate = 768000;

// PCM that the wave output plays as it is stored: unsigned 8-bit or signed 16-bit little-endian,
// one or two channels, samples packed without gaps.
int PassThroughBits(const AVCodecParameters& parameters) {
    const int channels = parameters.ch_layout.nb_channels;
    if (channels < 1 || channels > 2) return 0;
    // block_align must be exactly one sample per channel: stereo 16-bit needs 4, for example. Any
    // other packing is decoded instead.
    if (parameters.codec_id == AV_CODEC_ID_PCM_U8 && parameters.block_align == channels) return 8;
    if (parameters.codec_id == AV_CODEC_ID_PCM_S16LE && parameters.block_align == 2 * channels) {
        return 16;
    }
    return 0;
}

}  // namespace

TAviAudioReader::~TAviAudioReader() {
    av_channel_layout_uninit(&ResamplerLayout_);
}

int TAviAudioReader::Open(const std::string& fileName, int streamIndex,
                          std::unique_ptr<TAviAudioReader>& reader) {
    // Cleared first so that on any failure the caller is left with no reader.
    reader.reset();
    std::unique_ptr<TAviAudioReader> created(new TAviAudioReader());
    int result = created->Demuxer_.Open(fileName, streamIndex);
    if (result < 0) return result;
    result = created->Configure();
    if (result < 0) return result;
    created->Length_ = created->LengthFromHeaders();
    reader = std::move(created);
    return 0;
}

int TAviAudioReader::Configure() {
    const AVCodecParameters& parameters = *Demuxer_.Stream()->codecpar;
    const int channels = parameters.ch_layout.nb_channels;
    if (parameters.codec_type != AVMEDIA_TYPE_AUDIO) return AVERROR(EINVAL);
    if (channels < 1 || channels > MaxChannels || parameters.sample_rate < 1 ||
        parameters.sample_rate > MaxSampleRate) {
        return AVERROR_INVALIDDATA;
    }
    const int passBits = PassThroughBits(parameters);
    Format_.FormatTag = WAVE_FORMAT_PCM;
    // More than two channels become stereo. For example, a 6-channel 48000 Hz decoded stream gets
    // Channels 2, 16 bits, BlockAlign 4 and AvgBytesPerSec 192000.
    Format_.Channels = static_cast<uint16_t>(std::min(channels, 2));
    Format_.SamplesPerSec = static_cast<uint32_t>(parameters.sample_rate);
    Format_.BitsPerSample = static_cast<uint16_t>(passBits ? passBits : 16);
    Format_.BlockAlign = static_cast<uint16_t>(Format_.Channels * Format_.BitsPerSample / 8);
    Format_.AvgBytesPerSec = Format_.SamplesPerSec * Format_.BlockAlign;
    Format_.ExtraSize = 0;
    Packet_.reset(av_packet_alloc());
    Frame_.reset(av_frame_alloc());
    if (!Packet_ || !Frame_) return AVERROR(ENOMEM);
    return passBits ? 0 : OpenCodec();
}

int TAviAudioReader::OpenCodec() {
    const AVCodecParameters& parameters = *Demuxer_.Stream()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    Codec_.reset(avcodec_alloc_context3(codec));
    if (!Codec_) return AVERROR(ENOMEM);
    int result = avcodec_parameters_to_context(Codec_.get(), &parameters);
    if (result < 0) return result;
    Codec_->thread_count = 1;
    Codec_->pkt_timebase = Demuxer_.Stream()->time_base;
    return avcodec_open2(Codec_.get(), codec, nullptr);
}

// An AVI stream's header counts its length in units of the stream's time base (bytes or
// samples for PCM, codec frames or chunks for compressed sound), and FFmpeg gives that time base
// in seconds; the index gives it too. Neither needs more than the headers and the index, which
// the demuxer has read at open, so a long track opens as quickly as a short one.
int64_t TAviAudioReader::LengthFromHeaders() const {
    const AVStream* stream = Demuxer_.Stream();
    int64_t units = stream->duration != AV_NOPTS_VALUE && stream->duration > 0 ? stream->duration
                                                                               : stream->nb_frames;
    if (units <= 0) units = IndexedUnits(stream);
    if (units <= 0) return INT32_MAX;  // unknown: as long as there is sound to read
    // Converts units to samples at the output rate: for example, 1000 units in a 1/1000 s time
    // base at 22050 Hz give 22050 samples.
    const int64_t samples = av_rescale_q(units, stream->time_base, {1, int(Format_.SamplesPerSec)});
    return std::clamp<int64_t>(samples, 0, INT32_MAX);
}

// The end of the stream's last indexed chunk, in time-base units; 0 without an index.
int64_t TAviAudioReader::IndexedUnits(const AVStream* stream) {
    AVStream* indexed = const_cast<AVStream*>(stream);
    const int entries = avformat_index_get_entries_count(indexed);
    if (entries <= 0) return 0;
    const AVIndexEntry* last = avformat_index_get_entry(indexed, entries - 1);
    // The last entry's timestamp plus one marks where its chunk ends: a last timestamp of 499
    // gives 500.
    return last && last->timestamp >= 0 ? last->timestamp + 1 : 0;
}

int TAviAudioReader::Rewind() {
    Pending_.clear();
    PendingOffset_ = 0;
    PendingAt_ = 0;
    Ended_ = false;
    Draining_ = false;
    // Flushing drops frames still held for the old position, so the reopened stream decodes from a
    // clean state.
    if (Codec_) avcodec_flush_buffers(Codec_.get());
    const int result = Demuxer_.Reopen();
    // With no file open, later reads deliver only silence instead of reaching the demuxer.
    if (result < 0) Ended_ = true;
    return result;
}

int TAviAudioReader::Read(int64_t first, int32_t count, uint8_t* target) {
    // Written as a subtraction so that first + count cannot overflow. With Length_ 100, first 95
    // and count 10, the read is refused because 95 > 90.
    if (first < 0 || count < 0 || first > Length_ - count) return AVERROR(EINVAL);
    // The window only moves forward, so an earlier start has to decode again from the beginning.
    if (first < PendingAt_) {
        const int result = Rewind();
        if (result < 0) return result;
    }
    // Each pass throws away a window that ends at or before first and decodes more. If the stream
    // ends, the loop stops with PendingAt_ short of first.
    while (PendingAt_ + PendingSamples() <= first) {  // pass over the sound before `first`
        DropPending(PendingSamples());
        if (DecodeMore() != 0) break;
    }
    DropPending(std::min(first - PendingAt_, PendingSamples()));
    while (PendingSamples() < count && DecodeMore() == 0) {
    }
    // If PendingAt_ never reached first, the stream ended before it, and the whole request becomes
    // silence.
    const int64_t available = PendingAt_ == first ? std::min<int64_t>(count, PendingSamples()) : 0;
    const std::size_t bytes = static_cast<std::size_t>(available) * Format_.BlockAlign;
    // An empty request or pending buffer may come with null pointers, which memcpy may not see.
    if (bytes > 0) std::memcpy(target, Pending_.data() + PendingOffset_, bytes);
    const std::size_t silence = static_cast<std::size_t>(count - available) * Format_.BlockAlign;
    // 0x80 is the zero level of unsigned 8-bit samples; 16-bit silence is 0.
    if (silence > 0) std::memset(target + bytes, Format_.BitsPerSample == 8 ? 0x80 : 0, silence);
    DropPending(available);
    // An emptied window is moved to the end of this read, so a later read starting before that
    // point counts as going back and rewinds.
    if (PendingSamples() == 0) PendingAt_ = std::max(PendingAt_, first + count);
    return 0;
}

int TAviAudioReader::DecodeMore() {
    if (Ended_) return AVERROR_EOF;
    // Pass-through appends the packet's stored bytes as they are. A packet that ends inside a
    // sample leaves those bytes to be completed by the next packet.
    if (!Codec_) {
        if (Demuxer_.ReadPacket(Packet_.get()) < 0) {
            Ended_ = true;
            return AVERROR_EOF;
        }
        Pending_.insert(Pending_.end(), Packet_->data, Packet_->data + Packet_->size);
        av_packet_unref(Packet_.get());
        return 0;
    }
    return AppendDecoded();
}

// Decodes until one frame of sound was appended or the stream ended. Broken packets are passed
// over, so a stream plays (and counts) the same however often it is read.
int TAviAudioReader::AppendDecoded() {
    for (;;) {
        const int received = avcodec_receive_frame(Codec_.get(), Frame_.get());
        if (received == 0) {
            const int result = Convert(*Frame_);
            av_frame_unref(Frame_.get());
            // Any other conversion error loses only this frame's sound.
            if (result == AVERROR(ENOMEM)) return result;
            return 0;
        }
        // Once draining has begun, any result other than a frame ends the stream.
        if (received == AVERROR_EOF || Draining_) {
            Ended_ = true;
            return AVERROR_EOF;
        }
        if (Demuxer_.ReadPacket(Packet_.get()) < 0) {
            Draining_ = true;
            // A null packet asks the decoder to give up the frames it still holds before it
            // reports its end.
            avcodec_send_packet(Codec_.get(), nullptr);
            continue;
        }
        // The send's result is not checked: a refused packet is passed over and the loop keeps
        // receiving.
        avcodec_send_packet(Codec_.get(), Packet_.get());
        av_packet_unref(Packet_.get());
    }
}

int TAviAudioReader::Convert(const AVFrame& frame) {
    if (frame.nb_samples <= 0) return 0;
    int result = EnsureResampler(frame);
    if (result < 0) return result;
    // Upper bound for this frame plus what the resampler buffers. The window grows by that much
    // and is cut back to what was written: capacity 1200 with 1058 converted trims 568 bytes at 4
    // per sample.
    const int capacity = swr_get_out_samples(Resampler_.get(), frame.nb_samples);
    if (capacity <= 0) return 0;
    const std::size_t at = Pending_.size();
    Pending_.resize(at + static_cast<std::size_t>(capacity) * Format_.BlockAlign);
    uint8_t* target = Pending_.data() + at;
    const int converted =
        swr_convert(Resampler_.get(), &target, capacity,
                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    Pending_.resize(at + static_cast<std::size_t>(std::max(converted, 0)) * Format_.BlockAlign);
    return converted < 0 ? converted : 0;
}

int TAviAudioReader::EnsureResampler(const AVFrame& frame) {
    // The resampler is kept while the frame's sample format, rate and channel layout match the
    // ones it was built for.
    if (Resampler_ && frame.format == ResamplerFormat_ && frame.sample_rate == ResamplerRate_ &&
        av_channel_layout_compare(&frame.ch_layout, &ResamplerLayout_) == 0) {
        return 0;
    }
    // Dropped before any rebuild, so a failure leaves no resampler and the next frame tries again.
    Resampler_.reset();
    if (frame.ch_layout.nb_channels < 1 || frame.sample_rate < 1) return AVERROR_INVALIDDATA;
    AVChannelLayout target{};
    AVChannelLayout source{};
    av_channel_layout_default(&target, Format_.Channels);
    av_channel_layout_copy(&source, &frame.ch_layout);
    SwrContext* raw = nullptr;
    // Output is signed 16-bit in the default layout for one or two channels at the stream's rate.
    // Frames of another rate are resampled, and extra channels are mixed down.
    int result = swr_alloc_set_opts2(
        &raw, &target, AV_SAMPLE_FMT_S16, static_cast<int>(Format_.SamplesPerSec), &source,
        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&target);
    av_channel_layout_uninit(&source);
    Resampler_.reset(raw);
    if (result < 0) return result;
    result = swr_init(Resampler_.get());
    if (result < 0) {
        Resampler_.reset();
        return result;
    }
    // The key is recorded only after swr_init has succeeded.
    av_channel_layout_uninit(&ResamplerLayout_);
    av_channel_layout_copy(&ResamplerLayout_, &frame.ch_layout);
    ResamplerFormat_ = frame.format;
    ResamplerRate_ = frame.sample_rate;
    return 0;
}

int64_t TAviAudioReader::PendingSamples() const {
    // Counts whole samples only: bytes of a partly stored sample are not counted.
    return static_cast<int64_t>((Pending_.size() - PendingOffset_) / Format_.BlockAlign);
}

void TAviAudioReader::DropPending(int64_t samples) {
    if (samples <= 0) return;
    PendingOffset_ += static_cast<std::size_t>(samples) * Format_.BlockAlign;
    PendingAt_ += samples;
    // Consumed bytes are erased only once they pass half the buffer, which spreads out the cost of
    // moving the rest. With 4000 bytes, an offset of 2400 erases those bytes and resets the offset
    // to 0.
    if (PendingOffset_ * 2 > Pending_.size()) {
        Pending_.erase(Pending_.begin(),
                       Pending_.begin() + static_cast<std::ptrdiff_t>(PendingOffset_));
        PendingOffset_ = 0;
    }
}

}  // namespace torvane
