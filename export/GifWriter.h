#pragma once
// Writes an animated GIF of exact colours: each picture keeps its own colours in a local colour
// table (no dithering), and a picture equal to the one before only lengthens that one's delay.
// Delays are in hundredths of a second with the rounding carried: a picture starting at tick t
// starts at round(t x tick / 10 ms), so the total is the exact length rounded once. After the
// first picture only the rectangle that changed is stored. A picture of more than 256 colours
// keeps the colours of the exact area (the panel's) and then the most frequent exactly, up to 256,
// and draws the others with the nearest of them.
//
// Memory: the picture as the file shows it and the changed rectangle of the picture waiting for
// its delay; the colour codes go to the file as they are made. Nothing grows with the length of
// the export.
//
// Threads and ownership: see TExportWriter.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportWriter.h"

namespace torvane {

class TGifWriter : public TExportWriter {
  public:
    struct TArea {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };

    // Opens the file for writing; throws TExportError when it cannot.
    TGifWriter(const std::string& path, int width, int height, int tickMs);
    ~TGifWriter() override;

    void WriteTick(const TPictureView& picture, const float* sound, int samples) override;
    void Finish() override;
    std::string VideoCodec() const override { return "gif"; }
    std::string AudioCodec() const override { return "none"; }

    // The area whose colours are kept exact first when a picture has more than 256 (the panel's
    // place); empty: none.
    void SetExactArea(int left, int top, int width, int height) {
        Exact_ = {left, top, width, height};
    }

    // The picture pixels the writer holds (the shown picture and the waiting rectangle).
    size_t PixelsHeld() const { return Shown_.capacity() + Pending_.capacity(); }

    // Pictures written so far (a picture held over several ticks counts once).
    int Pictures() const { return Pictures_; }

  private:
    struct TFileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    bool SameAsPending(const TPictureView& picture) const;
    void TakePending(const TPictureView& picture);
    void WritePending(int endTick);
    void Put(const void* bytes, size_t count);
    void PutWord(int value);

    std::unique_ptr<std::FILE, TFileCloser> File_;
    TArea Exact_;
    int Width_, Height_, TickMs_;
    // The picture as the file shows it after the last stored one (empty before the first).
    std::vector<uint32_t> Shown_;
    // The picture waiting for its delay: the rectangle where it differs from Shown_ (the whole
    // picture for the first) and that rectangle's pixels, rows top first.
    TArea PendingArea_;
    std::vector<uint32_t> Pending_;
    bool HasPending_ = false;
    int PendingTick_ = 0;  // the tick the pending picture starts at
    int Tick_ = 0;         // ticks handed so far
    int Pictures_ = 0;
    bool Finished_ = false;
};

}  // namespace torvane
