/*
 * Drives the lux meter tool through the host's own entry points, the cursor query and the mouse
 * input, and checks what it draws and what it adds to the document. The fixture registers the
 * tool, makes it the active action and builds a wall lit by two projectors. Hovering over a
 * surface measures the point and redraws the view, and a left click there adds a sonde object. The
 * tests then read the view's draw log, the object list, the selection and the undo count.
 */
#include "projector/illumination/lux_meter_tool.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "host/input_events.h"
#include "host/tools.h"
#include "illumination_fixture.h"

namespace cinema {
namespace {

class LuxMeterToolTest : public testing::IlluminationTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since doc_ and the scene helpers are used further down. A
        // failed ASSERT in SetUp keeps the test body from running with a null tool_ or view_.
        IlluminationTest::SetUp();
        ASSERT_TRUE(RegisterLuxMeterTool());
        const auto plugin = PluginRegistry::Instance().Find(PluginKind::Tool, kLuxMeterToolId);
        ASSERT_TRUE(plugin);
        // Borrowed from the registry, which owns the tool, so it must not be deleted here.
        tool_ = dynamic_cast<LuxMeterTool*>(plugin->tool.get());
        ASSERT_NE(tool_, nullptr);
        doc_->SetAction(kLuxMeterToolId);
        view_ = FrontView();
        // Two projectors light the wall's centre.
        AddProjector(Vector(0, 0, 300), 3000.0);
        AddProjector(Vector(0, 0, 600), 5000.0, 200.0, 3.0);
        AddQuad(0, 0, 0, 300, 300);
        // The wall's centre in screen coordinates, which is what the cursor and mouse calls take.
        centre_ = view_->WS(Vector(0, 0, 0));
    }
    int Count(DrawCallKind kind) const {
        const auto& log = view_->GetDrawLog();
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [kind](const DrawCall& c) { return c.kind == kind; }));
    }
    std::vector<std::string> HudTexts() const {
        std::vector<std::string> out;
        for (const DrawCall& c : view_->GetDrawLog()) {
            if (c.kind == DrawCallKind::HUDText) out.push_back(c.text.Utf8());
        }
        return out;
    }
    // Walks the top level only and does not enter children. New sondes are inserted at the front,
    // so the first entry is the newest.
    std::vector<BaseObject*> Sondes() const {
        std::vector<BaseObject*> out;
        for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) {
            if (op->GetType() == kSondeObjectId) out.push_back(op);
        }
        return out;
    }

    LuxMeterTool* tool_ = nullptr;
    BaseDraw* view_ = nullptr;
    Vector centre_;
};

TEST_F(LuxMeterToolTest, RegisteredWithItsSettings) {
    EXPECT_EQ(tool_->GetResourceSymbol().Utf8(), "toolluxmeter");
    EXPECT_EQ(tool_->GetToolPluginId(), kLuxMeterToolId);
    EXPECT_EQ(tool_->GetState(doc_), CMD_ENABLED);
    const BaseContainer* settings = GetToolData(doc_, kLuxMeterToolId);
    ASSERT_NE(settings, nullptr);
    for (Int32 id : {kLuxMeterShowLux, kLuxMeterShowDistance, kLuxMeterShowPixelSize}) {
        // Contains is checked as well as the value, because the tool also treats a missing entry
        // as switched on.
        EXPECT_TRUE(settings->Contains(id));
        EXPECT_TRUE(settings->GetBool(id));
    }
}

TEST_F(LuxMeterToolTest, HoveringASurfaceLitTwiceAndMovingOff) {
    const BaseContainer cursor = QueryViewCursor(doc_, view_, centre_.x, centre_.y);
    EXPECT_EQ(cursor.GetInt32(RESULT_CURSOR), MOUSE_CROSS);
    // One cursor query must cause exactly one redraw, limited to the active view and without
    // animation, so that hovering stays cheap.
    ASSERT_EQ(DrawViewsCalls().size(), 1u);
    EXPECT_EQ(DrawViewsCalls()[0], DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION);
    EXPECT_TRUE(tool_->has_point);
    EXPECT_EQ(Count(DrawCallKind::Line), 3) << view_->DumpDrawLog();
    const std::vector<std::string> lines = HudTexts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Total: 3555.6 lux (2 projectors)");
    EXPECT_EQ(lines[1], "2222.2 lux | 6.00 m");  // the pixel counts are 0: no mm/px part
    EXPECT_EQ(lines[2], "1333.3 lux | 3.00 m");

    // Off every surface: one redraw without the cross and the panel, then none.
    QueryViewCursor(doc_, view_, 2.0, 2.0);
    EXPECT_EQ(DrawViewsCalls().size(), 2u);
    EXPECT_FALSE(tool_->has_point);
    EXPECT_EQ(Count(DrawCallKind::Line), 0);
    EXPECT_TRUE(HudTexts().empty());
    QueryViewCursor(doc_, view_, 3.0, 3.0);
    EXPECT_EQ(DrawViewsCalls().size(), 2u);
}

TEST_F(LuxMeterToolTest, SettingsWithoutEntriesShowEverything) {
    GetToolData(doc_, kLuxMeterToolId)->FlushAll();
    QueryViewCursor(doc_, view_, centre_.x, centre_.y);
    EXPECT_EQ(HudTexts().size(), 3u);
    GetToolData(doc_, kLuxMeterToolId)->SetBool(kLuxMeterShowDistance, false);
    // Redrawn without another cursor query, so the changed setting must be picked up while
    // drawing. Three texts remain, the total and one lux line for each projector.
    DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW);
    ASSERT_EQ(HudTexts().size(), 3u);
    EXPECT_EQ(HudTexts()[1], "2222.2 lux");
}

TEST_F(LuxMeterToolTest, ClicksAddOneSelectedSondeUndoneInOneStep) {
    // Taken before the clicks that do nothing, to show that neither a click into empty space nor a
    // right click leaves an undo step behind.
    const Int32 steps = doc_->GetUndoStepCount();
    // The tool answers true although it adds nothing: a miss is handled input, not a failure.
    EXPECT_TRUE(SendViewMouseInput(doc_, view_, MakeMouseEvent(2, 2)));  // empty space
    EXPECT_TRUE(Sondes().empty());
    EXPECT_TRUE(
        SendViewMouseInput(doc_, view_,
                           MakeMouseEvent(static_cast<Int32>(centre_.x), static_cast<Int32>(centre_.y), false,
                                          0, BFM_INPUT_MOUSERIGHT)));
    EXPECT_TRUE(Sondes().empty());
    EXPECT_EQ(doc_->GetUndoStepCount(), steps);

    const Int64 events = EventAddCount();
    EXPECT_TRUE(SendViewMouseInput(
        doc_, view_, MakeMouseEvent(static_cast<Int32>(centre_.x), static_cast<Int32>(centre_.y))));
    const std::vector<BaseObject*> sondes = Sondes();
    ASSERT_EQ(sondes.size(), 1u);
    EXPECT_EQ(doc_->GetFirstObject(), sondes[0]);
    EXPECT_NEAR(sondes[0]->GetMg().off.z, 0.0, 1e-6);
    // The click position is cut to whole pixels, so x and y may be slightly off the centre. The
    // hit still lies in the wall's plane, so z is held to a much tighter limit.
    EXPECT_NEAR(sondes[0]->GetMg().off.x, 0.0, 2.0);
    EXPECT_NEAR(sondes[0]->GetMg().off.y, 0.0, 2.0);
    EXPECT_TRUE(sondes[0]->GetBit(BIT_ACTIVE));
    std::vector<BaseObject*> selected;
    doc_->GetActiveObjects(selected);
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_GT(EventAddCount(), events);
    // Adding and selecting the sonde must share one undo step, or a single undo would take back
    // only part of the click.
    EXPECT_EQ(doc_->GetUndoStepCount(), steps + 1);
    EXPECT_TRUE(doc_->DoUndo());
    EXPECT_TRUE(Sondes().empty());
}

TEST_F(LuxMeterToolTest, AClickOnASondeMeshAddsAnotherOnIt) {
    SendViewMouseInput(doc_, view_,
                       MakeMouseEvent(static_cast<Int32>(centre_.x), static_cast<Int32>(centre_.y)));
    ASSERT_EQ(Sondes().size(), 1u);
    // The sonde's mesh exists only in its cache. Without building it, the second click would find
    // nothing to hit in front of the wall.
    ASSERT_NE(Sondes()[0]->BuildCache(doc_), nullptr);
    SendViewMouseInput(doc_, view_,
                       MakeMouseEvent(static_cast<Int32>(centre_.x), static_cast<Int32>(centre_.y)));
    const std::vector<BaseObject*> sondes = Sondes();
    ASSERT_EQ(sondes.size(), 2u);
    // The second sonde is the first entry, and it takes over the selection from the older one.
    EXPECT_GT(sondes[0]->GetMg().off.z, 1.0);  // on the first one's mesh, in front of the wall
    EXPECT_TRUE(sondes[0]->GetBit(BIT_ACTIVE));
    EXPECT_FALSE(sondes[1]->GetBit(BIT_ACTIVE));
}

TEST_F(LuxMeterToolTest, AFailedSondeAnswersFalse) {
    // The click hits the wall, but the sonde cannot be allocated. That answers false, unlike a
    // click that misses, and the document gets no object.
    FailNextObjectAllocations(1);
    EXPECT_FALSE(SendViewMouseInput(
        doc_, view_, MakeMouseEvent(static_cast<Int32>(centre_.x), static_cast<Int32>(centre_.y))));
    EXPECT_TRUE(Sondes().empty());
}

}  // namespace
}  // namespace cinema
