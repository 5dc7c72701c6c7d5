/*
 * Checks the steps that bring a projector's stored parameters back into agreement after a change:
 * migrating old shifts, clamping, refitting the frame, scaling the test card, resetting after a
 * model pick and releasing the beam from its target. Steps that need a container alone get a bare
 * BaseContainer; the others get an object, whose container Data(op) returns by reference, so input
 * and result share one place. The tests of a beam set free also depend on the generator's own
 * fields (beam frame, axis offset, anchor, hold), which are filled by hand in place of a build.
 */
#include "projector/object/consistency.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/document.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/shader.h"
#include "host_frames.h"
#include "image/test_card_params.h"
#include "math/aim_geometry.h"
#include "optics_test_fixture.h"
#include "projector/object/aim.h"
#include "projector/object/config_dialog.h"
#include "ui/manager/config_dialog.h"
#include "projector/object/drawn_items.h"
#include "projector/optics/optics_update.h"
#include "shader/testpattern_shader.h"

namespace cinema {
namespace {

namespace card = common_ketra::card_id;

// Each component is compared with an absolute tolerance, and a failure does not stop the test, so
// the three are reported together. A failure is located in this helper, which is why the tables of
// cases that call it set a SCOPED_TRACE first.
void ExpectNear(const Vector& a, const Vector& b, Float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class ConsistencyTest : public testing::OpticsObjectTest {
protected:
    // An override replaces the base SetUp, so that one is called by hand, and first. The main
    // thread is set again before each test of this fixture or of one derived from it.
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
    }
};

// The limits double, 0.5 to 1.0 and 2.0 to 4.0, without a cap at 1. 25 is first read as a
// percentage, 0.25, and then gives 0.5; -1 becomes 0. This holds for both kinds of projector; the
// kind decides whether the vertical shift itself is converted.
TEST(LegacyShiftLimits, MigratedOnceFromTheOlderStorage) {
    struct Case {
        const char* name;
        Int32 marker;
        Int32 kind;
        Float shift_v;  // expected after the run
    };
    // The custom vertical shift is scaled by the shape of the picture: 0.4 x 1080 / 1920 = 0.225.
    // The catalogue projector keeps its 0.4.
    const Case cases[] = {
        {"custom, first marker", kLegacyShiftMarker, kCustomProjector, 0.225},
        {"custom, second marker", kLegacyShiftMarkerB, kCustomProjector, 0.225},
        {"catalogue", kLegacyShiftMarker, kCatalogueProjector, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseContainer bc;
        bc.SetInt32(kProjectorKind, c.kind);
        bc.SetInt32(kCustomMatrixWidth, 1920);
        bc.SetInt32(kCustomMatrixHeight, 1080);
        bc.SetFloat(kCustomShiftUp, 0.5);
        bc.SetFloat(kCustomShiftDown, 25.0);
        bc.SetFloat(kCustomShiftLeft, -1.0);
        bc.SetFloat(kCustomShiftRight, 2.0);
        bc.SetFloat(kProjectorShiftV, 0.4);
        bc.SetInt32(c.marker, 1);
        MigrateLegacyShiftLimits(&bc);
        EXPECT_EQ(bc.GetFloat(kCustomShiftUp), 1.0);
        EXPECT_EQ(bc.GetFloat(kCustomShiftDown), 0.5);
        EXPECT_EQ(bc.GetFloat(kCustomShiftLeft), 0.0);
        EXPECT_EQ(bc.GetFloat(kCustomShiftRight), 4.0);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorShiftV), c.shift_v);
        // Removing the markers is what makes the step run once. If one stayed behind, a second run
        // would double the limits again, 1.0 to 2.0. Comparing the whole container shows that
        // nothing else moves either.
        EXPECT_FALSE(bc.Contains(kLegacyShiftMarker));
        EXPECT_FALSE(bc.Contains(kLegacyShiftMarkerB));
        const BaseContainer once = bc;
        MigrateLegacyShiftLimits(&bc);
        EXPECT_EQ(bc, once);
    }
    MigrateLegacyShiftLimits(nullptr);
}

TEST_F(ConsistencyTest, ACustomThrowRangeIsOrderedAndHoldsTheThrowRatio) {
    struct Case {
        Float minimum, maximum, ratio;
        Float want_min, want_max, want_ratio;
    };
    // In the first two rows the maximum of 0 ends as 1.5 and the pair is put in order, 1.5 to 2.0.
    // The ratio is then held in that range, 3.0 to 2.0 and 0 to 1.5; clamping it before the swap
    // would use a reversed range. A negative minimum is raised to 0.01.
    const Case cases[] = {
        {2.0, 0.0, 3.0, 1.5, 2.0, 2.0},
        {2.0, 0.0, 0.0, 1.5, 2.0, 1.5},
        {-1.0, 0.8, 0.5, 0.01, 0.8, 0.5},
        {1.2, 0.9, 1.0, 0.9, 1.2, 1.0},
    };
    for (const Case& c : cases) {
        // A new object for each row, because normalizing writes its results into the same keys it
        // reads.
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        bc.SetFloat(kCustomTrMin, c.minimum);
        bc.SetFloat(kCustomTrMax, c.maximum);
        bc.SetFloat(kProjectorThrowRatio, c.ratio);
        NormalizeProjectorParameters(op, nullptr);
        EXPECT_EQ(bc.GetFloat(kCustomTrMin), c.want_min) << c.minimum;
        EXPECT_EQ(bc.GetFloat(kCustomTrMax), c.want_max) << c.minimum;
        EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), c.want_ratio) << c.minimum;
    }
}

// The diameter is settled first: 0 becomes 10 and 50 is cut to 40, the smaller body side. The
// offset may then use half of the room left, (80 - 16.3) / 2 = 31.85 sideways and (40 - 16.3) / 2
// = 11.85 vertically; a diameter of 40 leaves no vertical room, so 3.3 becomes 0. Arms depend on
// the lens type: L1 of 0 is raised to 0.001 for type 1 and L2 of 10 to 21.4 for type 2, while L2
// of 0.9 stays under types 0 and 1.
TEST_F(ConsistencyTest, ACustomCasingKeepsWhatTheClampLeavesBitForBit) {
    struct Case {
        const char* name;
        Int32 type;
        Float diameter, offset_x, offset_y, l1, l2;
        Float want_diameter, want_x, want_y, want_l1, want_l2;
    };
    // Body 80 x 40 cm. The kept offsets would not survive a trip through metres (3.3 / 100 x 100 is not
    // 3.3).
    const Case cases[] = {
        {"kept", 0, 16.3, 3.3, -3.3, 0.7, 0.9, 16.3, 3.3, -3.3, 0.7, 0.9},
        {"diameter above the body", 0, 50.0, 7.7, 3.3, 0.7, 0.9, 40.0, 7.7, 0.0, 0.7, 0.9},
        {"offset off the face", 0, 16.3, 60.0, -30.0, 0.7, 0.9, 16.3, 31.85, -11.85, 0.7, 0.9},
        {"bent 90, no arm", 1, 16.3, 0.0, 0.0, 0.0, 0.9, 16.3, 0.0, 0.0, 0.001, 0.9},
        {"bent 180, short", 2, 16.3, 0.0, 5.0, 0.7, 10.0, 16.3, 0.0, 5.0, 0.7, 21.4},
        {"no diameter", 0, 0.0, 0.0, 0.0, 0.7, 0.9, 10.0, 0.0, 0.0, 0.7, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        bc.SetFloat(kCustomBodyWidth, 80.0);
        bc.SetFloat(kCustomBodyHeight, 40.0);
        bc.SetInt32(kCustomLensType, c.type);
        bc.SetFloat(kCustomLensDiameter, c.diameter);
        bc.SetFloat(kCustomLensOffsetX, c.offset_x);
        bc.SetFloat(kCustomLensOffsetY, c.offset_y);
        bc.SetFloat(kCustomLensL1, c.l1);
        bc.SetFloat(kCustomLensL2, c.l2);
        NormalizeProjectorParameters(op, nullptr);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomLensDiameter), c.want_diameter);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomLensOffsetX), c.want_x);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomLensOffsetY), c.want_y);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomLensL1), c.want_l1);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomLensL2), c.want_l2);
        // EXPECT_DOUBLE_EQ accepts a few units in the last place, so a value that went to metres
        // and back could slip through it. Where the clamp leaves a field alone, the exact
        // comparison demands the very value that was stored.
        if (c.want_diameter == c.diameter) {
            EXPECT_EQ(bc.GetFloat(kCustomLensDiameter), c.diameter);
        }
        if (c.want_x == c.offset_x) {
            EXPECT_EQ(bc.GetFloat(kCustomLensOffsetX), c.offset_x);
        }
        if (c.want_y == c.offset_y) {
            EXPECT_EQ(bc.GetFloat(kCustomLensOffsetY), c.offset_y);
        }
    }
}

TEST_F(ConsistencyTest, ACustomLensShiftStaysInItsTravel) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1080);
    // A limit of 0.5 gives a travel of 0.5 / 2 = 0.25 sideways; the vertical one is scaled by the
    // shape of the picture as well, 0.25 x 1080 / 1920 = 0.140625.
    for (Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight})
        bc.SetFloat(id, 0.5);
    // Travel 0.25 sideways, 0.140625 up and down: both at their limit is twice the diamond.
    bc.SetFloat(kProjectorShiftH, 0.25);
    bc.SetFloat(kProjectorShiftV, 0.140625);
    NormalizeProjectorParameters(op, nullptr);
    // The shares used of both travels are added, 0.25 / 0.25 + 0.140625 / 0.140625 = 2, and may
    // not exceed 1. Both shifts are divided by that 2, which keeps the direction of the shift
    // instead of cutting one axis.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorShiftH), 0.125);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorShiftV), 0.0703125);
    bc.SetFloat(kProjectorShiftH, -0.1);
    bc.SetFloat(kProjectorShiftV, 0.0);
    NormalizeProjectorParameters(op, nullptr);
    // 0.1 / 0.25 = 0.4 lies inside the diamond, so the value has to come back exact, sign
    // included.
    EXPECT_EQ(bc.GetFloat(kProjectorShiftH), -0.1);
}

// The room for a shift is half of what the circle exceeds the picture by: (1 - 1) / 2 = 0 sideways
// and (0.8 - 0.625) / 2 = 0.0875 vertically. The sign survives, so -0.5 becomes -0.0875. This
// clamp works without the lens lock, which here decides about the throw ratio.
TEST_F(ConsistencyTest, ACatalogueLensHoldsTheLockedRatioAndItsImageCircle) {
    BaseObject* op = MakeCatalogue(1, 10);
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorScreenWidth, 300.0);
    bc.SetFloat(kProjectorThrowRatio, 3.0);
    bc.SetFloat(kProjectorShiftH, 0.3);
    bc.SetFloat(kProjectorShiftV, -0.5);
    // Unlocked: the ratio stays; the picture (1 x 0.625) fits the 1 x 0.8 circle only centred sideways
    // and within 0.0875 up or down.
    NormalizeProjectorParameters(op, nullptr);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 3.0);
    EXPECT_EQ(bc.GetFloat(kProjectorShiftH), 0.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorShiftV), -0.0875);

    bc.SetBool(kProjectorLensLock, true);
    Float lo = 0.0, hi = 0.0;
    // The expected limits come from the lookup itself, at the screen width stored above, and not
    // from fixed numbers. hi has to lie below 3.0, or the clamp that follows would have nothing to
    // do and its check would prove nothing.
    ASSERT_TRUE(ResolveOpticsRangeOnObject(&bc, nullptr, 300.0, lo, hi));
    ASSERT_LT(hi, 3.0);
    // The record comes from the generator's cache here and is null in the next call, where the
    // range has to be found without it.
    NormalizeProjectorParameters(op, Generator(op).GetCachedModelRecord(&bc));
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), hi);
    bc.SetFloat(kProjectorThrowRatio, 0.0);
    NormalizeProjectorParameters(op, nullptr);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), lo);

    // A model the catalogue does not know leaves both alone.
    BaseObject* unknown = MakeCatalogue(99, 10);
    Data(unknown).SetFloat(kProjectorThrowRatio, 3.0);
    Data(unknown).SetFloat(kProjectorShiftH, 0.3);
    Data(unknown).SetBool(kProjectorLensLock, true);
    NormalizeProjectorParameters(unknown, nullptr);
    EXPECT_EQ(Data(unknown).GetFloat(kProjectorThrowRatio), 3.0);
    EXPECT_EQ(Data(unknown).GetFloat(kProjectorShiftH), 0.3);
    NormalizeProjectorParameters(nullptr, nullptr);
}

// A custom projector with the custom frame chosen, a body and its frame.
BaseContainer CustomFrame(const Vector& body, const Vector& frame) {
    // The fitted body is not set, so the frame counts as never fitted. A test that wants a refit
    // has to store kFrameFittedBody itself or call the refit once first.
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCustomProjector);
    bc.SetInt32(kFrameChoice, 1);
    bc.SetFloat(kCustomBodyWidth, body.x);
    bc.SetFloat(kCustomBodyHeight, body.y);
    bc.SetFloat(kCustomBodyDepth, body.z);
    bc.SetFloat(kCustomFrameWidth, frame.x);
    bc.SetFloat(kCustomFrameHeight, frame.y);
    bc.SetFloat(kCustomFrameDepth, frame.z);
    return bc;
}

Vector FrameOf(const BaseContainer& bc) {
    return Vector(bc.GetFloat(kCustomFrameWidth), bc.GetFloat(kCustomFrameHeight),
                  bc.GetFloat(kCustomFrameDepth));
}

TEST(CustomFrame, RefittedToTheBodysChange) {
    // Never fitted: the body is stored, nothing refitted.
    BaseContainer bc = CustomFrame(Vector(80, 40, 110), Vector(96, 48, 132));
    EXPECT_FALSE(RefitCustomFrameToBody(&bc));
    EXPECT_EQ(bc.GetVector(kFrameFittedBody), Vector(80, 40, 110));
    EXPECT_EQ(FrameOf(bc), Vector(96, 48, 132));
    // A change of 0.5e-6 cm is none.
    bc.SetFloat(kCustomBodyWidth, 80.0000005);
    // The change is measured from the body stored at the last fit, and a change too small to count
    // does not move that body. If it did, a body edited in many tiny steps would never be seen to
    // change.
    EXPECT_FALSE(RefitCustomFrameToBody(&bc));
    EXPECT_EQ(bc.GetVector(kFrameFittedBody), Vector(80, 40, 110));
    // Doubled.
    bc.SetFloat(kCustomBodyWidth, 160.0);
    bc.SetFloat(kCustomBodyHeight, 80.0);
    bc.SetFloat(kCustomBodyDepth, 220.0);
    // Each frame side grows by the ratio of its own body side: 96 x 160 / 80 = 192, 48 x 80 / 40 =
    // 96, 132 x 220 / 110 = 264. The new body is stored along with it, or the next call would
    // scale again.
    EXPECT_TRUE(RefitCustomFrameToBody(&bc));
    ExpectNear(FrameOf(bc), Vector(192, 96, 264), 1e-12);
    EXPECT_EQ(bc.GetVector(kFrameFittedBody), Vector(160, 80, 220));

    struct Case {
        const char* name;
        Vector body, frame, want;
    };
    // First row: the missing width counts as 1.2 x 80 = 96 and halves to 48, the height halves
    // from 48 to 24, and the missing depth counts as 1.2 x 110 = 132 and halves to 66. Second: 96
    // x 0.5 / 80 = 0.6 is raised to 1. Third: the body width of 0 counts as 80, so the frame keeps
    // its 96.
    const Case cases[] = {
        {"a frame side of 0 is 1.2 x the old body", Vector(40, 20, 55), Vector(0, 48, 0), Vector(48, 24, 66)},
        {"at least 1 cm", Vector(0.5, 40, 110), Vector(96, 48, 132), Vector(1, 48, 132)},
        {"a body side of 0 counts as the default", Vector(0, 40, 220), Vector(96, 48, 132),
         Vector(96, 48, 264)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseContainer fitted = CustomFrame(c.body, c.frame);
        fitted.SetVector(kFrameFittedBody, Vector(80, 40, 110));
        EXPECT_TRUE(RefitCustomFrameToBody(&fitted));
        ExpectNear(FrameOf(fitted), c.want, 1e-12);
    }

    // Only a custom projector with the custom frame; the older flag counts as that choice.
    BaseContainer other = CustomFrame(Vector(160, 80, 220), Vector(96, 48, 132));
    other.SetVector(kFrameFittedBody, Vector(80, 40, 110));
    other.SetInt32(kFrameChoice, 0);
    // The refusal must leave the fitted body as it was. Had it stored 160 x 80 x 220, the call
    // with the older flag set would see no change and return false.
    EXPECT_FALSE(RefitCustomFrameToBody(&other));
    other.SetBool(kLegacyCustomFrame, true);
    EXPECT_TRUE(RefitCustomFrameToBody(&other));
    other.SetInt32(kProjectorKind, kCatalogueProjector);
    EXPECT_FALSE(RefitCustomFrameToBody(&other));
    EXPECT_FALSE(RefitCustomFrameToBody(nullptr));
}

TEST(CustomFrame, FittedAroundTheBody) {
    BaseContainer bc = CustomFrame(Vector(100, 0, 120), Vector());
    // Each side is 1.2 x the body, with the body height of 0 taken as 40, so 1.2 x 40 = 48. Unlike
    // the refit, this does not start from the old frame.
    FitCustomFrameToBody(&bc, nullptr);
    ExpectNear(FrameOf(bc), Vector(120, 48, 144), 1e-12);
    EXPECT_EQ(bc.GetVector(kFrameFittedBody), Vector(100, 40, 120));
    // A catalogue record's body gives the frame; 9044 keeps the custom body.
    ResolvedProjector record;
    // The record sizes the frame, 1.2 x (50, 20, 60), but the stored fitted body stays the custom
    // one. The refit compares that entry with the custom body fields, so storing the record's body
    // would look like a change at its next call.
    record.from_database = true;
    record.body_size = Vector(50, 20, 60);
    FitCustomFrameToBody(&bc, &record);
    ExpectNear(FrameOf(bc), Vector(60, 24, 72), 1e-12);
    EXPECT_EQ(bc.GetVector(kFrameFittedBody), Vector(100, 40, 120));
    record.from_database = false;
    FitCustomFrameToBody(&bc, &record);
    ExpectNear(FrameOf(bc), Vector(120, 48, 144), 1e-12);
}

TEST_F(ConsistencyTest, TheQuadPixelSwitchScalesTheCardOnlyWithDrive) {
    ResolvedProjector drives;
    drives.from_database = true;
    drives.quad_pixel_drive = true;
    ResolvedProjector plain = drives;
    plain.quad_pixel_drive = false;
    struct Case {
        const char* name;
        const ResolvedProjector* record;
        bool on;
        Float line, arrow;
        Int32 grid, circle;
    };
    // With drive, on doubles and off halves from the same start: the marker of 50 gives 100 or 25,
    // its outline of 3 gives 6 or 1.5. Two results stop at a limit: the line would be 80 and ends
    // at 64, the grid would be 3 and ends at 4. Without drive or without a record nothing changes.
    const Case cases[] = {
        {"no drive, on", &plain, true, 40.0, 3.0, 6, 50}, {"no drive, off", &plain, false, 40.0, 3.0, 6, 50},
        {"no record", nullptr, true, 40.0, 3.0, 6, 50},   {"drive, on", &drives, true, 64.0, 6.0, 12, 100},
        {"drive, off", &drives, false, 20.0, 1.5, 4, 25},
    };
    // The strokes are the slide card's, mirrored on the object.
    std::unique_ptr<BaseDocument, void (*)(BaseDocument*)> document(
        BaseDocument::Alloc(), [](BaseDocument* d) { BaseDocument::Free(d); });
    // Reads through GetParameter and not through the container, because the mirrored ids leave no
    // entry in the object's own data.
    const auto mirrored = [](BaseObject* op, Int32 id) {
        GeData value;
        op->GetParameter(DescID(kTestCardMirror + id), value);
        return value;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject* op = Make();
        document->InsertObject(op, nullptr);
        // Gives the object the slide card that the writes below reach; without a card they would
        // be dropped. The four strokes are set anew for each row, since scaling overwrites them.
        Generator(op).SyncSlide(op, document.get());
        BaseContainer& bc = Data(op);
        bc.SetBool(kProjectorQuadPixel, c.on);
        op->SetParameter(DescID(kTestCardMirror + card::kLineWidth), GeData(40.0));
        op->SetParameter(DescID(kTestCardMirror + card::kGridStep), GeData(Int32(6)));
        op->SetParameter(DescID(kTestCardMirror + card::kMarkerSize), GeData(Int32(50)));
        op->SetParameter(DescID(kTestCardMirror + card::kMarkerOutline), GeData(3.0));
        ScaleTestCardForQuadPixel(op, &bc, c.record);
        EXPECT_EQ(mirrored(op, card::kLineWidth).GetFloat(), c.line);
        EXPECT_EQ(mirrored(op, card::kGridStep).GetInt32(), c.grid);
        EXPECT_EQ(mirrored(op, card::kMarkerSize).GetInt32(), c.circle);
        EXPECT_EQ(mirrored(op, card::kMarkerOutline).GetFloat(), c.arrow);
        // Taken out again, so that the document freed at the end of the test no longer holds an
        // object that came from the fixture.
        op->Remove();
    }
    // A projector without a card reads the card's defaults, and its writes go nowhere.
    BaseObject* op = Make();
    ScaleTestCardForQuadPixel(op, &Data(op), &plain);
    EXPECT_EQ(mirrored(op, card::kLineWidth).GetFloat(), TestPatternDefaults().GetFloat(card::kLineWidth));
    EXPECT_FALSE(Data(op).Contains(kTestCardMirror + card::kLineWidth));
}

TEST_F(ConsistencyTest, AModelPickResetsTheLensFromTheCatalogue) {
    BaseObject* op = MakeCatalogue(1, 0);
    EXPECT_TRUE(ApplyModelPickResetsOnObject(op, true));
    EXPECT_EQ(Data(op).GetInt32(kProjectorLens), 10);
    EXPECT_EQ(Data(op).GetFloat(kProjectorThrowRatio), 1.2);
    BaseObject* custom = Make();
    Data(custom).SetInt32(kHandAccessory, 1055);
    // The false says that no catalogue reset took place, not that the object is untouched: the
    // hand accessory is cleared for a custom projector too.
    EXPECT_FALSE(ApplyModelPickResetsOnObject(custom, true));
    EXPECT_EQ(Data(custom).GetInt32(kHandAccessory), 0);
    EXPECT_FALSE(ApplyModelPickResetsOnObject(nullptr, true));
}

TEST_F(ConsistencyTest, TheConfigurationJobOpensThePanelOnTheSelection) {
    // A panel left by an earlier test would be found below and hide a job that opens none. The
    // call at the end does the same for later tests, after which the pointer must not be used.
    DestroyProjectorConfigDialog();
    EXPECT_TRUE(OpenConfigDialogJob());
    ProjectorConfigDialog* panel = FindProjectorConfigDialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_EQ(panel->CurrentObject(), nullptr);
    DestroyProjectorConfigDialog();
}

TEST_F(ConsistencyTest, TheDrawnItemsCountTheSlidesTestCard) {
    BaseDocument* document = BaseDocument::Alloc();
    BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
    document->InsertObject(op, nullptr);
    BaseMaterial* slide = BaseMaterial::Alloc();
    document->InsertMaterial(slide);
    slide->InsertShader(BaseShader::Alloc(5832));  // another shader first
    BaseShader* first = BaseShader::Alloc(kTestPatternShaderId);
    BaseShader* second = BaseShader::Alloc(kTestPatternShaderId);
    slide->InsertShader(first);
    slide->InsertShader(second);
    // Both cards get a value for each of the eight switches, so the card's defaults play no part.
    // The first has 2 on and the second 8, so the sum tells which card was counted.
    for (Int32 id : {1030, 1102, 1020, 1031, 1033, 1103, 1104, 1105}) {
        first->GetDataInstance()->SetBool(id, id == 1020 || id == 1033);
        second->GetDataInstance()->SetBool(id, true);
    }
    Data(op).SetLink(kProjectorSlideMaterial, slide);
    Int32 count = 0, total = 0;
    CountDrawnOverlayItems(op, count, total);
    // The 2 belongs to the first test card: the second would give 7 + 8 = 15 and both together 17.
    // Of the total of 16, eight are the card's switches, counted once although the slide has two
    // cards.
    EXPECT_EQ(count, 7 + 2);
    EXPECT_EQ(total, 16);
    BaseDocument::Free(document);
}

// A projector under a turned parent, turned itself, with a lens pivot off its origin and the beam frame a
// build recorded (aimed off its Z axis, banked).
class FreeFromTargetTest : public ConsistencyTest {
protected:
    void SetUp() override {
        ConsistencyTest::SetUp();
        parent_ = Make();
        // The parent is turned a quarter about Y: its X axis points along world -Z and its Z axis
        // along world X. A step that mixed up local and global matrices could pass under an
        // unturned parent at the origin, but not here.
        parent_->SetMl(Matrix(Vector(10, 20, 30), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0)));
        op_ = Make();
        op_->InsertUnder(parent_);
        op_->SetRelRot(Vector(0.3, 0.2, 0.0));
        op_->SetRelPos(Vector(100, 200, 300));
        BaseContainer& bc = Data(op_);
        bc.SetFloat(kProjectorScreenWidth, 200.0);
        bc.SetFloat(kProjectorThrowRatio, 1.5);
        // These fields hold what a build would leave behind, so ApplyFreeFromTarget can be called
        // without one. No test expects the anchor (1, 2, 3) back, so a newly computed anchor can
        // be told from the old one.
        ProjectorGenerator& g = Generator(op_);
        g.axis_offset = Vector(0, 0, 40);
        g.anchor = Vector(1, 2, 3);
        g.anchor_valid = true;
        g.beam_frame = HostMatrixFromBeamFrame(
            common_ketra::MakeBeamFrame(ToKetraDir(Vector(0.1, -0.2, 1)), {0, 0, 1}, 0.4));
    }
    void TearDown() override {
        op_->Remove();
        ConsistencyTest::TearDown();
    }
    // The pivot sits at minus the axis offset in object space, at first (0, 0, -40), and the
    // global matrix carries it to the world. Offset and matrix are read at the call, so the same
    // expression serves before and after a move.
    Vector Pivot() const { return op_->GetMg() * -Generator(op_).axis_offset; }
    // The world beam in look-along form (X right, Y up, Z forward).
    Matrix Beam() const {
        // The recorded beam is relative to the object, so the global matrix has to be applied from
        // the left before the axes are converted.
        return LookAlongFromBeamFrame(BeamFrameFromHostMatrix(op_->GetMg() * Generator(op_).beam_frame));
    }
    BaseObject* parent_ = nullptr;
    BaseObject* op_ = nullptr;
};

TEST_F(FreeFromTargetTest, FreedTheBeamKeepsItsWorldFrameAndPivot) {
    // Both are taken before the call, because freeing turns the object and later results of Beam()
    // and Pivot() depend on its new matrix.
    const Matrix beam = Beam();
    const Vector pivot = Pivot();
    BaseTag* tag = op_->MakeTag(kProtectionTagType);
    // The rotation lock must not keep the step from turning the object, and it must still read 1
    // afterwards, or the protection set on the object would be lost.
    tag->GetDataInstance()->SetInt32(kProtectionRotation, 1);
    Data(op_).SetBool(kProjectorFreeFromTarget, true);
    Generator(op_).ApplyFreeFromTarget(op_, true);
    // A free build shines along the object's Z axis with its Y up and no bank.
    const Matrix global = op_->GetMg();
    ExpectNear(global.v1, beam.v1, 1e-9);
    ExpectNear(global.v2, beam.v2, 1e-9);
    ExpectNear(global.v3, beam.v3, 1e-9);
    // The pivot lies 40 away from the object's origin, so turning the object alone would swing it
    // to another place; the position has to be corrected along with the rotation.
    ExpectNear(Pivot(), pivot, 1e-9);
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 1);
    EXPECT_TRUE(Generator(op_).moved_by_build);
    EXPECT_EQ(Generator(op_).last_position, global.off);
    EXPECT_TRUE(Data(op_).Contains(kAxisHoldContainer));

    // Aimed again after a free build: the anchor on the beam at 200 x 1.5, and the aim state and bank of
    // the beam, so that the next build makes the same frame.
    Generator(op_).beam_frame =
        HostMatrixFromBeamFrame(common_ketra::MakeBeamFrame(ToKetraDir(Vector(0, 0, 1)), {0, 0, 1}, 0.0));
    Data(op_).SetBool(kProjectorFreeFromTarget, false);
    const Matrix placed = op_->GetMl();
    Generator(op_).ApplyFreeFromTarget(op_, false);
    // Aiming again changes what is stored and not where the object stands.
    EXPECT_EQ(op_->GetMl(), placed);
    ExpectNear(Generator(op_).anchor, pivot + beam.v3 * 300.0, 1e-9);
    EXPECT_TRUE(Generator(op_).anchor_valid);
    common_ketra::AimState state;
    ReadAimState(state, &Data(op_));
    ASSERT_TRUE(state.valid);
    const common_ketra::Vector3D up = common_ketra::ResolveAimUp(ToKetraDir(beam.v3), state);
    const Matrix rebuilt = LookAlongFromBeamFrame(
        common_ketra::MakeBeamFrame(ToKetraDir(beam.v3), up, Data(op_).GetFloat(kProjectorBank)));
    // The third axis follows from the direction passed in, so the first two are what reveals a
    // wrong up vector or bank.
    ExpectNear(rebuilt.v1, beam.v1, 1e-9);
    ExpectNear(rebuilt.v2, beam.v2, 1e-9);
}

TEST_F(FreeFromTargetTest, AHeldPositionIsReleasedFirst) {
    ProjectorGenerator& g = Generator(op_);
    g.hold_mode = 6;
    g.held = true;
    g.held_position = Vector(-50, 60, 70);
    g.ApplyFreeFromTarget(op_, true);
    EXPECT_FALSE(g.held);
    EXPECT_EQ(g.hold_mode, 0);
    // The held position is in world space: the object ends there although its parent is turned and
    // moved.
    ExpectNear(op_->GetMg().off, Vector(-50, 60, 70), 1e-9);
    // Without a recorded beam the object's own axes are the beam.
    g.beam_frame = Matrix(Vector(), Vector(), Vector(), Vector());
    // Read after the first call, which turned the object. A matrix of zeros has no axis to take a
    // direction from, so the second call must leave the Z axis where the first one put it.
    const Matrix axes = op_->GetMg();
    g.ApplyFreeFromTarget(op_, true);
    ExpectNear(op_->GetMg().v3, axes.v3, 1e-12);
    g.ApplyFreeFromTarget(nullptr, true);
}

}  // namespace
}  // namespace cinema
