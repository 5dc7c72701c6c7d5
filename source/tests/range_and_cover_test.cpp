/*
 * Checks the helpers that keep a projector's optical settings consistent: custom throw ranges, the
 * pixel size after a quad-pixel toggle, metres to centimetres, the lens cover count and the throw
 * ratio for picking a lens again. The helpers read a BaseContainer, and those that change
 * something write back into the same container, so a case sets the inputs, makes one call and
 * reads the result. The last two also depend on lens relations, which the fixture holds and a
 * scoped object injects for the length of a test.
 */
#include "projector/optics/range_and_cover.h"

#include <gtest/gtest.h>

#include <vector>

#include "optics_test_fixture.h"
#include "projector/optics/optics_update.h"

namespace cinema {
namespace {

using common_ketra::RelationRecord;

// Both functions keep minimum, maximum and ratio in order but settle a reversed pair differently.
// For 2.0..1.0 with ratio 1.5, typing raises the maximum to 2.0 and so the ratio to 2.0, while
// normalising swaps the ends to 1.0..2.0 and keeps 1.5. The minimum is held at 0.01 or more, and
// normalising replaces a maximum of 0 with 1.5.
TEST(RangeAndCover, CustomRangesAfterTypingAndNormalising) {
    using RangeFunction = void (*)(BaseContainer*);
    const RangeFunction typed = &ClampTypedCustomThrowRange;
    const RangeFunction normalised = &NormalizeCustomThrowRangeOnObject;
    const struct {
        RangeFunction function;
        Float lo, hi, tr;
        Float out_lo, out_hi, out_tr;
    } cases[] = {
        {typed, 0.005, 0.5, 0.3, 0.01, 0.5, 0.3},      {typed, 2.0, 1.0, 1.5, 2.0, 2.0, 2.0},
        {typed, 1.0, 2.0, 0.0, 1.0, 2.0, 1.0},         {typed, 1.0, 2.0, 3.0, 1.0, 2.0, 2.0},
        {normalised, 0.0, 0.0, 1.0, 0.01, 1.5, 1.0},   {normalised, 2.0, 1.0, 1.5, 1.0, 2.0, 1.5},
        {normalised, -1.0, 0.8, 0.0, 0.01, 0.8, 0.01}, {normalised, 1.0, 2.0, 3.0, 1.0, 2.0, 2.0},
        {normalised, 3.0, 0.0, 2.0, 1.5, 3.0, 2.0},  // the default maximum below the minimum: swapped
    };
    for (const auto& c : cases) {
        BaseContainer bc;
        bc.SetFloat(kCustomTrMin, c.lo);
        bc.SetFloat(kCustomTrMax, c.hi);
        bc.SetFloat(kProjectorThrowRatio, c.tr);
        c.function(&bc);
        const bool is_typed = c.function == typed;
        EXPECT_EQ(bc.GetFloat(kCustomTrMin), c.out_lo) << is_typed << " " << c.lo << ".." << c.hi;
        EXPECT_EQ(bc.GetFloat(kCustomTrMax), c.out_hi) << is_typed << " " << c.lo << ".." << c.hi;
        EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), c.out_tr) << is_typed << " " << c.lo << ".." << c.hi;
    }
    // A null container must be accepted quietly; reaching the end of the test is the check.
    ClampTypedCustomThrowRange(nullptr);
    NormalizeCustomThrowRangeOnObject(nullptr);
}

TEST(RangeAndCover, PixelSizeAfterTheQuadPixelSwitch) {
    ResolvedProjector drive;
    drive.from_database = true;
    drive.quad_pixel_drive = true;
    ResolvedProjector no_drive = drive;
    no_drive.quad_pixel_drive = false;
    const struct {
        Int32 mode;
        bool on;
        const ResolvedProjector* record;
        Float out;
    } cases[] = {{3, true, &drive, 0.2},
                 {3, false, &drive, 0.8},
                 {1, true, &drive, 0.4},
                 {3, true, &no_drive, 0.4},
                 {3, true, nullptr, 0.4}};
    for (const auto& c : cases) {
        BaseContainer bc;
        bc.SetInt32(kProjectorCalcMode, c.mode);
        bc.SetBool(kProjectorQuadPixel, c.on);
        bc.SetFloat(kProjectorPixelSize, 0.4);
        ApplyPixelSizeAfterQuadPixelToggle(&bc, c.record);
        EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorPixelSize), c.out) << c.mode << c.on;
    }
}

TEST(RangeAndCover, MetresToCentimetres) {
    // 2.5 m x 100 = 250 cm. A missing key and a number given as text both throw instead of
    // yielding a default.
    EXPECT_EQ(JsonMetresToCm({{"sw_m", 2.5}}, "sw_m"), 250.0);
    EXPECT_THROW(JsonMetresToCm({{"sw", 2.5}}, "sw_m"), nlohmann::json::out_of_range);
    EXPECT_THROW(JsonMetresToCm({{"sw_m", "2.5"}}, "sw_m"), nlohmann::json::type_error);
}

class RangeAndCoverObjectTest : public testing::OpticsObjectTest {
protected:
    // A catalogue projector of model 41 with one lens 7 (window 1.2..2.0 at any distance), the relations
    // injected as an optics case does.
    void SetUp() override {
        OpticsObjectTest::SetUp();
        RelationRecord relation;
        relation.IdProjector = 41;
        relation.IdLens = 7;
        relation.CommercialRatioMin = 1.2;
        relation.CommercialRatioMax = 2.0;
        relations_ = {relation};
        record_.from_database = true;
        record_.id_projector = 41;
        record_.id_lens = 7;
        bc_.SetInt32(kProjectorKind, kCatalogueProjector);
        bc_.SetInt32(kProjectorModel, 41);
        bc_.SetInt32(kProjectorLens, 7);
        bc_.SetInt32(kProjectorCalcMode, 1);
        bc_.SetFloat(kProjectorScreenWidth, 300.0);
        bc_.SetFloat(kProjectorThrowDistance, 450.0);
    }
    // Has to outlive the injection, which is given the address of this vector and not a copy.
    std::vector<RelationRecord> relations_;
    ResolvedProjector record_;
    BaseContainer bc_;
};

TEST_F(RangeAndCoverObjectTest, TheLockedLensCoverCount) {
    const ScopedInjectedOpticsRelations injected(&relations_);
    // The window 1.2..2.0 has a small tolerance at both ends: 2.0001 and 1.19988 still count the
    // lens, 2.001 and 1.19 do not.
    const struct {
        bool locked;
        Float throw_ratio;
        const char* text;
    } cases[] = {{true, 2.0001, "1"},
                 {true, 2.001, "0"},
                 {true, 1.2 * 0.9999, "1"},
                 {true, 1.19, "0"},
                 {false, 1.5, "x"}};
    for (const auto& c : cases) {
        bc_.SetBool(kProjectorLensLock, c.locked);
        bc_.SetFloat(kProjectorThrowRatio, c.throw_ratio);
        // A marker put back on each pass, so that a text the function left alone can be told from
        // a count it wrote.
        bc_.SetString(kProjectorLensCover, String("x"));
        UpdateLensCoverCount(&bc_, &record_);
        EXPECT_EQ(bc_.GetString(kProjectorLensCover).Utf8(), c.text) << c.throw_ratio;
    }
    bc_.SetBool(kProjectorLensLock, true);
    // Without a resolved record the text stays as it was, even with the lens locked.
    UpdateLensCoverCount(&bc_, nullptr);
    EXPECT_EQ(bc_.GetString(kProjectorLensCover).Utf8(), "x");
}

TEST_F(RangeAndCoverObjectTest, TheThrowRatioToPickALensAgain) {
    const ScopedInjectedOpticsRelations injected(&relations_);
    bc_.SetFloat(kProjectorScreenWidth, 300.0);
    bc_.SetFloat(kProjectorSceneDistance, 600.0);
    Float tr = 0.0;
    // Scene distance over screen width: 600 / 300 = 2.0. The stored throw distance of 450 would
    // give 1.5, so the result shows which distance is used.
    ASSERT_TRUE(ThrowRatioToReselectLensOnObject(&bc_, &record_, tr));
    EXPECT_DOUBLE_EQ(tr, 2.0);

    // The four copies each break one condition of the case that worked: aimed at a target, lens
    // not locked, a catalogue projector, and a distance that is not next to nothing.
    BaseContainer free = bc_;
    free.SetBool(kProjectorFreeFromTarget, true);
    BaseContainer locked = bc_;
    locked.SetBool(kProjectorLensLock, true);
    BaseContainer custom = bc_;
    custom.SetInt32(kProjectorKind, kCustomProjector);
    BaseContainer near = bc_;
    near.SetFloat(kProjectorSceneDistance, 0.0005);
    for (const BaseContainer* bc : {&free, &locked, &custom, &near}) {
        // Set again before each call to show that a refusal leaves the output as the caller had
        // it.
        tr = -1.0;
        EXPECT_FALSE(ThrowRatioToReselectLensOnObject(bc, &record_, tr));
        EXPECT_EQ(tr, -1.0);
    }
    EXPECT_FALSE(ThrowRatioToReselectLensOnObject(nullptr, &record_, tr));
}

}  // namespace
}  // namespace cinema
