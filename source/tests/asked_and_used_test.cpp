#include "projector/record/asked_and_used.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database_access.h"
#include "db/database_cache.h"
#include "db/model_materials.h"
#include "projector/record/held_asks.h"
#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"

namespace cinema::testing {
namespace {

// A clamp's findings pass after pass: the first ask is kept while the clamp goes on moving its own result,
// and forgotten once a value the clamp did not hold takes its place.
TEST(HeldAsks, KeepTheFirstAskWhileTheFigureIsTheOneHeld) {
    BaseContainer bc;
    const auto ratio = [&bc] { return ReadHeldAsk(bc, HeldFigure::ThrowRatio); };
    // A ratio that fits writes nothing.
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 1.5, 1.5, true, 1.2, 2.0);
    EXPECT_FALSE(bc.Contains(kProjectorHeldAsks));

    NoteFigureHold(bc, HeldFigure::ThrowRatio, 3.5, 2.0, true, 1.2, 2.0);
    EXPECT_EQ(ratio(), (HeldAsk{true, 3.5, 2.0, 1.2, 2.0}));
    // A second clamp moves the held value further: the ask stays 3.5.
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 2.0, 2.017, true, 1.21, 2.017);
    EXPECT_EQ(ratio(), (HeldAsk{true, 3.5, 2.017, 1.21, 2.017}));
    // The next pass finds the held value unchanged.
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 2.017, 2.017, true, 1.21, 2.017);
    EXPECT_EQ(ratio().asked, 3.5);
    // The other figures are apart.
    EXPECT_FALSE(ReadHeldAsk(bc, HeldFigure::ShiftV).held);
    NoteFigureHold(bc, HeldFigure::ShiftV, 0.6, 0.274, true);
    EXPECT_EQ(ReadHeldAsk(bc, HeldFigure::ShiftV), (HeldAsk{true, 0.6, 0.274, 0.0, 0.0}));

    // A new ask that fits forgets the ratio's record, and only that.
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 1.8, 1.8, true, 1.21, 2.017);
    EXPECT_FALSE(ratio().held);
    EXPECT_TRUE(ReadHeldAsk(bc, HeldFigure::ShiftV).held);
    // A held ask that is asked anew and held again is the new ask.
    NoteFigureHold(bc, HeldFigure::ShiftV, 0.9, 0.274, true);
    EXPECT_EQ(ReadHeldAsk(bc, HeldFigure::ShiftV).asked, 0.9);
    // A change that is no hold (a ratio derived from a measured distance) forgets it; the empty
    // sub-container goes with it.
    NoteFigureHold(bc, HeldFigure::ShiftV, 0.274, 0.1, false);
    EXPECT_FALSE(ReadHeldAsk(bc, HeldFigure::ShiftV).held);
    EXPECT_FALSE(bc.Contains(kProjectorHeldAsks));

    // A NaN asked is a change, and is said as asked.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    NoteFigureHold(bc, HeldFigure::ShiftH, nan, 0.0, true);
    EXPECT_TRUE(std::isnan(ReadHeldAsk(bc, HeldFigure::ShiftH).asked));
}

// A figure held from the value a new projector starts with (a scene that never sets the throw ratio or the
// shift) was never asked: no record, and a record held before is forgotten.
TEST(HeldAsks, TheStartingValueIsNoAsk) {
    BaseContainer bc;
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 0.8, 1.21, true, 1.21, 2.017);
    NoteFigureHold(bc, HeldFigure::ShiftV, 0.0, 0.05, true);
    EXPECT_FALSE(bc.Contains(kProjectorHeldAsks));
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 3.5, 2.017, true, 1.21, 2.017);
    ASSERT_TRUE(ReadHeldAsk(bc, HeldFigure::ThrowRatio).held);
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 0.8, 1.21, true, 1.21, 2.017);
    EXPECT_FALSE(ReadHeldAsk(bc, HeldFigure::ThrowRatio).held);
    // Near the starting value but not it is an ask.
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 0.81, 1.21, true, 1.21, 2.017);
    EXPECT_EQ(ReadHeldAsk(bc, HeldFigure::ThrowRatio).asked, 0.81);
}

LensAskedAndUsed Lens(Int32 asked, const char* asked_label, Int32 used, const char* used_label,
                      Int32 status) {
    return {asked, asked_label[0] != '\0', asked_label, used, used_label, status};
}

AskedAndUsed Facts(bool custom, const LensAskedAndUsed& lens, const HeldAsk& ratio = {},
                   const HeldAsk& h = {}, const HeldAsk& v = {}, Int32 matrix_h = 0, Int32 matrix_v = 0) {
    return {custom, lens, ratio, h, v, matrix_h, matrix_v};
}

TEST(AskedAndUsed, EachFigureUsedInPlaceOfTheAskedOneIsSaidWithWhy) {
    const HeldAsk ratio{true, 3.5, 2.0166666666666666, 1.2104, 2.0166666666666666};
    const HeldAsk up{true, 0.6, 0.2742, 0.0, 0.0};
    const HeldAsk left{true, -0.25, -0.1, 0.0, 0.0};
    const struct {
        const char* what;
        AskedAndUsed facts;
        ShiftUnit unit;
        std::vector<Adjustment> said;
    } rows[] = {
        {"every ask used",
         Facts(false, Lens(147, "Standard zoom 1.2-2.0", 147, "Standard zoom 1.2-2.0", 1)),
         ShiftUnit::ImageWidths,
         {}},
        {"no lens asked: the default, as the summary's (auto) says",
         Facts(false, Lens(0, "", 147, "Standard", 2)),
         ShiftUnit::ImageWidths,
         {}},
        {"a lens of another model",
         Facts(false, Lens(135, "Short zoom 0.8-1.0", 147, "Standard zoom 1.2-2.0",
                           common_ketra::kLensDefaultInstead)),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::Lens,
           "lens 135 (\"Short zoom 0.8-1.0\") is not a lens of this model: its default "
           "lens \"Standard zoom 1.2-2.0\" is used"}}},
        {"a lens the catalogue does not have",
         Facts(false, Lens(999, "", 147, "Standard zoom 1.2-2.0", common_ketra::kLensDefaultInstead)),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::Lens,
           "lens 999 is not in the catalogue: the model's default lens \"Standard zoom 1.2-2.0\" is used"}}},
        {"no default to stand in",
         Facts(false,
               Lens(135, "Short zoom 0.8-1.0", 135, "Short zoom 0.8-1.0", common_ketra::kLensAskedUnrelated)),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::Lens,
           "lens 135 (\"Short zoom 0.8-1.0\") is not a lens of this model, and the model "
           "has no default lens: no lens range applies"}}},
        {"a ratio held in the lens's range",
         Facts(false, {}, ratio),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::ThrowRatio,
           "throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)"}}},
        {"a custom projector's ratio without a range",
         Facts(true, {}, {true, 0.5, 0.8, 0.0, 0.0}),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::ThrowRatio, "throw ratio 0.500 asked, held at 0.800"}}},
        {"a custom projector's range",
         Facts(true, {}, {true, 3.0, 1.5, 0.8, 1.5}),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::ThrowRatio,
           "throw ratio 3.000 asked, held at 1.500 (the projector's range "
           "0.800-1.500)"}}},
        // 0.6 image widths on a 16:9 matrix: 2 x 0.6 x 16 / 9 = 213.33 % of half the image height.
        {"both shifts, in image widths and in percent",
         Facts(false, {}, {}, left, up, 3840, 2160),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::ShiftH, "lens shift H -0.250 asked, held at -0.100 inside the image circle"},
          {AdjustedFigure::ShiftV, "lens shift V 0.600 asked, held at 0.274 inside the image circle"}}},
        {"both shifts in percent",
         Facts(false, {}, {}, left, up, 3840, 2160),
         ShiftUnit::HalfImagePercent,
         {{AdjustedFigure::ShiftH, "lens shift H -50.0 % asked, held at -20.0 % inside the image circle"},
          {AdjustedFigure::ShiftV, "lens shift V 213.3 % asked, held at 97.5 % inside the image circle"}}},
        {"a custom projector's travel",
         Facts(true, {}, {}, {}, up, 1920, 1080),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::ShiftV,
           "lens shift V 0.600 asked, held at 0.274 inside the lens's shift travel"}}},
        {"everything at once, lens first",
         Facts(false, Lens(999, "", 147, "Standard zoom 1.2-2.0", common_ketra::kLensDefaultInstead), ratio,
               {}, up, 1920, 1200),
         ShiftUnit::ImageWidths,
         {{AdjustedFigure::Lens,
           "lens 999 is not in the catalogue: the model's default lens \"Standard zoom 1.2-2.0\" is used"},
          {AdjustedFigure::ThrowRatio,
           "throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)"},
          {AdjustedFigure::ShiftV, "lens shift V 0.600 asked, held at 0.274 inside the image circle"}}},
    };
    for (const auto& row : rows) EXPECT_EQ(DescribeAdjustments(row.facts, row.unit), row.said) << row.what;
}

TEST(AskedAndUsed, TheContainerGivesTheLensResolvedAndTheAsksStillHeld) {
    const CatalogueCacheScope sample(common_ketra::DefaultDatabasePath());
    const auto database = AcquireProjectorDatabase();
    ASSERT_NE(database, nullptr);
    // Quillon Novarel 13 with a lens of the Varkon models, then a lens no catalogue has.
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorModel, 36);
    bc.SetInt32(kProjectorLens, 135);
    bc.SetInt32(kProjectorMatrixH, 1920);
    bc.SetInt32(kProjectorMatrixV, 1200);
    AskedAndUsed facts = ReadAskedAndUsed(bc, database.get());
    EXPECT_EQ(facts.lens, Lens(135, "Short zoom 0.8-1.0", 147, "Standard zoom 1.2-2.0",
                               common_ketra::kLensDefaultInstead));
    EXPECT_EQ(facts.matrix_h, 1920);
    bc.SetInt32(kProjectorLens, 999);
    EXPECT_EQ(ReadAskedAndUsed(bc, database.get()).lens,
              Lens(999, "", 147, "Standard zoom 1.2-2.0", common_ketra::kLensDefaultInstead));
    // Without a catalogue nothing is said of the lens.
    EXPECT_EQ(ReadAskedAndUsed(bc, nullptr).lens, LensAskedAndUsed());

    // A held ratio is said while 2008 is the value held; a ratio written since is the new ask.
    bc.SetFloat(kProjectorThrowRatio, 2.0);
    NoteFigureHold(bc, HeldFigure::ThrowRatio, 3.5, 2.0, true, 1.2, 2.0);
    EXPECT_TRUE(ReadAskedAndUsed(bc, database.get()).throw_ratio.held);
    bc.SetFloat(kProjectorThrowRatio, 1.7);
    EXPECT_FALSE(ReadAskedAndUsed(bc, database.get()).throw_ratio.held);

    // A custom projector has no catalogue lens.
    bc.SetInt32(kProjectorKind, kCustomProjector);
    facts = ReadAskedAndUsed(bc, database.get());
    EXPECT_TRUE(facts.custom);
    EXPECT_EQ(facts.lens, LensAskedAndUsed());
}

TEST(AskedAndUsed, TheShiftLineSaysWhetherTheShiftWasChecked) {
    EXPECT_EQ(ShiftCheckText(true, true), "fits the image circle");
    EXPECT_EQ(ShiftCheckText(true, false), "does not fit the image circle");
    EXPECT_EQ(ShiftCheckText(false, true), "the lens publishes no image circle: the shift is not checked");
    EXPECT_EQ(ShiftCheckText(false, false), "the lens publishes no image circle: the shift is not checked");
}

}  // namespace
}  // namespace cinema::testing
