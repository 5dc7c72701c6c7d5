/*
 * Checks how the parameter description of a projector object follows its data: which rows and
 * groups are hidden, what they are called, what their cycles list and which elements are added at
 * run time. The fixture opens the sample catalogue and builds one projector. A test writes
 * parameters into its container, asks for a new description and looks elements up by id; a
 * description fetched earlier does not change, so each change needs another fetch. The later tests
 * call the adaptation with hand-made facts, empty the description registry for a moment, and count
 * the drawn overlay items behind the "of 16 drawn" label.
 */
#include "projector/object/description.h"

#include <gtest/gtest.h>

#include <string>

#include "database_access.h"
#include "db/projector_database.h"
#include "projector/object/drawn_items.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "projector_test_catalogue.h"
#include "resources/gui_data_types.h"

namespace cinema {
namespace {

using Ids = std::initializer_list<Int32>;

// The description of projector objects, against the sample catalogue.
class ProjectorDescriptionTest : public testing::ProjectorObjectTest {
protected:
    // The catalogue scope is opened before the projector is built, and TearDown runs the steps in
    // reverse, so the object lives entirely inside both the base fixture and the catalogue scope.
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        catalogue_ = std::make_unique<testing::CatalogueCacheScope>(common_ketra::DefaultDatabasePath());
        op_ = NewProjector();
    }
    // The object is freed by hand first; the base class comes last because the object was made
    // after its SetUp.
    void TearDown() override {
        BaseObject::Free(op_);
        catalogue_.reset();
        ProjectorObjectTest::TearDown();
    }

    // Returns the object's own container by reference, not a copy, so a value written here shows
    // in the next Describe().
    BaseContainer& Data() { return *op_->GetDataInstance(); }
    // Goes through the object, so loading the resource and adapting it are tested together. A
    // failed fetch is recorded, yet the possibly empty description is still returned.
    Description Describe() const {
        Description d;
        EXPECT_TRUE(op_->GetDescription(d));
        return d;
    }
    // Writes kind, brand and model and nothing else: lens, lock and throw ratio keep what the test
    // set before. Model 0 stands for no model chosen.
    void MakeCatalogueProjector(Int32 brand, Int32 model) {
        Data().SetInt32(kProjectorKind, kCatalogueProjector);
        Data().SetInt32(kProjectorBrand, brand);
        Data().SetInt32(kProjectorModel, model);
    }
    // An unknown id counts as a failure here and returns false instead of dereferencing null.
    // EXPECT_FALSE(Hidden(...)) therefore cannot pass quietly for an element that does not exist.
    static bool Hidden(const Description& d, Int32 id) {
        const DescParameter* p = d.FindParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p && p->hidden;
    }

    // Held by pointer so that the scope can begin inside SetUp and end before the base TearDown,
    // which a plain member could not do.
    std::unique_ptr<testing::CatalogueCacheScope> catalogue_;
    // Owned by the fixture through the raw pointer: made in SetUp, released with BaseObject::Free
    // in TearDown.
    BaseObject* op_ = nullptr;
};

TEST_F(ProjectorDescriptionTest, AFreshCustomProjectorShowsItsDefaultSections) {
    const Description d = Describe();
    // The default section mask is 7, which holds none of the bits for the body, matrix and lens
    // rows, so their groups are hidden as well.
    for (Int32 id : Ids{kDescCustomBody, kDescCustomMatrix, kDescCustomLens})
        EXPECT_TRUE(Hidden(d, id)) << id;
    // Always kept out of view, and the catalogue choice of a custom projector.
    for (Int32 id :
         Ids{5000, 1001, 1002, 5011, 1008, 1010, 7030, 7033, 5210, 1003, 1007, 1004, 1009, 4007, 1100}) {
        EXPECT_TRUE(Hidden(d, id)) << id;
    }
    EXPECT_FALSE(Hidden(d, 5006));
    EXPECT_FALSE(Hidden(d, 5800));
    EXPECT_FALSE(Hidden(d, kDescCalcArea));
    EXPECT_FALSE(Hidden(d, kDescCalcDetails));  // bit 4 of 7
    EXPECT_TRUE(Hidden(d, kDescInfoArea));      // not for a custom projector
    EXPECT_TRUE(Hidden(d, kDescCustomFrameArea));
    EXPECT_FALSE(Hidden(d, kStackTypedPitch));
    // The new object's stack summary has the one line of a single machine.
    EXPECT_FALSE(Hidden(d, 7020));
    // Summary rows are hidden while their string is empty; the next test fills 7021 and sees it
    // appear.
    for (Int32 id = 7021; id <= 7027; ++id) EXPECT_TRUE(Hidden(d, id)) << id;
    // The label of L1 depends on the lens type: type 0 reads "Protrusion", types 1 and 2 read
    // "L1".
    EXPECT_EQ(d.FindParameter(kCustomLensL1)->name.Utf8(), "Protrusion");
    EXPECT_TRUE(Hidden(d, kCustomLensL2));
    // Drawn by default: seven of the object's switches and the slide, with the card's own.
    Int32 drawn = 0, total = 0;
    // The expected label is built from the same count, not from a fixed number, so the check does
    // not depend on how many card items are on by default.
    CountDrawnOverlayItems(op_, drawn, total);
    EXPECT_EQ(total, 16);
    EXPECT_EQ(d.FindParameter(kDescDrawnCount)->name.Utf8(), std::to_string(drawn) + " of 16 drawn");
    // The button offers the opposite of the present state: with at least one item drawn it hides,
    // with none drawn it reads "Show all".
    EXPECT_EQ(d.FindParameter(kDescToggleDrawn)->name.Utf8(), "Hide all");
    EXPECT_EQ(d.FindParameter(kDescToggleDrawn)->short_name.Utf8(), "Hide all");
    // The lock toggle's pictures and the throw-ratio scale added at run time.
    EXPECT_EQ(d.FindParameter(kProjectorLensLock)->settings.GetInt32(kDescIconOn), 300000219);
    EXPECT_EQ(d.FindParameter(kProjectorLensLock)->settings.GetInt32(kDescIconOff), 300000218);
    const DescParameter* group = d.FindParameter(kDescScaleGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, DescKind::Group);
    EXPECT_EQ(group->parent, kDescScaleArea);
    EXPECT_EQ(group->columns, 1);
    EXPECT_TRUE(group->scale_horizontally);
    EXPECT_FALSE(group->animatable);
    EXPECT_TRUE(group->name.IsEmpty());
    const DescParameter* scale = d.FindParameter(kProjectorTrScale);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->kind, DescKind::Custom);
    EXPECT_EQ(scale->parent, kDescScaleGroup);
    EXPECT_EQ(scale->custom_type, kTrScaleDataTypeId);
    EXPECT_EQ(scale->custom_gui, kTrScaleGuiId);
    EXPECT_FALSE(scale->hidden);
}

TEST_F(ProjectorDescriptionTest, CustomSectionsFollowTheMaskAndTheLensType) {
    // A missing mask is not the same as a mask of 0 or the default 7: without the value every
    // custom section is shown.
    Data().RemoveData(kCustomSections);
    const Description all = Describe();
    for (Int32 id :
         Ids{kDescCustomBody, kDescCustomMatrix, kDescCustomLens, kCustomBodyWidth, kCustomMatrixHeight,
             kCustomLumens, kCustomLensType, kCustomShiftRight, kCustomTrMin, kCustomTrMax}) {
        EXPECT_FALSE(Hidden(all, id)) << id;
    }
    struct Case {
        Int32 lens_type;
        bool l2, l3, rotation, centre_y;
        bool lens_group;
        const char* l1_name;
    };
    // A switch counts only if the lens type uses it. Type 0 with L2, L3 and rotation on still has
    // no lens group, while centre Y alone opens it. Type 1 with only L3 on has none either,
    // because L3 belongs to type 2.
    const Case cases[] = {
        {0, false, false, false, false, false, "Protrusion"},
        {0, false, false, false, true, true, "Protrusion"},
        {0, true, true, true, false, false, "Protrusion"},
        {1, true, false, false, false, true, "L1"},
        {1, false, true, false, false, false, "L1"},
        {2, false, true, false, false, true, "L1"},
        {2, false, false, true, false, true, "L1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lens_type);
        // The mask was removed above and has to be set again. With 7 no lens row is on by mask, so
        // the group's visibility comes from the switches alone.
        Data().SetInt32(kCustomSections, 7);
        Data().SetInt32(kCustomLensType, c.lens_type);
        Data().SetBool(kShowLensL2, c.l2);
        Data().SetBool(kShowLensL3, c.l3);
        Data().SetBool(kShowLensRotation, c.rotation);
        Data().SetBool(kShowCentreY, c.centre_y);
        const Description d = Describe();
        EXPECT_EQ(!Hidden(d, kDescCustomLens), c.lens_group);
        EXPECT_EQ(d.FindParameter(kCustomLensL1)->name.Utf8(), c.l1_name);
        EXPECT_EQ(!Hidden(d, kCustomLensL2), c.lens_type != 0 && c.l2);
        EXPECT_EQ(!Hidden(d, kCustomLensL3), c.lens_type == 2 && c.l3);
        EXPECT_EQ(!Hidden(d, kCustomLensRotation), c.lens_type != 0 && c.rotation);
        EXPECT_EQ(!Hidden(d, kCustomCentreY), c.centre_y);
    }
    // One bit shows its parameter and group.
    Data().SetInt32(kCustomSections, 32 | 2048);
    // Two bits bring up two rows, body height and lens diameter, each with its group, while the
    // neighbouring rows in the same groups stay hidden.
    const Description some = Describe();
    EXPECT_FALSE(Hidden(some, kDescCustomBody));
    EXPECT_FALSE(Hidden(some, kCustomBodyHeight));
    EXPECT_TRUE(Hidden(some, kCustomBodyWidth));
    EXPECT_FALSE(Hidden(some, kDescCustomLens));
    EXPECT_FALSE(Hidden(some, kCustomLensDiameter));
    EXPECT_TRUE(Hidden(some, kCustomLensL1));
    EXPECT_TRUE(Hidden(some, kDescCalcDetails));  // bit 4 off
    // The custom frame shows its sizes and takes the place of the typed pitch.
    Data().SetInt32(kFrameChoice, 1);
    const Description framed = Describe();
    EXPECT_FALSE(Hidden(framed, kDescCustomFrameArea));
    EXPECT_FALSE(Hidden(framed, kCustomFrameHeight));
    EXPECT_TRUE(Hidden(framed, kStackTypedPitch));
    // The frame's default height replaces the typed pitch, but a height of 0.5 does not, so the
    // typed pitch comes back although the custom frame is still chosen.
    Data().SetFloat(kCustomFrameHeight, 0.5);
    EXPECT_FALSE(Hidden(Describe(), kStackTypedPitch));
    Data().SetString(7021, "Stacking off -- one machine.");
    EXPECT_FALSE(Hidden(Describe(), 7021));
}

TEST_F(ProjectorDescriptionTest, ACatalogueProjectorWithoutModelHidesTheCalculation) {
    MakeCatalogueProjector(1, 0);
    const Description d = Describe();
    // Everything that depends on a chosen model goes, including the lens choice and the bank row.
    // The results group checked at the end is the exception and stays visible.
    for (Int32 id : Ids{kDescCalcArea, kDescCalcInputs, kDescCalcDetails, kDescScaleArea, kProjectorLens,
                        1007, kProjectorBank, 4007, kDescInfoArea}) {
        EXPECT_TRUE(Hidden(d, id)) << id;
    }
    // Custom-only elements are hidden for every catalogue projector.
    for (Int32 id : Ids{kDescCustomBody, kCustomBodyWidth, kCustomLensType, 5500, 5501, 5800, 5801, 5006}) {
        EXPECT_TRUE(Hidden(d, id)) << id;
    }
    EXPECT_FALSE(Hidden(d, kDescCalcResults));
}

TEST_F(ProjectorDescriptionTest, CataloguesCyclesOfAModel) {
    // Expected entries are read from the database the object uses, so the test compares the cycles
    // with the catalogue and not with copied labels.
    const auto db = AcquireProjectorDatabase();
    ASSERT_NE(db, nullptr);
    MakeCatalogueProjector(2, 11);
    Data().SetFloat(kProjectorThrowRatio, 1.5);
    const Description d = Describe();
    for (Int32 id : Ids{kDescCalcArea, kDescCalcInputs, kDescScaleArea, kProjectorLens, kProjectorLensCover,
                        kProjectorLensLock, kDescInfoArea}) {
        EXPECT_FALSE(Hidden(d, id)) << id;
    }
    EXPECT_TRUE(Hidden(d, 1009));                 // shown only with the lock on
    EXPECT_TRUE(Hidden(d, kProjectorQuadPixel));  // no quad-pixel drive
    EXPECT_TRUE(Hidden(d, kProjectorFormulaRange));
    const auto& brands = d.FindParameter(kProjectorBrand)->cycle;
    // The sizes are asserted before front() is used, since an empty cycle would make that access
    // undefined.
    ASSERT_EQ(brands.size(), db->Brands().size());
    EXPECT_EQ(brands.front().text.Utf8(), db->Brands().front().Label);
    const auto& models = d.FindParameter(kProjectorModel)->cycle;
    ASSERT_EQ(models.size(), db->ListProjectors(2).size());
    const auto& lenses = d.FindParameter(kProjectorLens)->cycle;
    ASSERT_GE(lenses.size(), 2u);
    EXPECT_EQ(lenses.front(), (DescCycleEntry{0, "(auto)"}));
    // Starts at 1 because entry 0 is the fixed "(auto)" choice with value 0, which is no lens id.
    // The other values must each resolve to a lens record.
    for (std::size_t i = 1; i < lenses.size(); ++i) {
        const common_ketra::LensRecord* lens = db->FindLens(lenses[i].value);
        ASSERT_NE(lens, nullptr);
        EXPECT_EQ(lenses[i].text.Utf8(), lens->Label);
    }
    const auto& frames = d.FindParameter(kFrameChoice)->cycle;
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], (DescCycleEntry{0, "No frame"}));
    EXPECT_EQ(frames[1], (DescCycleEntry{1, "Custom frame"}));
    EXPECT_EQ(d.FindParameter(kHandAccessory)->cycle.front(), (DescCycleEntry{0, "No accessory"}));
    // A locked lens shows the locked row and the formula range instead of the cover count.
    Data().SetBool(kProjectorLensLock, true);
    const Description locked = Describe();
    EXPECT_FALSE(Hidden(locked, 1009));
    EXPECT_FALSE(Hidden(locked, kProjectorFormulaRange));
    EXPECT_TRUE(Hidden(locked, kProjectorLensCover));
    // A quad-pixel model shows its options; the bank row goes with aiming free of the target.
    MakeCatalogueProjector(1, 3);
    Data().SetBool(kProjectorFreeFromTarget, true);
    const Description quad = Describe();
    EXPECT_FALSE(Hidden(quad, kProjectorQuadPixel));
    EXPECT_TRUE(Hidden(quad, kProjectorBank));
}

TEST_F(ProjectorDescriptionTest, TheLensCycleOffersTheLensesCoveringTheThrowRatio) {
    // Model 4's lenses: 0.38, 0.65, 0.8-1.0, 1.2-2.0, 1.7-2.9 and 2.8-5.0 (with their formulas).
    MakeCatalogueProjector(1, 4);
    // Lens 106 is mounted although 1.5 lies outside its range, so the cycle must list it for being
    // mounted, not for covering the ratio.
    Data().SetInt32(kProjectorLens, 106);
    Data().SetFloat(kProjectorScreenWidth, 300.0);
    Data().SetFloat(kProjectorThrowRatio, 1.5);
    // Keeps the cycle's order, so the comparison below checks the order of the entries as well as
    // their presence.
    const auto values = [](const Description& d) {
        std::vector<Int32> ids;
        for (const DescCycleEntry& e : d.FindParameter(kProjectorLens)->cycle) ids.push_back(e.value);
        return ids;
    };
    // The lens that covers 1.5 and the mounted one.
    EXPECT_EQ(values(Describe()), (std::vector<Int32>{0, 104, 106}));
    // Locked, or without a throw ratio: every lens.
    Data().SetBool(kProjectorLensLock, true);
    // Seven entries are "(auto)" plus the six lenses of the model.
    EXPECT_EQ(values(Describe()).size(), 7u);
    // The lock has to go off again; otherwise the last check would pass because of the lock and
    // prove nothing about the zero throw ratio.
    Data().SetBool(kProjectorLensLock, false);
    Data().SetFloat(kProjectorThrowRatio, 0.0);
    EXPECT_EQ(values(Describe()).size(), 7u);
}

TEST_F(ProjectorDescriptionTest, TheAdaptationAsAFunction) {
    Description d;
    // Loads the plain resource, without an object in between, so each change seen below comes from
    // the adaptation.
    ASSERT_TRUE(d.LoadDescription(kProjectorObjectId));
    // A copy: the fixture's projector keeps its own parameters while the test edits this one.
    BaseContainer bc = Data();
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorModel, 11);
    ProjectorDescriptionFacts facts;
    facts.drawn = 0;  // nothing drawn: the button switches everything on
    AdaptProjectorDescription(d, bc, facts);
    EXPECT_EQ(d.FindParameter(kDescToggleDrawn)->name.Utf8(), "Show all");
    EXPECT_EQ(d.FindParameter(kDescDrawnCount)->name.Utf8(), "0 of 16 drawn");
    // Without the catalogue the cycles keep what the resource declares.
    EXPECT_EQ(d.FindParameter(kProjectorLens)->cycle, (std::vector<DescCycleEntry>{{0, "(auto)"}}));
    EXPECT_EQ(d.FindParameter(kFrameChoice)->cycle.size(), 2u);
    // A catalogue record's datasheet pitch takes the place of the typed one.
    ResolvedProjector record;
    record.from_database = true;
    // The facts hold a pointer to the local record. Later edits of the record reach the next call
    // without assigning it again, and the record has to outlive those calls.
    facts.record = &record;
    AdaptProjectorDescription(d, bc, facts);
    // A catalogue record alone is not enough. Until it carries a usable stack height, the typed
    // pitch remains visible.
    EXPECT_FALSE(d.FindParameter(kStackTypedPitch)->hidden);
    record.stack_height = 0.25;
    AdaptProjectorDescription(d, bc, facts);
    EXPECT_TRUE(d.FindParameter(kStackTypedPitch)->hidden);
    // Takes the datasheet pitch out again, so that from here only the frame's height of 0.3 can
    // hide the typed pitch.
    record.stack_height = -1.0;
    record.frame_valid = true;
    record.frame_id = 505;
    record.frame_stack_height = 0.3;
    // Catalogue frames appear in the choice as their id plus 1000: 1505 matches the record's frame
    // 505, and 1506 does not, so that frame's height is ignored.
    bc.SetInt32(kFrameChoice, 1505);
    AdaptProjectorDescription(d, bc, facts);
    EXPECT_TRUE(d.FindParameter(kStackTypedPitch)->hidden);
    bc.SetInt32(kFrameChoice, 1506);
    // The same description is adapted again and goes from hidden back to shown, so the adaptation
    // must clear the flag as well as set it.
    AdaptProjectorDescription(d, bc, facts);
    EXPECT_FALSE(d.FindParameter(kStackTypedPitch)->hidden);
}

TEST_F(ProjectorDescriptionTest, LoadsOnlyARegisteredDescription) {
    DescFlagsDesc flags = DescFlagsDesc::None;
    Description d;
    ASSERT_TRUE(Generator(op_).GetDDescription(op_, &d, flags));
    EXPECT_TRUE(HasFlag(flags, DescFlagsDesc::Loaded));
    // Empties a registry that is shared beyond this test. The checks up to the registration below
    // are EXPECTs, which carry on after a failure, so the entry is put back for later tests.
    ClearRegisteredDescriptions();
    Description none;
    flags = DescFlagsDesc::None;
    EXPECT_FALSE(Generator(op_).GetDDescription(op_, &none, flags));
    EXPECT_FALSE(HasFlag(flags, DescFlagsDesc::Loaded));
    ASSERT_TRUE(RegisterDescription(kProjectorObjectId, "projector"));
}

TEST_F(ProjectorDescriptionTest, DrawnItemsCountTheObjectsSwitchesAndTheCardDefaults) {
    const BaseContainer& card = TestPatternDefaults();
    EXPECT_EQ(&card, &TestPatternDefaults());
    EXPECT_EQ(card.GetId(), -1);
    Int32 card_on = 0;
    // Counts how many of the eight card items are on by default; with the object's eight this
    // makes the sixteen.
    for (Int32 id : Ids{1030, 1102, 1020, 1031, 1033, 1103, 1104, 1105}) card_on += card.GetBool(id) ? 1 : 0;
    // Starting values that the function must overwrite, so a call that writes nothing is noticed.
    Int32 count = -1, total = 0;
    CountDrawnOverlayItems(op_, count, total);
    // The object's eight items are the seven ids switched off below and the slide. With 4006 off,
    // seven remain.
    EXPECT_EQ(count, 7 + card_on);  // 4006 is off in a new projector
    for (Int32 id : Ids{4001, 4002, 4003, 4004, 4005, 4006, 4009}) Data().SetBool(id, false);
    Data().RemoveData(kShowSlide);  // absent counts as on
    CountDrawnOverlayItems(op_, count, total);
    // All seven switches are off, and the single 1 is the slide, whose value was removed.
    EXPECT_EQ(count, 1 + card_on);
    Data().SetBool(kShowSlide, false);
    Data().SetBool(kShowUnselected, true);  // not one of the sixteen
    CountDrawnOverlayItems(op_, count, total);
    EXPECT_EQ(count, card_on);
    // Without an object even the card's items are not counted, but the total is still reported.
    CountDrawnOverlayItems(nullptr, count, total);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 16);
}

}  // namespace
}  // namespace cinema
