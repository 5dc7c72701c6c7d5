// The frame render cache and its queue, with a renderer that records what it is asked and answers as a test
// tells it: pixel sizes, the frame settings handed on, queue order, forgetting, deleted blocks, failed
// re-renders, the blocks' render times and the serials its pictures are held under.
#include "report/rb_render_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rb_frame_placement.h"
#include "report/rb_held_pictures.h"
#include "report/rb_pdf_writer.h"

namespace cinema {
namespace {

TEST(RbRenderCacheTest, PixelSizesAreTwoAndAHalfPerPointBounded) {
    struct Case {
        double w, h;
        Int32 px_w, px_h;
    };
    const Case cases[] = {
        {160.0, 90.0, 400, 225}, {1200.0, 600.0, 2400, 1200}, {4.0, 2.0, 16, 16},       {0.2, 1.0, 16, 16},
        {100.3, 50.1, 251, 125}, {600.0, 2000.0, 720, 2400},  {1.0e300, 1.0, 2400, 16}, {-5.0, 40.0, 16, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RbFramePixelSize(c.w, c.h), std::make_pair(c.px_w, c.px_h)) << c.w << " x " << c.h;
    }
}

class RbRenderCacheQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            RbSceneProjector& p = scene_.projectors.emplace_back();
            p.label = "P" + std::to_string(i + 1);
            p.key = "proj:000000000000000" + std::to_string(i + 1);
            p.resolution_width = 1920;
            p.resolution_height = 1080;
        }
        RbSection& section = report_.sections.emplace_back();
        section.id = 1;
        for (Int32 id : {10, 20}) {
            RbBlock& block = section.blocks.emplace_back();
            block.id = id;
            block.kind = kRbBlockAllViews;
        }
        cache_.SetRendererForTesting(
            [this](BaseDocument*, const RbFrameRequest& request, std::string& message) {
                requests_.push_back(request);
                if (fail_next_ > 0) {
                    --fail_next_;
                    message = "The render failed (code 1).";
                    return static_cast<BaseBitmap*>(nullptr);
                }
                BaseBitmap* bitmap = BaseBitmap::Alloc();
                bitmap->Init(request.width, request.height, 24);
                return bitmap;
            });
        RbSetPdfClockForTesting([this] { return now_; });
    }
    void TearDown() override { RbSetPdfClockForTesting({}); }

    RbBlock& Block(Int32 index) { return report_.sections[0].blocks[static_cast<std::size_t>(index)]; }
    bool Next() { return cache_.RenderNext(nullptr, report_, scene_, message_); }

    RbSceneData scene_;
    RbReport report_;
    RbRenderCache cache_;
    std::vector<RbFrameRequest> requests_;
    std::string message_;
    int fail_next_ = 0;
    RbLocalTime now_{2026, 5, 4, 9, 7, 0};
};

TEST_F(RbRenderCacheQueueTest, AFrameIsRenderedAtItsLaidOutSizeWithTheBlocksSettings) {
    Block(0).pattern_on_all = false;
    Block(0).quality = 1;
    cache_.QueueBlock(Block(0), scene_);
    ASSERT_TRUE(Next());
    ASSERT_EQ(requests_.size(), 1u);
    const RbFrameRequest& r = requests_[0];
    const RbFrameRect rect = RbLayoutFrames(Block(0), scene_).at(0);
    EXPECT_EQ(std::make_pair(r.width, r.height), RbFramePixelSize(rect.w, rect.h));
    EXPECT_EQ(r.source_key, scene_.projectors[0].key);
    EXPECT_EQ(r.budget_s, 0.0);
    EXPECT_EQ(r.engine_override, -1);
    EXPECT_TRUE(r.solo_key.empty());
    EXPECT_TRUE(r.pattern_keys.empty());
    EXPECT_EQ(r.content_keys.size(), 3u);  // every captured projector shows its content
    EXPECT_EQ(cache_.FrameState(10, 0), 2);
    EXPECT_EQ(cache_.FrameState(10, 1), 1);
    EXPECT_EQ(cache_.Find(10, 0)->GetBw(), r.width);

    // Viewport, solo and pattern: the frame's own projector alone, in the pattern list, with the budget.
    Block(1).quality = 0;
    Block(1).solo_on_all = true;
    cache_.QueueBlock(Block(1), scene_);
    cache_.ForgetBlock(10);
    ASSERT_TRUE(Next());
    const RbFrameRequest& solo = requests_.back();
    EXPECT_EQ(solo.budget_s, 120.0);
    EXPECT_EQ(solo.solo_key, scene_.projectors[0].key);
    EXPECT_EQ(solo.pattern_keys, std::vector<std::string>{scene_.projectors[0].key});
    EXPECT_TRUE(solo.content_keys.empty());
}

TEST_F(RbRenderCacheQueueTest, EveryPictureIsHeldUnderItsOwnSerialWhileTheCacheKeepsIt) {
    cache_.QueueBlock(Block(0), scene_);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    const UInt64 first = RbPictureSerial(cache_.Find(10, 0));
    const UInt64 second = RbPictureSerial(cache_.Find(10, 1));
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);

    // A re-render replaces the picture: the new one is held anew, the other frame's stays as it was.
    cache_.QueueBlock(Block(0), scene_);
    ASSERT_TRUE(Next());
    const UInt64 again = RbPictureSerial(cache_.Find(10, 0));
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, first);
    EXPECT_EQ(RbPictureSerial(cache_.Find(10, 1)), second);

    // Pictures given up are released before they are freed (the held list never keeps a freed address).
    const BaseBitmap* kept = cache_.Find(10, 1);
    cache_.ForgetBlock(10);
    EXPECT_EQ(RbPictureSerial(kept), 0u);
}

TEST_F(RbRenderCacheQueueTest, QueueingTwiceMovesTheEntriesToTheEndOnce) {
    cache_.QueueBlock(Block(0), scene_);
    cache_.QueueBlock(Block(1), scene_);
    cache_.QueueBlock(Block(0), scene_);
    EXPECT_EQ(cache_.QueuedCount(10), 3);
    EXPECT_EQ(cache_.QueuedCount(20), 3);
    EXPECT_EQ(cache_.QueueSize(), 6);
    ASSERT_TRUE(Next());
    EXPECT_NE(cache_.Find(20, 0), nullptr);
    EXPECT_EQ(cache_.Find(10, 0), nullptr);
}

TEST_F(RbRenderCacheQueueTest, ForgettingOrDeletingABlockDropsItsEntries) {
    cache_.QueueBlock(Block(0), scene_);
    ASSERT_TRUE(Next());
    cache_.QueueBlock(Block(1), scene_);
    cache_.ForgetBlock(10);
    EXPECT_EQ(cache_.Find(10, 0), nullptr);
    EXPECT_EQ(cache_.QueuedCount(10), 0);
    EXPECT_EQ(cache_.RenderedAt(10), "");
    ASSERT_TRUE(Next());
    EXPECT_EQ(requests_.size(), 2u);
    EXPECT_NE(cache_.Find(20, 0), nullptr);

    // Block 20 deleted, block 10 turned into a table: nothing is rendered and nothing is said.
    report_.sections[0].blocks.erase(report_.sections[0].blocks.begin() + 1);
    cache_.QueueBlock(Block(0), scene_);
    Block(0).kind = kRbBlockTable;
    EXPECT_FALSE(Next());
    EXPECT_EQ(requests_.size(), 2u);
    EXPECT_EQ(message_, "");
    EXPECT_EQ(cache_.QueueSize(), 0);

    // Frames beyond the block's count (a projector gone since queueing) are dropped too.
    Block(0).kind = kRbBlockAllViews;
    cache_.QueueBlock(Block(0), scene_);
    scene_.projectors.resize(1);
    EXPECT_TRUE(Next());
    EXPECT_FALSE(Next());
    EXPECT_EQ(requests_.size(), 3u);
    EXPECT_FALSE(Next());
}

TEST_F(RbRenderCacheQueueTest, AFailedReRenderKeepsThePreviousPicture) {
    cache_.QueueBlock(Block(0), scene_);
    ASSERT_TRUE(Next());
    BaseBitmap* first = cache_.Find(10, 0);
    ASSERT_NE(first, nullptr);
    cache_.QueueBlock(Block(0), scene_);
    EXPECT_EQ(cache_.FrameState(10, 0), 1);  // queued again, still showing the old picture
    EXPECT_EQ(cache_.Find(10, 0), first);
    fail_next_ = 1;
    ASSERT_TRUE(Next());
    EXPECT_EQ(message_, "The render failed (code 1).");
    EXPECT_EQ(cache_.Find(10, 0), first);
    EXPECT_EQ(cache_.FrameState(10, 0), 2);
    EXPECT_EQ(cache_.LastFailure(10, 0), "The render failed (code 1).");
    cache_.QueueBlock(Block(0), scene_);
    ASSERT_TRUE(Next());
    EXPECT_EQ(cache_.LastFailure(10, 0), "");
    cache_.Clear();
    EXPECT_EQ(cache_.Find(10, 0), nullptr);
    EXPECT_EQ(cache_.QueueSize(), 0);
}

TEST_F(RbRenderCacheQueueTest, EachBlockGetsItsRenderTimeAfterItsOwnLastFrame) {
    cache_.QueueBlock(Block(0), scene_);
    cache_.QueueBlock(Block(1), scene_);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    EXPECT_EQ(cache_.RenderedAt(10), "");
    fail_next_ = 1;  // the time is set whether or not the last frame rendered
    ASSERT_TRUE(Next());
    EXPECT_EQ(cache_.RenderedAt(10), "09:07");
    EXPECT_EQ(cache_.RenderedAt(20), "");
    now_.hour = 14;
    now_.minute = 30;
    while (Next()) {
    }
    EXPECT_EQ(cache_.RenderedAt(20), "14:30");
    EXPECT_EQ(cache_.RenderedAt(10), "09:07");
    EXPECT_EQ(requests_.size(), 6u);
}

}  // namespace
}  // namespace cinema
