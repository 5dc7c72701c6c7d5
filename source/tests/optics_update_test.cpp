/*
 * Checks how a projector object's optics are computed from its container and written back to it. A
 * typical test sets inputs through Data(op), calls UpdateProjectorOptics with an optional cached
 * record and a flag for a target drag, and reads texts, numbers and the custom scale and block
 * data from the same container. The later tests take the steps singly: relations, optics input and
 * request, record lookup, lens windows and throw-ratio range. Injected relations and the lens-loss
 * override are held per thread by scope objects that nest and restore the previous value.
 */
#include "projector/optics/optics_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "optics_test_fixture.h"
#include "preferences.h"
#include "projector/record/catalogue_fill.h"

namespace cinema {
namespace {

using common_ketra::RelationRecord;

class OpticsUpdateTest : public testing::OpticsObjectTest {};

TEST_F(OpticsUpdateTest, ACustomProjectorReadsNoCatalogue) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetFloat(kCustomCentreX, 0.125);
    bc.SetFloat(kCustomCentreY, -0.25);
    bc.SetFloat(kCustomTrMin, 0.7);
    bc.SetFloat(kCustomTrMax, 1.9);
    // The ratio 1.2 lies inside the custom range 0.7 to 1.9, which makes the status Feasible.
    bc.SetFloat(kProjectorThrowRatio, 1.2);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_EQ(Text(op, kProjectorCatalogueRangeText), "N/A (Custom)");
    EXPECT_EQ(Text(op, kProjectorStatusText), "Feasible");
    EXPECT_EQ(bc.GetFloat(kProjectorLensCentreX), 0.125);
    EXPECT_EQ(bc.GetFloat(kProjectorLensCentreY), -0.25);
    EXPECT_EQ(Text(op, kProjectorResolutionText), "1920 x 1080");
    EXPECT_EQ(Text(op, kProjectorRangeText), "0.700 - 1.900");
    const TrScaleData& scale = Scale(op);
    EXPECT_EQ(scale.band_count, 0);
    EXPECT_STREQ(scale.label, "");
    EXPECT_EQ(scale.axis_min, 0.7);  // the custom range is the axis
    EXPECT_EQ(scale.axis_max, 1.9);
    EXPECT_EQ(scale.editable, 1);  // a new projector honours the throw distance
    // The rig's fit is written even for one machine.
    EXPECT_TRUE(bc.Contains(kProjectorRigFits));
    // The block and the results agree.
    const CalcBlockData& block = Block(op);
    // Mode 2, set by default on a new projector, starts from the throw distance. Slots 0, 7 and 8
    // of the block repeat width, throw distance and image height, and must equal the container's
    // entries exactly.
    EXPECT_EQ(block.input_mode, 2);
    EXPECT_EQ(block.values[0], bc.GetFloat(kProjectorScreenWidth));
    EXPECT_EQ(block.values[7], bc.GetFloat(kProjectorThrowDistance));
    EXPECT_EQ(block.values[8], bc.GetFloat(kProjectorImageHeight));
    EXPECT_EQ(bc.GetFloat(kProjectorResultWidth), bc.GetFloat(kProjectorScreenWidth));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorThrowDistance) / bc.GetFloat(kProjectorScreenWidth),
                     bc.GetFloat(kProjectorThrowRatio));
    char width[64];
    // Lengths are held in centimetres, so the text in metres needs the division by 100.
    std::snprintf(width, sizeof width, "%.2f m", bc.GetFloat(kProjectorScreenWidth) / 100.0);
    EXPECT_EQ(Text(op, kProjectorWidthText), width);
    EXPECT_EQ(Text(op, kStackUnitLineFirst), "One machine: the shift on the Optics tab is the whole of it.");
}

TEST_F(OpticsUpdateTest, AnUnknownModelFallsBackOnItsCustomFields) {
    // Neither id is in the catalogue. The update then takes matrix and lumens from the custom
    // fields, marks both texts as a fallback, and names the ids where the range would stand.
    BaseObject* op = MakeCatalogue(999, 3);
    BaseContainer& bc = Data(op);
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1080);
    bc.SetFloat(kCustomLumens, 4321.0);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_EQ(Text(op, kProjectorResolutionText), "1920 x 1080 (DB fallback)");
    EXPECT_EQ(Text(op, kProjectorLumensText), "4321 lumens (DB fallback)");
    EXPECT_EQ(Text(op, kProjectorRangeText), "Projector #999 / Lens #3");
    EXPECT_EQ(Text(op, kProjectorCatalogueRangeText), "-");
    EXPECT_EQ(Scale(op).label[0], '\0');  // the catalogue knows no lens 3

    // A 2 x 2 rig counts four machines.
    bc.SetBool(kStackEnabled, true);
    // Units along and across multiply: 2 x 2 = 4 machines, and 4 x 4321 = 17284 lumens.
    bc.SetInt32(kStackUnits, 2);
    bc.SetInt32(kStackUnitsCross, 2);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_EQ(Text(op, kProjectorLumensText), "17284 lumens (DB fallback)");
}

TEST_F(OpticsUpdateTest, LongLensReferencesAreCut) {
    std::string source = testing::kProjectorTestCatalogue;
    const std::string ref = R"("ref": "L10")";
    const std::string long_ref(80, 'R');
    // Edits the catalogue source before it is loaded. The searched text must be present, since
    // std::string::replace throws when given the position npos.
    source.replace(source.find(ref), ref.size(), "\"ref\": \"" + long_ref + "\"");
    for (const std::string cut : {R"("ref": "L11", )", R"("ref": "L13", )"})
        source.erase(source.find(cut), cut.size());
    const testing::ProjectorTestCatalogue catalogue(source.c_str());
    ASSERT_TRUE(catalogue.loaded());
    UseCatalogue(catalogue.file());
    BaseObject* op = MakeCatalogue(1, 10);
    UpdateProjectorOptics(op, nullptr, false);
    // Of the 80 letters the first 63 remain, the most the scale's label keeps.
    EXPECT_EQ(std::string(Scale(op).label), long_ref.substr(0, 63));
    // Without a reference the model name is the label, then the label.
    for (const auto& [lens, label] : {std::pair{11, "lens-proc"}, std::pair{13, "Stray"}}) {
        BaseObject* other = MakeCatalogue(1, lens);
        UpdateProjectorOptics(other, nullptr, false);
        EXPECT_STREQ(Scale(other).label, label);
    }
}

TEST_F(OpticsUpdateTest, ModelsWithoutIdsAreUnknown) {
    // Ids of 0 mean that no model is chosen. The status becomes Unknown, and no model is looked up
    // by id.
    BaseObject* op = MakeCatalogue(0, 0);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_EQ(Text(op, kProjectorStatusText), "Unknown");
    EXPECT_EQ(Text(op, kProjectorCatalogueRangeText), "-");
}

TEST_F(OpticsUpdateTest, CatalogueProjectorsTakeTheirRecord) {
    BaseObject* op = MakeCatalogue(1, 10);
    BaseContainer& bc = Data(op);
    bc.SetInt32(kProjectorCalcMode, 1);
    // In mode 1 the requested width drives the solution, which is why the screen width below comes
    // out as exactly 300.
    bc.SetFloat(kProjectorWidthRequest, 300.0);
    bc.SetFloat(kProjectorThrowRatio, 1.5);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_EQ(Text(op, kProjectorResolutionText), "1920 x 1200");
    EXPECT_EQ(Text(op, kProjectorLumensText), "4000 lumens");
    EXPECT_EQ(Text(op, kProjectorCatalogueRangeText), Text(op, kProjectorRangeText));
    EXPECT_EQ(Text(op, kProjectorStatusText), "Feasible");
    EXPECT_STREQ(Scale(op).label, "L10");
    EXPECT_EQ(bc.GetFloat(kProjectorLensCentreX), 0.1);
    EXPECT_EQ(bc.GetFloat(kProjectorLensCentreY), -0.05);
    EXPECT_GE(Scale(op).band_count, 2);
    EXPECT_EQ(Scale(op).editable, 0);  // the scale edits only in the throw-distance mode
    EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), 300.0);
    EXPECT_FALSE(bc.GetString(kProjectorLensCover).IsEmpty());

    // A cached record gives the same as the catalogue.
    ResolvedProjector record;
    // Filled from the same catalogue that the cache scope reads, so passing this record in place
    // of a null one must lead to identical results.
    ASSERT_TRUE(FillResolvedProjectorFromDatabase(&bc, record, catalogue_->get()));
    BaseObject* cached = MakeCatalogue(1, 10);
    Data(cached).SetInt32(kProjectorCalcMode, 1);
    Data(cached).SetFloat(kProjectorWidthRequest, 300.0);
    Data(cached).SetFloat(kProjectorThrowRatio, 1.5);
    UpdateProjectorOptics(cached, &record, false);
    for (Int32 id : {kProjectorRangeText, kProjectorLumensText, kProjectorStatusText, kProjectorLensCover})
        EXPECT_EQ(Text(cached, id), Text(op, id)) << id;
    EXPECT_EQ(Data(cached).GetFloat(kProjectorThrowRatio), bc.GetFloat(kProjectorThrowRatio));
    // Zero means equal. The comparison covers the whole scale, including its bands and label.
    EXPECT_EQ(CompareTrScaleData(Scale(cached), Scale(op)), 0);

    // The quad-pixel drive doubles the displayed pixels of a record that has it.
    bc.SetBool(kProjectorQuadPixel, true);
    UpdateProjectorOptics(op, nullptr, false);
    // 1920 x 1200 doubled in each direction gives 3840 x 2400.
    EXPECT_EQ(bc.GetInt32(kProjectorMatrixH), 3840);
    EXPECT_EQ(bc.GetInt32(kProjectorMatrixV), 2400);
}

TEST_F(OpticsUpdateTest, TheModeDecidesWhatStaysAsTyped) {
    struct Case {
        Int32 mode;
        bool keeps_pixel, keeps_lux;
    } cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {4, false, true}};
    // Each mode gets a new object, so no result of an earlier solve can pass for a typed value.
    // Mode 3 keeps the pixel size and mode 4 the illuminance; modes 1 and 2 recompute both.
    for (const Case& c : cases) {
        BaseObject* op = MakeCatalogue(1, 10);
        BaseContainer& bc = Data(op);
        bc.SetInt32(kProjectorCalcMode, c.mode);
        bc.SetFloat(kProjectorPixelSize, 1.234);
        bc.SetFloat(kProjectorIlluminance, 777.0);
        UpdateProjectorOptics(op, nullptr, false);
        EXPECT_EQ(bc.GetFloat(kProjectorPixelSize) == 1.234, c.keeps_pixel) << c.mode;
        EXPECT_EQ(bc.GetFloat(kProjectorIlluminance) == 777.0, c.keeps_lux) << c.mode;
        EXPECT_EQ(Block(op).input_mode, c.mode);
    }
}

TEST_F(OpticsUpdateTest, OtherModesSolveAsScreenWidthWithoutTheRequest) {
    // The stored width is 300 and the request 400, so the resulting width tells which of the two a
    // mode has used.
    const auto solve = [this](Int32 mode) {
        BaseObject* op = MakeCatalogue(1, 10);
        BaseContainer& bc = Data(op);
        bc.SetInt32(kProjectorCalcMode, mode);
        bc.SetFloat(kProjectorScreenWidth, 300.0);
        bc.SetFloat(kProjectorWidthRequest, 400.0);
        bc.SetFloat(kProjectorThrowRatio, 1.5);
        bc.SetFloat(kProjectorPixelSize, 1.234);
        bc.SetFloat(kProjectorIlluminance, 777.0);
        UpdateProjectorOptics(op, nullptr, false);
        return op;
    };
    EXPECT_EQ(Data(solve(1)).GetFloat(kProjectorScreenWidth), 400.0);
    // Modes 0 and 7 are outside the four known ones. They solve from the stored width and ignore
    // the request, yet the block keeps the mode number as it was set.
    for (Int32 mode : {0, 7}) {
        BaseObject* op = solve(mode);
        EXPECT_EQ(Data(op).GetFloat(kProjectorScreenWidth), 300.0) << mode;
        EXPECT_NE(Data(op).GetFloat(kProjectorPixelSize), 1.234);
        EXPECT_NE(Data(op).GetFloat(kProjectorIlluminance), 777.0);
        EXPECT_EQ(Block(op).input_mode, mode);
        // The request is still stored from the width.
        EXPECT_EQ(Data(op).GetFloat(kProjectorWidthRequest), 300.0);
    }
}

TEST_F(OpticsUpdateTest, CoverCountsAndStatus) {
    // A locked lens counts nothing: 1004 keeps its text and the status follows it.
    for (const char* stored : {"0", "", "2"}) {
        BaseObject* op = MakeCatalogue(1, 10);
        BaseContainer& bc = Data(op);
        bc.SetBool(kProjectorLensLock, true);
        bc.SetString(kProjectorLensCover, String(stored));
        UpdateProjectorOptics(op, nullptr, false);
        EXPECT_EQ(Text(op, kProjectorLensCover), stored);
        // With the lens locked, the stored count alone decides the status: 0 means that no lens
        // covers the ratio, and the other stored texts count as feasible.
        EXPECT_EQ(Text(op, kProjectorStatusText), std::string(stored) == "0" ? "Out of range" : "Feasible");
        EXPECT_EQ(MountedLensIndex(&bc), std::string(stored).empty() ? -1 : std::stoi(stored));
    }
    // A dragged target keeps a ratio that no lens covers.
    BaseObject* op = MakeCatalogue(1, 10);
    BaseContainer& bc = Data(op);
    bc.SetInt32(kProjectorCalcMode, 1);
    // Ratio 9.0 is beyond the lenses of this model. Because the last argument marks a target drag,
    // the update reports it as out of range instead of moving it back to a covered ratio.
    bc.SetFloat(kProjectorThrowRatio, 9.0);
    bc.SetFloat(kProjectorWidthRequest, 123.0);
    UpdateProjectorOptics(op, nullptr, true);
    EXPECT_EQ(Text(op, kProjectorStatusText), "Out of range");
    EXPECT_EQ(Text(op, kProjectorLensCover), "0");
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 9.0);
    EXPECT_EQ(bc.GetFloat(kProjectorWidthRequest), 123.0);  // a target drag leaves the request
}

TEST_F(OpticsUpdateTest, MountedLensIndexReadsLikeStrtol) {
    struct Case {
        // Leading blanks are skipped and trailing text is ignored, so " 4x" gives 4, and text
        // without digits gives 0. The last row is beyond 32 bits and ends at the largest Int32
        // rather than wrapping.
        const char* text;
        Int32 value;
    } cases[] = {{"", -1}, {"3", 3}, {" 4x", 4}, {"x", 0}, {"-2", -2}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        BaseContainer bc;
        bc.SetString(kProjectorLensCover, String(c.text));
        EXPECT_EQ(MountedLensIndex(&bc), c.value) << c.text;
    }
    // A null container is accepted and answered with -1.
    EXPECT_EQ(MountedLensIndex(nullptr), -1);
}

TEST_F(OpticsUpdateTest, ATooWideGapDropsToWholeMillimetres) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 1);
    bc.SetInt32(kStackUnitsCross, 2);
    // The machines stand 1 x 2, so the cross gap separates them. At 1000 cm it is wider than the
    // optics can shift together.
    bc.SetFloat(kStackExtraCrossGap, 1000.0);
    UpdateProjectorOptics(op, nullptr, false);
    const Float gap = bc.GetFloat(kStackExtraCrossGap);
    EXPECT_LT(gap, 1000.0);
    EXPECT_GE(gap, 0.0);
    // The gap is in centimetres, so ten times the gap must be a whole number: 12.3 cm is 123 mm.
    // The tolerance absorbs the binary rounding of tenths.
    EXPECT_NEAR(gap * 10.0, std::round(gap * 10.0), 1e-6);
    // Both flags are true together: the rig fits because the gap was reduced, and the limit flag
    // records that reduction.
    EXPECT_TRUE(bc.GetBool(kStackGapLimited));
    EXPECT_TRUE(bc.GetBool(kProjectorRigFits));
    EXPECT_NE(Text(op, kStackSentence).find("Horizontal gap held"), std::string::npos)
        << Text(op, kStackSentence);

    // A gap that fits stays, with shifts that fit; 60019 is written again.
    bc.SetFloat(kStackExtraCrossGap, 2.0);
    bc.SetFloat(kProjectorShiftH, 0.0);
    bc.SetFloat(kProjectorShiftV, 0.01);
    // The entry was written by the first update. It is removed so that finding it again proves the
    // second update writes it too.
    bc.RemoveData(kProjectorRigFits);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_EQ(bc.GetFloat(kProjectorShiftV), 0.01);
    EXPECT_EQ(bc.GetFloat(kStackExtraCrossGap), 2.0);
    EXPECT_TRUE(bc.Contains(kProjectorRigFits));
    // The limit flag is cleared once the gap fits, so it describes the latest update only.
    EXPECT_FALSE(bc.GetBool(kStackGapLimited));
}

TEST_F(OpticsUpdateTest, ARigMultipliesTheLumens) {
    BaseObject* one = MakeCatalogue(1, 10);
    BaseObject* four = MakeCatalogue(1, 10);
    Data(four).SetBool(kStackEnabled, true);
    Data(four).SetInt32(kStackUnits, 2);
    Data(four).SetInt32(kStackUnitsCross, 2);
    for (BaseObject* op : {one, four}) {
        // In mode 2 both projectors start from the same throw distance and ratio and thus light
        // the same image. Four machines of 4000 lumens then give 16000 lumens and four times the
        // illuminance.
        Data(op).SetInt32(kProjectorCalcMode, 2);
        UpdateProjectorOptics(op, nullptr, false);
    }
    EXPECT_EQ(Text(four, kProjectorLumensText), "16000 lumens");
    EXPECT_DOUBLE_EQ(Data(four).GetFloat(kProjectorIlluminance),
                     4.0 * Data(one).GetFloat(kProjectorIlluminance));
}

TEST_F(OpticsUpdateTest, TheSampleCatalogue) {
    // Replaces the test catalogue for this test only; the ids below belong to the sample
    // catalogue.
    UseSampleCatalogue();
    BaseObject* op = MakeCatalogue(1, 155);
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorThrowRatio, 1.8);
    UpdateProjectorOptics(op, nullptr, false);
    EXPECT_STREQ(Scale(op).label, "AL-BZ1");
    EXPECT_EQ(Scale(op).band_count, 1);
    EXPECT_EQ(Scale(op).bands[0].flag, 1);
    EXPECT_EQ(Text(op, kProjectorStatusText), "Feasible");
    EXPECT_EQ(Text(op, kProjectorLensCover), "1");
    EXPECT_EQ(Text(op, kProjectorCatalogueRangeText), Text(op, kProjectorRangeText));
    EXPECT_EQ(bc.GetFloat(kProjectorLensCentreY), -0.022);

    // A model with lens gaps: a dragged ratio in a gap is out of range.
    BaseObject* gaps = MakeCatalogue(4, 103);
    // The target drag holds the ratio at 1.1. It falls between the lenses' ranges, so the count of
    // covering lenses is 0 although the scale still shows all six bands.
    Data(gaps).SetInt32(kProjectorCalcMode, 1);
    Data(gaps).SetFloat(kProjectorThrowRatio, 1.1);
    UpdateProjectorOptics(gaps, nullptr, true);
    EXPECT_EQ(Text(gaps, kProjectorStatusText), "Out of range");
    EXPECT_EQ(Text(gaps, kProjectorLensCover), "0");
    EXPECT_EQ(Scale(gaps).band_count, 6);
}

TEST_F(OpticsUpdateTest, InjectedRelationsStayOnTheirThread) {
    RelationRecord relation;
    relation.IdProjector = 1;
    relation.IdLens = 77;
    relation.CommercialRatioMin = 3.0;
    relation.CommercialRatioMax = 4.0;
    // Two copies make the injected list distinguishable by size alone, as the catalogue has four
    // relations for model 1.
    const std::vector<RelationRecord> injected = {relation, relation};
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
    {
        // The scope hands out the very pointer it was given, so the vector must outlive it.
        const ScopedInjectedOpticsRelations scope(&injected);
        EXPECT_EQ(InjectedOpticsRelations(), &injected);
        EXPECT_EQ(RelationsForOpticsInput(0).size(), 2u);
        // Injected relations are returned whatever model id is asked for; they are not filtered by
        // it.
        EXPECT_EQ(RelationsForOpticsInput(5).size(), 2u);
        BaseContainer bc;
        bc.SetInt32(kProjectorModel, 1);
        std::vector<common_ketra::LensWindow> windows;
        ASSERT_TRUE(CollectObjectLensWindows(&bc, 300.0, 1920, 1080, windows));
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(windows[0].lens_id, 77);

        // Another thread reads the catalogue meanwhile.
        std::size_t other = 0;
        // Runs while the scope is alive. The new thread has no injection, so it gets the
        // catalogue's four rows for model 1.
        std::thread([&] { other = RelationsForOpticsInput(1).size(); }).join();
        EXPECT_EQ(other, 4u);
        {
            // Injecting null switches back to the catalogue inside an outer scope. When the nested
            // scope ends, the outer injection is in force again, not the state before both.
            const ScopedInjectedOpticsRelations nested(nullptr);
            EXPECT_EQ(RelationsForOpticsInput(1).size(), 4u);
        }
        EXPECT_EQ(InjectedOpticsRelations(), &injected);
    }
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
    EXPECT_TRUE(RelationsForOpticsInput(0).empty());
}

// The lens-loss preference dims the image by the relation's loss, read between its wide (3 %) and tele (7 %)
// end at the throw ratio; without the preference the lens loses nothing.
TEST_F(OpticsUpdateTest, TheLensLossPreferenceDimsTheImageByTheRelationsLoss) {
    struct Case {
        Float throw_ratio;
        Float kept;  // the share of the light left
    };
    // The lens covers 1.2 to 2.0. At 1.6, halfway, the loss is 3 + (7 - 3) x 0.5 = 5 %, so 0.95 of
    // the light is left; at the two ends 0.97 and 0.93 remain.
    for (const Case& c : {Case{1.2, 0.97}, Case{1.6, 0.95}, Case{2.0, 0.93}}) {
        Float lux[2] = {0.0, 0.0};
        for (const int loss : {0, 1}) {
            // Lives for one pass of the loop, so each solve sees its own preference value and the
            // next pass starts from the restored one.
            const testing::PreferencesScope prefs({{kPrefLensLoss, Float(loss)}});
            BaseObject* op = MakeCatalogue(1, 10);
            Data(op).SetFloat(kProjectorThrowRatio, c.throw_ratio);
            UpdateProjectorOptics(op, nullptr, false);
            // The update may move a ratio that is not covered, and the expected share would then
            // belong to another ratio.
            ASSERT_NEAR(Data(op).GetFloat(kProjectorThrowRatio), c.throw_ratio, 1e-9);
            lux[loss] = Data(op).GetFloat(kProjectorIlluminance);
        }
        ASSERT_GT(lux[0], 0.0);
        // Both solves differ only in the preference, so dividing them cancels lumens, image size
        // and everything else, leaving the lens's share.
        EXPECT_NEAR(lux[1] / lux[0], c.kept, 1e-9) << c.throw_ratio;
    }
}

TEST_F(OpticsUpdateTest, TheLensLossOverrideStaysOnItsThread) {
    const testing::PreferencesScope stored({{kPrefLensLoss, 1.0}});
    ASSERT_TRUE(ProjectorPreferences::LensLossPreference());
    {
        const ScopedLensLossOverride off(false);
        EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
        // The optics input carries the preference with it. A null container is accepted here, so
        // the override can be checked without an object.
        EXPECT_FALSE(BuildOpticsInput(nullptr, false, nullptr, 1.0).lens_loss_preference);
        bool other = false;
        std::thread([&] { other = ProjectorPreferences::LensLossPreference(); }).join();
        EXPECT_TRUE(other);
        {
            const ScopedLensLossOverride on(true);
            EXPECT_TRUE(ProjectorPreferences::LensLossPreference());
        }
        // The inner scope puts back the outer override, not the stored preference, which is still
        // on.
        EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
    }
    EXPECT_TRUE(ProjectorPreferences::LensLossPreference());
}

TEST_F(OpticsUpdateTest, InputsAndRequests) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorModel, 1);
    bc.SetInt32(kProjectorLens, 12);
    bc.SetInt32(kCustomMatrixWidth, 1);
    bc.SetInt32(kCustomMatrixHeight, 800);
    bc.SetFloat(kCustomLumens, -5.0);
    bc.SetFloat(kCustomTrMin, 0.0);
    bc.SetFloat(kCustomTrMax, 0.3);
    // Without a record the custom fields stay, with the range as stored.
    common_ketra::OpticsInput input = BuildOpticsInput(&bc, false, nullptr, 3.0);
    // The kind alone sets database mode, while data needs a record, and none is passed here. The
    // relations are still listed, so the lenses are known even without a record.
    EXPECT_TRUE(input.db_mode);
    EXPECT_FALSE(input.has_db_data);
    EXPECT_EQ(input.relations.size(), 4u);
    EXPECT_EQ(input.matrix_h, 1);
    EXPECT_EQ(input.matrix_v, 800);
    // Negative lumens are raised to 0, while the matrix and the custom range are passed on as
    // stored.
    EXPECT_EQ(input.lumens, 0.0);
    EXPECT_EQ(input.custom_tr_min, 0.0);
    EXPECT_EQ(input.custom_tr_max, 0.3);
    EXPECT_EQ(input.pixel_scale, 1);
    EXPECT_EQ(input.units_per_metre, 100.0);
    EXPECT_EQ(input.built_lens_id, 0);
    EXPECT_EQ(input.selected_lens_id, 12);

    ResolvedProjector record;
    // With no cached record the lookup goes to the catalogue; further down, a given record is
    // copied as it is.
    ASSERT_TRUE(ResolveObjectDatabaseRecord(&bc, nullptr, record));
    bc.SetBool(kProjectorQuadPixel, true);
    input = BuildOpticsInput(&bc, true, &record, 2.0);
    EXPECT_TRUE(input.has_db_data);
    // The last argument multiplies the record's lumens: 4000 x 2.0 = 8000.
    EXPECT_EQ(input.lumens, 8000.0);
    EXPECT_EQ(input.matrix_h, 1920);
    // The doubling travels as a separate scale; matrix_h stays at the record's 1920. Without a
    // record the scale is 1 even when the quad-pixel flag is set.
    EXPECT_EQ(input.pixel_scale, 2);
    EXPECT_EQ(input.built_lens_id, record.id_lens);
    EXPECT_EQ(ProjectorPixelScaleOnObject(&bc, &record), 2);
    EXPECT_EQ(ProjectorPixelScaleOnObject(&bc, nullptr), 1);
    ResolvedProjector copy;
    EXPECT_TRUE(ResolveObjectDatabaseRecord(&bc, &record, copy));
    EXPECT_EQ(copy, record);
    bc.SetInt32(kProjectorKind, kCustomProjector);
    // A custom projector has no database record, even if one is handed in, and its optics input
    // lists no relations.
    EXPECT_FALSE(ResolveObjectDatabaseRecord(&bc, &record, copy));
    EXPECT_TRUE(BuildOpticsInput(&bc, true, &record, 1.0).relations.empty());

    BaseContainer block;
    block.SetInt32(kProjectorCalcMode, 3);
    block.SetFloat(kProjectorWidthRequest, 250.0);
    block.SetFloat(kProjectorSceneDistance, 900.0);
    block.SetString(kProjectorLensCover, String("2"));
    common_ketra::OpticsRequest request = BuildOpticsRequest(&block, true);
    // Mode 3 on the object becomes 2 in the request. The requested width is passed on only in mode
    // 1, so here sw_request is 0 although 250 is stored.
    EXPECT_EQ(request.mode, 2);
    EXPECT_TRUE(request.target_drag);
    EXPECT_EQ(request.sw_request, 0.0);
    EXPECT_EQ(request.scene_distance, 900.0);
    EXPECT_EQ(request.previous_lens_count, 2);
    block.SetInt32(kProjectorCalcMode, 1);
    block.SetBool(kProjectorFreeFromTarget, true);
    request = BuildOpticsRequest(&block, false);
    EXPECT_EQ(request.sw_request, 250.0);
    // With the projector free from its target and no drag in progress, the stored scene distance
    // of 900 is not passed on.
    EXPECT_EQ(request.scene_distance, 0.0);
}

TEST_F(OpticsUpdateTest, RangesOnObjects) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorModel, 1);
    bc.SetInt32(kProjectorLens, 10);
    bc.SetFloat(kProjectorThrowDistance, 500.0);
    // Set to -1, which no range would contain, so an untouched output can be told from a written
    // one.
    Float lo = -1.0, hi = -1.0;
    // An unlocked lens spans every lens of the model; a locked one its own commercial range.
    EXPECT_TRUE(ResolveOpticsRangeOnObject(&bc, nullptr, 300.0, lo, hi));
    EXPECT_LT(lo, 1.2);
    EXPECT_GE(hi, 2.0);
    bc.SetBool(kProjectorLensLock, true);
    EXPECT_TRUE(ResolveOpticsRangeOnObject(&bc, nullptr, 300.0, lo, hi));
    EXPECT_EQ(lo, 1.2);
    EXPECT_EQ(hi, 2.0);
    Float none_lo = -1.0;
    // A null container fails and must leave the output as it was.
    EXPECT_FALSE(ResolveOpticsRangeOnObject(nullptr, nullptr, 300.0, none_lo, hi));
    EXPECT_EQ(none_lo, -1.0);

    // Starts with three stale entries. Ending with exactly four, one for each relation of the
    // model, proves that the vector is cleared before it is filled.
    std::vector<common_ketra::LensWindow> windows(3);
    EXPECT_TRUE(CollectObjectLensWindows(&bc, 300.0, 1920, 1200, windows));
    EXPECT_EQ(windows.size(), 4u);
    bc.SetInt32(kProjectorModel, 0);
    // Model 0 has no relations: the call fails and still empties the vector, so a caller cannot go
    // on with windows of the previous model.
    EXPECT_FALSE(CollectObjectLensWindows(&bc, 300.0, 1920, 1200, windows));
    EXPECT_TRUE(windows.empty());
}

}  // namespace
}  // namespace cinema
