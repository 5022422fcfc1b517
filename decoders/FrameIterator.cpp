/*
 * Drives a TDecoderMovie one frame at a time into a single slot whose pixel buffer is the
 * iterator's own array. Open, Next and the destructor release the held frame first, so at most one
 * frame is held at once. Picture and Sound ask the decoder only while a frame is held, and Error_
 * keeps the failure that ended Open or Next.
 */
#include "decoders/FrameIterator.h"

#include "decoders/BitmapPicture.h"

#include <utility>

namespace torvane {

TFrameIterator::TFrameIterator(TDecoderMovie& decoder) : Decoder_(decoder) {
    Slot_.SlotIndex = SlotIndex;
    Slot_.PixelBuffer = Pixels_.data();
}

// Delegates with *decoder before the pointer moves into Owned_; moving the unique_ptr keeps the
// same object, so Decoder_ stays bound to it.
TFrameIterator::TFrameIterator(std::unique_ptr<TDecoderMovie> decoder) : TFrameIterator(*decoder) {
    Owned_ = std::move(decoder);
}

TFrameIterator::~TFrameIterator() {
    Release();
}

TDecodeResult TFrameIterator::Open(const std::string& fileName, int32_t maxBlocks) {
    Release();
    PassEnds_ = false;
    Error_.reset();
    TDecodeResult result = Decoder_.Open(fileName, maxBlocks);
    if (!result) Error_ = result.Error();
    return result;
}

bool TFrameIterator::Next() {
    Release();
    // A prepare that fails with no error while the movie stays open is retried; after MaxAttempts
    // such failures Next returns false and leaves Error_ empty.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        Decoder_.ReadAhead();
        if (Decoder_.PrepareFrame(0)) {
            PassEnds_ = Decoder_.CommitFrame(Slot_);
            Held_ = true;
            return true;
        }
        if (std::optional<TDecodeError> error = Decoder_.TakeError()) {
            Error_ = std::move(error);
            return false;
        }
        if (!Decoder_.IsOpen()) return false;
    }
    return false;
}

void TFrameIterator::Release() {
    if (!Held_) return;
    Decoder_.SoundTaken(Slot_);  // the block it hands over is dropped here
    Decoder_.ReleaseFrame(Slot_);
    Slot_.Flags = 0;
    Held_ = false;
}

TFrameIterator::TPicture TFrameIterator::Picture() const {
    TPicture picture;
    if (Held_) Decoder_.GetFrameBits(picture.Header, picture.Rows, Slot_);
    return picture;
}

bool TFrameIterator::Picture(TTickPicture& picture) const {
    const TPicture bitmap = Picture();
    if (!bitmap.Header) return false;
    const bool avi = (Slot_.Flags.load() & sfAVI) != 0;
    if (!TBitmapPicture::Fill(bitmap.Header, bitmap.Rows, avi, picture)) return false;
    // Frame is set only once Fill succeeded.
    picture.Frame = Slot_.FrameNumber;
    return true;
}

TFrameIterator::TSound TFrameIterator::Sound() const {
    TSound sound;
    if (Held_) Decoder_.GetSound(sound.Format, sound.Block, Slot_);
    return sound;
}

}  // namespace torvane
