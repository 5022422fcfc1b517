// The decode-ahead thread: the pictures of its source in the same order with the same values, a
// source's failure handed over after the pictures before it, and a reader stopped early.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "media/FrameAhead.h"
#include "media/MediaError.h"

namespace torvane {
namespace {

// Pictures 0..Count-1, picture i of width i + 1 at tick 10 i for 10 ticks; throws at FailAt.
class TCountingSource : public TFrameSource {
  public:
    TCountingSource(int count, int failAt = -1) : Count_(count), FailAt_(failAt) {
        Frame_.reset(av_frame_alloc());
    }
    bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length) override {
        if (Given_ == FailAt_) throw TMediaError(TMediaError::Refused, "f", "damaged");
        if (Given_ >= Count_) return false;
        av_frame_unref(Frame_.get());
        Frame_->format = AV_PIX_FMT_GRAY8;
        Frame_->width = Given_ + 1;
        Frame_->height = 1;
        if (av_frame_get_buffer(Frame_.get(), 0) < 0) throw std::bad_alloc();
        Frame_->data[0][0] = static_cast<uint8_t>(Given_);
        tick = 10 * Given_;
        length = 10;
        ++Given_;
        frame = Frame_.get();
        return true;
    }
    std::atomic<int> Given_{0};

  private:
    TFramePtr Frame_;
    int Count_, FailAt_;
};

TEST(FrameAhead, GivesTheSourcesPicturesInOrder) {
    TCountingSource source(50);
    TFrameAhead ahead(source);
    const AVFrame* frame = nullptr;
    int64_t tick = 0, length = 0;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(ahead.Next(frame, tick, length));
        EXPECT_EQ(frame->width, i + 1);
        EXPECT_EQ(frame->data[0][0], i);  // its own buffer, not overwritten by later pictures
        EXPECT_EQ(tick, 10 * i);
        EXPECT_EQ(length, 10);
    }
    EXPECT_FALSE(ahead.Next(frame, tick, length));
    EXPECT_FALSE(ahead.Next(frame, tick, length));
}

TEST(FrameAhead, HandsOverTheSourcesFailureAfterThePicturesBefore) {
    TCountingSource source(50, 7);
    TFrameAhead ahead(source);
    const AVFrame* frame = nullptr;
    int64_t tick = 0, length = 0;
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(ahead.Next(frame, tick, length));
    try {
        ahead.Next(frame, tick, length);
        ADD_FAILURE() << "no failure";
    } catch (const TMediaError& error) {
        EXPECT_EQ(error.Code, TMediaError::Refused);
        EXPECT_EQ(error.Reason, "damaged");
    }
}

TEST(FrameAhead, ReadsOnlyAFewAheadAndStopsWhenDropped) {
    TCountingSource source(100000);
    {
        TFrameAhead ahead(source);
        const AVFrame* frame = nullptr;
        int64_t tick = 0, length = 0;
        ASSERT_TRUE(ahead.Next(frame, tick, length));
    }  // joins the reading thread
    // The picture taken, Depth ready and at most one being read when the reader saw the stop.
    EXPECT_LE(source.Given_.load(), 1 + static_cast<int>(TFrameAhead::Depth) + 1);
}

}  // namespace
}  // namespace torvane
