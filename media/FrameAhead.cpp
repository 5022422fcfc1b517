/*
 * Runs the source on TAhead's thread, Depth pictures ahead of the caller. Read clones each picture
 * the source gives and hands the clone over with its tick and length. Next copies out the fields
 * of the picture TAhead gives back, which stays held until the following call.
 */
#include "media/FrameAhead.h"

#include "media/MediaError.h"

namespace torvane {

TFrameAhead::TFrameAhead(TFrameSource& source)
    : Ahead_(Depth, [read = &source](TAhead<TPicture>& ahead) { Read(*read, ahead); }) {}

void TFrameAhead::Read(TFrameSource& source, TAhead<TPicture>& ahead) {
    for (;;) {
        const AVFrame* frame = nullptr;
        TPicture picture;
        // The source's end, or a consumer that wants no more, ends the thread's work; Next then
        // returns false once the pictures handed before are taken.
        if (!source.Next(frame, picture.Tick, picture.Length)) return;
        // A reference to the decoder's buffers, which stay ours until it is dropped.
        picture.Frame.reset(av_frame_clone(frame));
        if (!picture.Frame)
            throw TMediaError(TMediaError::OutOfMemory, "", "out of memory", AVERROR(ENOMEM));
        if (!ahead.Hand(std::move(picture))) return;
    }
}

bool TFrameAhead::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    const TPicture* picture = Ahead_.Next();
    if (!picture) return false;
    frame = picture->Frame.get();
    tick = picture->Tick;
    length = picture->Length;
    return true;
}

}  // namespace torvane
