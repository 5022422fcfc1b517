#include "platform/avi/AviVideoDecoder.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/avi/AviStream.h"

namespace torvane {
namespace {

// Frames are asked for by 32-bit numbers; stamps beyond that range are held at its ends, which
// also keeps the arithmetic on numbers from overflowing.
int64_t FrameNumberOf(int64_t stamp) {
    return std::clamp<int64_t>(stamp, INT32_MIN, INT32_MAX);
}

}  // namespace

int TAviVideoDecoder::Open(const TAviStream& stream, std::unique_ptr<TAviVideoDecoder>& source) {
    source.reset();
    if (stream.Type() != TAviStreamType::Video) return AVERROR(EINVAL);
    std::unique_ptr<TAviVideoDecoder> created(new TAviVideoDecoder());
    int result = created->Demuxer_.Open(stream.FileName(), stream.Index());
    if (result < 0) return result;
    result = created->OpenDecoder();
    if (result < 0) return result;
    created->NextNumber_ = stream.Start();
    created->LastPacket_ = int64_t(stream.Start()) - 1;
    source = std::move(created);
    return 0;
}

int TAviVideoDecoder::OpenDecoder() {
    const AVStream* stream = Demuxer_.Stream();
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        return AVERROR_DECODER_NOT_FOUND;
    }
    Codec_.reset(avcodec_alloc_context3(codec));
    Packet_.reset(av_packet_alloc());
    Peeked_.reset(av_packet_alloc());
    Latest_.Frame.reset(av_frame_alloc());
    Ahead_.Frame.reset(av_frame_alloc());
    if (!Codec_ || !Packet_ || !Peeked_ || !Latest_.Frame || !Ahead_.Frame) return AVERROR(ENOMEM);
    int result = avcodec_parameters_to_context(Codec_.get(), stream->codecpar);
    if (result < 0) return result;
    Codec_->thread_count = 1;
    Codec_->pkt_timebase = stream->time_base;
    return avcodec_open2(Codec_.get(), codec, nullptr);
}

const uint8_t* TAviVideoDecoder::GetFrame(int32_t n) {
    if (!Codec_) return nullptr;
    if (NeedsRewind(n) && Rewind(n) < 0) return nullptr;
    if (!Advance(n) || !Latest_.Held || Latest_.Number > n) return nullptr;
    if (!LatestPacked_) {
        if (!Bitmap_.Pack(*Latest_.Frame)) return nullptr;
        LatestPacked_ = true;
    }
    return Bitmap_.Data();
}

bool TAviVideoDecoder::HasFrameAfter(int32_t n) {
    if (!Codec_) return false;
    if ((Ahead_.Held && Ahead_.Number > n) || LastPacket_ > n || PeekHeld_) return true;
    if (DemuxEnded_ || Draining_) return false;
    if (ReadNumbered(Peeked_.get()) < 0) return false;
    PeekHeld_ = true;
    return true;
}

int TAviVideoDecoder::Close() {
    Codec_.reset();
    Latest_ = {};
    Ahead_ = {};
    return 0;
}

bool TAviVideoDecoder::NeedsRewind(int64_t n) const {
    return n < Floor_ || (Latest_.Held && n < Latest_.Number) || n <= FailedAt_;
}

int TAviVideoDecoder::Rewind(int64_t n) {
    const int result = Demuxer_.SeekBack(n);
    avcodec_flush_buffers(Codec_.get());
    Latest_.Held = false;
    Ahead_.Held = false;
    LatestPacked_ = false;
    Draining_ = false;
    Ended_ = result < 0;
    ErrorSinceSend_ = false;
    FailedAt_ = INT64_MIN;
    Unanswered_.clear();
    if (PeekHeld_) av_packet_unref(Peeked_.get());
    PeekHeld_ = false;
    DemuxEnded_ = result < 0;
    LastPacket_ = n - 1;
    Floor_ = n;
    NextNumber_ = n;
    LastSent_ = n - 1;
    return result;
}

// Moves through the decoded pictures until Latest_ is the last one at or before n. False when the
// picture for n itself could not be decoded.
bool TAviVideoDecoder::Advance(int64_t n) {
    for (;;) {
        if (!Ahead_.Held) {
            if (Ended_) return true;
            const int result = DecodeNext();
            if (result == AVERROR_EOF) {
                Ended_ = true;
                return true;
            }
            if (result < 0) {
                if (FailedAt_ < n) continue;  // a broken frame on the way to n
                return FailedAt_ > n;         // one after n: the picture for n is known
            }
        }
        if (Ahead_.Number > n) return true;
        std::swap(Latest_, Ahead_);
        Ahead_.Held = false;
        LatestPacked_ = false;
    }
}

int TAviVideoDecoder::DecodeNext() {
    for (;;) {
        AVFrame* frame = Ahead_.Frame.get();
        int result = avcodec_receive_frame(Codec_.get(), frame);
        if (result == 0) {
            Ahead_.Number = NumberOf(*frame);
            Ahead_.Held = true;
            NextNumber_ = Ahead_.Number + 1;
            ErrorSinceSend_ = false;
            return 0;
        }
        if (result == AVERROR_EOF ||
            (result != AVERROR(EAGAIN) && (Draining_ || ErrorSinceSend_))) {
            return AVERROR_EOF;
        }
        if (result != AVERROR(EAGAIN)) {
            ErrorSinceSend_ = true;
            Failed(LastSent_);
            return result;
        }
        if (Draining_) return AVERROR_EOF;
        result = SendNextPacket();
        if (result < 0) {
            Failed(LastSent_);
            return result;
        }
    }
}

int TAviVideoDecoder::SendNextPacket() {
    ErrorSinceSend_ = false;
    for (;;) {
        int result = 0;
        if (PeekHeld_) {
            av_packet_unref(Packet_.get());
            av_packet_move_ref(Packet_.get(), Peeked_.get());
            PeekHeld_ = false;
        } else {
            result = DemuxEnded_ ? AVERROR_EOF : ReadNumbered(Packet_.get());
        }
        if (result < 0) {  // the end of the stream, or a read error: what was read is all
            Draining_ = true;
            avcodec_send_packet(Codec_.get(), nullptr);
            return 0;
        }
        if (Packet_->size == 0) continue;  // an empty chunk repeats the picture before it
        const int64_t stamp = Packet_->dts != AV_NOPTS_VALUE ? Packet_->dts : Packet_->pts;
        LastSent_ = stamp != AV_NOPTS_VALUE ? FrameNumberOf(stamp) : LastSent_ + 1;
        Unanswered_.insert(LastSent_);
        const int sent = avcodec_send_packet(Codec_.get(), Packet_.get());
        av_packet_unref(Packet_.get());
        return sent;
    }
}

int TAviVideoDecoder::ReadNumbered(AVPacket* packet) {
    const int result = Demuxer_.ReadPacket(packet);
    if (result < 0) {
        DemuxEnded_ = true;
        return result;
    }
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    LastPacket_ = stamp != AV_NOPTS_VALUE ? FrameNumberOf(stamp) : LastPacket_ + 1;
    return 0;
}

// An AVI file stores no presentation times: a chunk's number is its place in decoding order,
// and FFmpeg's guess of a picture's time is the number of the packet that pushed it out. A
// decoder that reorders (B-frames) hands its pictures out in the order they are shown, each
// some packets late and the last ones only when drained, so the k-th picture out is the k-th
// number sent. A decoder that does not reorder hands each picture out for its own packet, and
// the guess is right (and also right past a packet that gave no picture).
int64_t TAviVideoDecoder::NumberOf(const AVFrame& frame) {
    const int64_t stamp = frame.best_effort_timestamp;
    int64_t number = NextNumber_;
    if (Codec_->has_b_frames == 0 && stamp != AV_NOPTS_VALUE) {
        number = FrameNumberOf(stamp);
    } else if (!Unanswered_.empty()) {
        number = *Unanswered_.begin();
    }
    Unanswered_.erase(Unanswered_.begin(), Unanswered_.upper_bound(number));
    return number;
}

void TAviVideoDecoder::Failed(int64_t number) {
    FailedAt_ = number;
    Unanswered_.erase(number);  // no picture comes for it
}

}  // namespace torvane
