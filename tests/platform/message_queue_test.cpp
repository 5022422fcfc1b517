/*
 * Checks a bounded message queue. Post refuses once capacity is reached, and each accepted post
 * calls the wake handler. PostAlways goes past the limit while keeping order, and WaitTake times
 * out when nothing is queued. Box deferral holds message boxes until the outermost deferral ends,
 * then shows them in order.
 */
#include <gtest/gtest.h>

#include "platform/BoxDeferral.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

TEST(MessageQueueTest, RefusesOnceCapacityMessagesWaitAndAcceptsAgainAfterATake) {
    TMessageQueue queue;
    int wakes = 0;
    queue.SetWakeHandler([&] { ++wakes; });
    for (int i = 0; i < 35; ++i) EXPECT_TRUE(queue.Post(WM_FRAMETICK, 1, i)) << i;
    // The refused post does not wake, so the count stays at 35.
    EXPECT_FALSE(queue.Post(WM_FRAMEREADY, 1, 99));
    EXPECT_EQ(queue.Pending(), 35u);
    EXPECT_EQ(wakes, 35);

    const auto first = queue.TryTake();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->LParam, 0);
    EXPECT_TRUE(queue.Post(WM_FRAMEREADY, 1, 7));
}

TEST(MessageQueueTest, PostAlwaysIgnoresTheLimitAndKeepsOrder) {
    TMessageQueue queue(2);
    EXPECT_TRUE(queue.Post(WM_FRAMETICK, 0, 1));
    EXPECT_TRUE(queue.Post(WM_FRAMETICK, 0, 2));
    queue.PostAlways(MM_WOM_DONE, 0, 3);
    // PostAlways left 3 messages against a limit of 2, so Post still refuses.
    EXPECT_FALSE(queue.Post(WM_FRAMETICK, 0, 4));
    std::vector<intptr_t> order;
    while (auto message = queue.TryTake()) order.push_back(message->LParam);
    EXPECT_EQ(order, (std::vector<intptr_t>{1, 2, 3}));
}

TEST(MessageQueueTest, WaitTakeTimesOutOnAnEmptyQueue) {
    TMessageQueue queue;
    EXPECT_FALSE(queue.WaitTake(std::chrono::milliseconds(1)));
    queue.Post(WM_FRAMEREADY, 1, 5);
    const auto message = queue.WaitTake(std::chrono::milliseconds(1));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Message, WM_FRAMEREADY);
}

TEST(MessageBoxTest, DeferralKeepsBoxesUntilItEndsAndNestsIntoTheOutermost) {
    test::TRecordingMessageBox boxes;
    {
        TBoxDeferral outer;
        {
            TBoxDeferral inner;
            // While a deferral is active, ShowBox returns IDOK at once and shows nothing.
            EXPECT_EQ(ShowBox("first", "#1", MB_ICONERROR), IDOK);
        }
        // The inner deferral has ended, but the outer one still holds both boxes.
        ShowBox("second", "#2", MB_ICONEXCLAMATION);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "first");
    EXPECT_EQ(shown[1].Caption, "#2");
    EXPECT_EQ(shown[1].Type, MB_ICONEXCLAMATION);
    ShowBox("direct", "x", MB_OK);
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

}  // namespace
}  // namespace torvane
