/*
 * Asks DetectHandle which handle lies under given pixels and checks that a hover differs from a
 * press. Each test builds the layout it needs by hand (a gauge, a shift zone, a cache with body
 * and camera, a target) and then probes points on both sides of a boundary. Without
 * QUALIFIER_MOUSEHIT a call answers with a handle id or -1 and arms no drag; with it, the call
 * records the drag in hold_mode and drag_state. The pad scale is one thing a hover does store.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "projector/object/handles.h"
#include "projector/object/projector_generator.h"
#include "projector/object/shift_pad.h"
#include "projector_handles_fixture.h"

namespace cinema {
namespace {

using testing::ProjectorHandlesTest;

// A horizontal gauge of two bars in the view's lower left corner, its grip at the right end.
void GiveGauge(ProjectorGenerator& g) {
    TrGaugeLayout& gauge = g.tr_gauge;
    gauge.valid = true;
    gauge.horizontal = true;
    gauge.editable = true;
    gauge.panel = {20.0, 500.0, 320.0, 580.0};
    gauge.grip = {311.0, 571.0, 320.0, 580.0};
    gauge.track = {40.0, 520.0, 300.0, 540.0};
    gauge.range_lo = 1.0;
    gauge.range_hi = 4.0;
    gauge.bar_spacing = 2.0;
    // The axis is logarithmic: ratio 1 is at 40, ratio 4 at 300. For 1.5 this gives 40 + 260 x
    // 0.292, about 116.
    gauge.pos = 40.0 + 260.0 * std::log(1.5) / std::log(4.0);
    // The bars meet at ratio 2, which is halfway along the logarithmic axis: 40 + 260 / 2 = 170.
    // They are 4 pixels high with a gap of 2 between them, matching bar_spacing.
    gauge.slots = {{7, 1.0, 2.0, {40.0, 520.0, 170.0, 524.0}, false},
                   {8, 2.0, 4.0, {170.0, 526.0, 300.0, 530.0}, false}};
    // The windows carry the same lens ids and throw ranges as the slots, so both descriptions of
    // the gauge agree.
    gauge.windows.resize(2);
    gauge.windows[0].lens_id = 7;
    gauge.windows[0].tr_min = 1.0;
    gauge.windows[0].tr_max = 2.0;
    gauge.windows[1].lens_id = 8;
    gauge.windows[1].tr_min = 2.0;
    gauge.windows[1].tr_max = 4.0;
}

TEST_F(ProjectorHandlesTest, HoveringTheGaugeAnswersWithoutChangingAnything) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    GiveGauge(g);
    // A copy of the whole container, so that a hover writing any parameter at all is noticed
    // below.
    const BaseContainer before = *op->GetDataInstance();
    const Int32 mode = g.hold_mode;
    // The same point answers differently by qualifier: with Ctrl it moves the gauge, without Ctrl
    // it drags the throw ratio. The grip in the corner lies inside the panel too and has to win
    // over the move.
    EXPECT_EQ(g.DetectHandle(op, view_, 100, 540, QUALIFIER_CTRL), kHandleGaugeMove);
    EXPECT_EQ(g.DetectHandle(op, view_, 315, 575, QUALIFIER_CTRL), kHandleGaugeResize);
    EXPECT_EQ(g.DetectHandle(op, view_, 100, 540, 0), kHandleGaugeThrowRatio);
    EXPECT_EQ(*op->GetDataInstance(), before);
    EXPECT_EQ(g.hold_mode, mode);
    EXPECT_FALSE(g.drag_state.gauge_drag_active);
    // Not editable: no throw-ratio drag, the search goes on (nothing else here).
    g.tr_gauge.editable = false;
    EXPECT_EQ(g.DetectHandle(op, view_, 100, 540, 0), -1);
    // A press arms the gauge drag.
    EXPECT_EQ(g.DetectHandle(op, view_, 315, 575, QUALIFIER_CTRL | QUALIFIER_MOUSEHIT), kHandleGaugeResize);
    EXPECT_TRUE(g.drag_state.gauge_drag_active);
    EXPECT_EQ(g.hold_mode, kHandleGaugeResize);
}

TEST_F(ProjectorHandlesTest, GaugeBarsAndThrowRatiosOnTheAxis) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    GiveGauge(g);
    // The three probes fall on the first bar, on the second bar, and 30 pixels below the lower
    // one, which is too far to count.
    EXPECT_EQ(FindGaugeBarAt(g.tr_gauge, 100.0, 522.0), 0);
    EXPECT_EQ(FindGaugeBarAt(g.tr_gauge, 200.0, 528.0), 1);
    EXPECT_EQ(FindGaugeBarAt(g.tr_gauge, 200.0, 560.0), -1);
    // Both bars cover x = 170 and lie 2 pixels from y = 525: the later one wins.
    EXPECT_EQ(FindGaugeBarAt(g.tr_gauge, 170.0, 525.0), 1);
    // The same point that found bar 0 finds nothing once the layout is marked invalid, although
    // the slots are still filled.
    g.tr_gauge.valid = false;
    EXPECT_EQ(FindGaugeBarAt(g.tr_gauge, 100.0, 522.0), -1);
    g.tr_gauge.valid = true;
    EXPECT_NEAR(GaugeThrowRatioAtPosition(g.tr_gauge, 40.0), 1.0, 1e-12);
    // Position 170 is half of the track, so the ratio is 4 to the power 0.5 = 2, not the linear
    // middle 2.5. Positions beyond the track are held at its end ratios, 1 and 4.
    EXPECT_NEAR(GaugeThrowRatioAtPosition(g.tr_gauge, 170.0), 2.0, 1e-12);
    EXPECT_NEAR(GaugeThrowRatioAtPosition(g.tr_gauge, 900.0), 4.0, 1e-12);
    EXPECT_NEAR(GaugeThrowRatioAtPosition(g.tr_gauge, -50.0), 1.0, 1e-12);
}

TEST_F(ProjectorHandlesTest, ThePadRectangleBoundaryHitsTheLensShiftHandle) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    g.SetShiftZone({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}, 1.0, 0.5625);
    // The strip is switched off so that the pad's rectangle is what gets probed here.
    op->GetDataInstance()->SetBool(kShowPadStrip, false);
    g.drag_state.pad_scale = 1.0;
    const ShiftPadLayout pad = g.LayoutShiftPad(op, view_);
    ASSERT_TRUE(pad.valid);
    const ShiftPadRect r = ShiftPadImageRect(pad, 0.0, 0.0, 0.5625);
    const Int32 left = static_cast<Int32>(r.left), top = static_cast<Int32>(r.top);
    const Int32 right = static_cast<Int32>(r.right), bottom = static_cast<Int32>(r.bottom);
    // Opposite corners of the rectangle count as inside; one pixel further left or down is
    // outside.
    EXPECT_EQ(g.DetectHandle(op, view_, left, top, 0), kHandleLensShift);
    EXPECT_EQ(g.DetectHandle(op, view_, right, bottom, 0), kHandleLensShift);
    EXPECT_NE(g.DetectHandle(op, view_, left - 1, top, 0), kHandleLensShift);
    EXPECT_NE(g.DetectHandle(op, view_, right, bottom + 1, 0), kHandleLensShift);
    // The hover stored the pad scale.
    EXPECT_EQ(g.drag_state.pad_scale, pad.scale);
}

TEST_F(ProjectorHandlesTest, TheOwnCameraOffersTargetAndWidthAtFixedPoints) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    // The body goes far behind the camera, so it cannot be hit in this view.
    BaseObject* camera = GiveCache(op, Vector(0.0, 0.0, -10000.0));
    view_->SetSceneCamera(camera);
    ASSERT_TRUE(IsOwnCameraView(op, view_));
    op->GetDataInstance()->SetBool(kShowShiftPad, false);
    view_->SetFrame(0, 0, 800, 600);
    const Int32 cx = 400, cy = 300;
    // The target's area is a square of 14 pixels to each side of the view's centre: its corner is
    // almost 20 pixels away and still hits, while 15 pixels straight to the right misses.
    EXPECT_EQ(g.DetectHandle(op, view_, cx + 14, cy - 14, 0), kHandleTarget);
    EXPECT_NE(g.DetectHandle(op, view_, cx + 15, cy, 0), kHandleTarget);
    // The width handle's square is centred 110 pixels above the target's and reaches 22 pixels: y
    // = 168 still hits, y = 167 does not.
    EXPECT_EQ(g.DetectHandle(op, view_, cx - 22, cy - 110 + 22, 0), kHandleScreenWidth);
    EXPECT_EQ(g.DetectHandle(op, view_, cx, cy - 110 - 22, 0), kHandleScreenWidth);
    EXPECT_NE(g.DetectHandle(op, view_, cx, cy - 110 - 23, 0), kHandleScreenWidth);
    // Neither the projector nor the axis centre is offered through its own camera.
    g.anchor = Vector(0.0, 0.0, 300.0);
    // A target is set before the scan, as the axis centre handle depends on one; without it, its
    // absence would prove nothing.
    g.anchor_valid = true;
    // Scans the 800 x 600 view on a 6 pixel grid. ASSERT stops at the first wrong hit instead of
    // reporting thousands.
    for (Int32 y = 0; y < 600; y += 6) {
        for (Int32 x = 0; x < 800; x += 6) {
            const Int32 id = g.DetectHandle(op, view_, x, y, 0);
            ASSERT_NE(id, kHandleProjector) << x << " " << y;
            ASSERT_NE(id, kHandleAxisCentre) << x << " " << y;
        }
    }
}

TEST_F(ProjectorHandlesTest, ASecondBankingClickWithin400MsResetsTheBanking) {
    // The two gaps straddle the limit: 399 ms still makes a double click, 400 ms is two separate
    // clicks.
    for (const Int32 gap : {399, 400}) {
        BaseObject* op = Add();
        ProjectorGenerator& g = Generator(op);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetBool(kShowShiftPad, false);
        g.unbanked_beam_frame = Matrix();
        g.anchor = Vector(0.0, 0.0, 300.0);
        g.anchor_valid = true;
        bc.SetFloat(kProjectorBank, 0.3);
        // The layout gives the icon's place on screen, so the test needs no pixel figures of its
        // own; the point is rounded because hits are asked in whole pixels.
        const HandleIconLayout icons = g.LayoutHandleIcons(op, view_, &bc, false);
        ASSERT_TRUE(icons.present[1]);
        const Int32 x = static_cast<Int32>(std::lround(icons.point[1].x));
        const Int32 y = static_cast<Int32>(std::lround(icons.point[1].y));
        // This hover must not count as a click. If it did, the press right after it would be the
        // second one and would capture no drag.
        ASSERT_EQ(g.DetectHandle(op, view_, x, y, 0), kHandleBanking);
        EXPECT_EQ(g.DetectHandle(op, view_, x, y, QUALIFIER_MOUSEHIT), kHandleBanking);
        EXPECT_EQ(g.hold_mode, kHandleBanking);
        // Cleared so that the checks below show whether the second press captured a drag, rather
        // than what the first one left.
        g.hold_mode = 0;
        GeSleep(gap);
        EXPECT_EQ(g.DetectHandle(op, view_, x, y, QUALIFIER_MOUSEHIT), kHandleBanking);
        if (gap < 400) {
            // The reset writes exactly 0 and takes the place of a drag; in the slower case the
            // angle stays and the press starts a normal banking drag.
            EXPECT_EQ(bc.GetFloat(kProjectorBank), 0.0);
            EXPECT_EQ(g.hold_mode, 0);  // no drag captured
            EXPECT_FALSE(g.drag_state.banking_clicked);
        } else {
            EXPECT_EQ(bc.GetFloat(kProjectorBank), 0.3);
            EXPECT_EQ(g.hold_mode, kHandleBanking);
        }
        // Longer than the limit, so the first press of the next pass cannot pair up with the last
        // press of this one.
        GeSleep(1000);
    }
}

TEST_F(ProjectorHandlesTest, OnlyAnObjectNamedBodyIsPickedByItsBox) {
    BaseObject* op = Add();
    ProjectorGenerator& g = Generator(op);
    op->GetDataInstance()->SetBool(kShowShiftPad, false);
    GiveCache(op, Vector(0.0, 0.0, -200.0));
    const Vector centre = view_->WS(Vector(0.0, 0.0, -200.0));
    const Int32 x = static_cast<Int32>(centre.x), y = static_cast<Int32>(centre.y);
    // The first point lies off centre but within the box as seen on screen, the second one outside
    // it. DetectHandle then answers with the projector handle for the first.
    EXPECT_TRUE(g.BodyHitTest(op, view_, x + 30, y - 30));
    EXPECT_FALSE(g.BodyHitTest(op, view_, x + 100, y));
    EXPECT_EQ(g.DetectHandle(op, view_, x + 30, y - 30, 0), kHandleProjector);
    // With Ctrl the body arms a copying drag.
    EXPECT_EQ(g.DetectHandle(op, view_, x + 30, y - 30, QUALIFIER_CTRL | QUALIFIER_MOUSEHIT),
              kHandleProjector);
    EXPECT_TRUE(g.drag_state.copy_on_drag);
    // The body is the cache root's first child. The new name still begins with "Body", so the
    // match has to be on the whole name, not on a prefix.
    op->GetCache()->GetDown()->SetName(String("Body.1"));
    EXPECT_FALSE(g.BodyHitTest(op, view_, x + 30, y - 30));
    EXPECT_EQ(g.DetectHandle(op, view_, x + 30, y - 30, QUALIFIER_CTRL), -1);
}

}  // namespace
}  // namespace cinema
