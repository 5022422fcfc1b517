#include "media/AviVideoDecoder.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "media/MediaError.h"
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
    created->FileName_ = stream.FileName();
    created->Index_ = stream.Index();
    const int result = created->OpenInput();
    if (result < 0) return result;
    created->Latest_.Frame.reset(av_frame_alloc());
    created->Ahead_.Frame.reset(av_frame_alloc());
    if (!created->Latest_.Frame || !created->Ahead_.Frame) return AVERROR(ENOMEM);
    created->NextNumber_ = stream.Start();
    created->LastPacket_ = int64_t(stream.Start()) - 1;
    source = std::move(created);
    return 0;
}

int TAviVideoDecoder::OpenInput() {
    auto input = std::make_unique<TVideoInput>();
    try {
        input->OpenAviStream(FileName_, Index_);
    } catch (const TMediaError& error) {
        return error.AvError < 0 ? error.AvError : AVERROR_UNKNOWN;
    }
    input->Watch(this);
    Input_ = std::move(input);
    return 0;
}

const uint8_t* TAviVideoDecoder::GetFrame(int32_t n) {
    if (!Latest_.Frame) return nullptr;  // closed
    if (NeedsRewind(n) && Rewind(n) < 0) return nullptr;
    if (!Advance(n) || !Latest_.Held || Latest_.Number > n) return nullptr;
    if (!LatestPacked_) {
        if (!Bitmap_.Pack(*Latest_.Frame)) return nullptr;
        LatestPacked_ = true;
    }
    return Bitmap_.Data();
}

bool TAviVideoDecoder::HasFrameAfter(int32_t n) {
    if (!Latest_.Frame) return false;  // closed
    if ((Ahead_.Held && Ahead_.Number > n) || LastPacket_ > n) return true;
    return Input_ && Input_->ReadAhead();
}

int TAviVideoDecoder::Close() {
    Input_.reset();
    Latest_ = {};
    Ahead_ = {};
    return 0;
}

bool TAviVideoDecoder::NeedsRewind(int64_t n) const {
    return n < Floor_ || (Latest_.Held && n < Latest_.Number) || n <= FailedAt_;
}

// Back to the key frame at or before n; where the file cannot seek there, it is read again from
// its beginning.
int TAviVideoDecoder::Rewind(int64_t n) {
    const int result = Input_ && Input_->Seek(n) ? 0 : OpenInput();
    if (result < 0) Input_.reset();
    Latest_.Held = false;
    Ahead_.Held = false;
    LatestPacked_ = false;
    Ended_ = result < 0;
    FailedAt_ = INT64_MIN;
    Unanswered_.clear();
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
    if (!Input_) return AVERROR_EOF;
    const int result = Input_->Decode();
    if (result == AVERROR_EOF) return result;
    if (result < 0) {
        Failed(LastSent_);
        return result;
    }
    av_frame_unref(Ahead_.Frame.get());
    av_frame_move_ref(Ahead_.Frame.get(), Input_->Frame());
    Ahead_.Number = NumberOf(*Ahead_.Frame);
    Ahead_.Held = true;
    NextNumber_ = Ahead_.Number + 1;
    return 0;
}

void TAviVideoDecoder::Read(const AVPacket& packet) {
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    LastPacket_ = stamp != AV_NOPTS_VALUE ? FrameNumberOf(stamp) : LastPacket_ + 1;
}

void TAviVideoDecoder::Sending(const AVPacket& packet) {
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    LastSent_ = stamp != AV_NOPTS_VALUE ? FrameNumberOf(stamp) : LastSent_ + 1;
    Unanswered_.insert(LastSent_);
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
    if (Input_->Codec().has_b_frames == 0 && stamp != AV_NOPTS_VALUE) {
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
