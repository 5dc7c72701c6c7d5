/*
 * Checks the custom projector object from registration to scene file: its defaults, what a second
 * Init or a clone keeps, and how the hold state is written and read. State lives in two places,
 * the object's container and its ProjectorGenerator, so both are compared. SetHoldState gives the
 * generator the same hold values for the clone, file and venue tests. MakeVenue builds a document
 * that is written to text, read back and written again, and the last test loads the venue printed
 * in the README.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "halyx_build_paths.h"
#include "host/hyper_file.h"
#include "host/icons.h"
#include "host/material.h"
#include "host/scene_file.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "resources/gui_data_types.h"

namespace cinema {
namespace {

using testing::ProjectorObjectTest;

// The six hold values in the order the scene file keeps them.
void SetHoldState(ProjectorGenerator& g) {
    g.hold_mode = 6;
    g.anchor = Vector(120.25, -3.5, 1e-9);
    g.anchor_valid = true;
    // -0.1, 0.2 and 1/3 have no exact binary form, so a file that rounded them to a few digits
    // would fail the equality checks, which allow no tolerance.
    g.held_position = Vector(-0.1, 0.2, 1.0 / 3.0);
    g.held = true;
    g.axis_offset = Vector(0.0, 20.0, -55.125);
}

TEST_F(ProjectorObjectTest, RegisteredAsTheCustomProjector) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Object, kProjectorObjectId);
    ASSERT_TRUE(plugin.has_value());
    EXPECT_EQ(plugin->name.Utf8(), "Custom Projector");
    EXPECT_EQ(plugin->flags, 0x8004);
    EXPECT_EQ(plugin->description.Utf8(), "projector");
    EXPECT_TRUE(plugin->has_icon);
    EXPECT_EQ(plugin->version, 1);
    EXPECT_NE(GetRegisteredIcon(kProjectorObjectId), nullptr);
    EXPECT_TRUE(RegisteredDescription(kProjectorObjectId).has_value());
    // The start-up stops when the object cannot register.
    PluginRegistry::Instance().Clear();
    // SetUp has already registered the object, so the registry is emptied and then told to refuse
    // the next registration; the function must pass that failure on.
    PluginRegistry::Instance().FailNthRegistration(1);
    EXPECT_FALSE(RegisterProjectorGenerator());
}

TEST_F(ProjectorObjectTest, ANewObjectIsACustomProjectorWithItsDefaults) {
    BaseObject* op = NewProjector();
    const BaseContainer& bc = *op->GetDataInstance();
    EXPECT_EQ(bc.GetInt32(kProjectorKind), 1);
    EXPECT_EQ(bc.GetInt32(kProjectorCalcMode), 2);
    EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), 500.0);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowDistance), 500.0);
    EXPECT_EQ(bc.GetFloat(kProjectorWidthRequest), 500.0);
    // Exactly, not 80.00000000000001 and 110.00000000000001.
    EXPECT_EQ(bc.GetFloat(kCustomBodyWidth), 80.0);
    EXPECT_EQ(bc.GetFloat(kCustomBodyHeight), 40.0);
    EXPECT_EQ(bc.GetFloat(kCustomBodyDepth), 110.0);
    EXPECT_EQ(bc.GetFloat(kCustomLensDiameter), 16.0);
    EXPECT_EQ(bc.GetFloat(kCustomFrameWidth), 36.0);
    EXPECT_EQ(bc.GetFloat(kCustomFrameTube), 3.0);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 0.8);
    EXPECT_EQ(bc.GetInt32(kCustomMatrixWidth), 1920);
    EXPECT_EQ(bc.GetInt32(kStackUnits), 2);
    EXPECT_EQ(bc.GetInt32(kProjectorPlacementMode), 1);
    EXPECT_EQ(bc.GetString(kProjectorLensCover).Utf8(), "0");
    EXPECT_EQ(bc.GetString(1108).Utf8(), "-");
    EXPECT_EQ(bc.GetVector(kProjectorCasingColour), Vector(90.0 / 255.0));
    EXPECT_TRUE(bc.GetBool(kShowSlide));
    EXPECT_FALSE(bc.GetBool(kShowNominalScreen));
    EXPECT_EQ(bc.GetFloat(kSlideBrightness), 1.0);
    EXPECT_TRUE(bc.GetBool(kShowInfoSheet));
    EXPECT_FALSE(bc.GetBool(kShowLensL2));
    EXPECT_EQ(bc.GetInt32(kCustomSections), 7);
    // Creating the object marks its description as changed once; the clone test expects 0 instead,
    // as a sign that no defaults were written there.
    EXPECT_EQ(op->GetDirty(DirtyFlags::Description), 1u);
    const ProjectorGenerator& g = Generator(op);
    // The stale mark starts at 1 while the record is still empty, so a new object begins with a
    // record yet to be resolved.
    EXPECT_EQ(g.model_record_stale, 1);
    EXPECT_EQ(g.shift_zone_aspect, 0.5625);
    EXPECT_EQ(g.drag_screen_width, 1.0);
    EXPECT_EQ(g.model_record, ResolvedProjector());
    BaseObject::Free(op);
}

TEST_F(ProjectorObjectTest, InitKeepsSectionsThatArePresentAndNeedsAContainer) {
    BaseObject* op = NewProjector();
    BaseContainer& bc = *op->GetDataInstance();
    // The info sheet defaults to true and the sections to 7, so a second Init that wrote its
    // defaults over the values set here would show.
    bc.SetBool(kShowInfoSheet, false);
    bc.SetBool(kShowCentreY, true);
    bc.SetInt32(kCustomSections, 2047);
    bc.SetFloat(kProjectorScreenWidth, 321.0);
    // Init on a filled container treats entries in two ways: the section switches keep what is
    // there, while the screen width goes from 321 back to 500. Running it again with false
    // therefore loses user values.
    ASSERT_TRUE(Generator(op).Init(op, false));
    EXPECT_FALSE(bc.GetBool(kShowInfoSheet));
    EXPECT_TRUE(bc.GetBool(kShowCentreY));
    EXPECT_EQ(bc.GetInt32(kCustomSections), 2047);
    EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), 500.0);  // the other defaults are written again
    // A clone's Init writes nothing.
    bc.SetFloat(kProjectorScreenWidth, 321.0);
    // With true as the second argument Init succeeds without writing, so 321 stays.
    EXPECT_TRUE(Generator(op).Init(op, true));
    EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), 321.0);
    EXPECT_FALSE(Generator(op).Init(nullptr, false));
    // Without a container there is nowhere to write the defaults, so Init reports failure.
    op->RemoveDataInstance();
    EXPECT_FALSE(Generator(op).Init(op, false));
    BaseObject::Free(op);
}

TEST_F(ProjectorObjectTest, ACloneTakesTheHoldStateAndClearsThePendingFlags) {
    BaseObject* op = NewProjector();
    ProjectorGenerator& g = Generator(op);
    SetHoldState(g);
    // From here the source gets fields that a clone must take over and fields it must drop, side
    // by side, so that both a missing copy and a copy too many are seen.
    g.build_hold_frame.key_pivot = Vector(1, 2, 3);
    g.build_hold_frame.key_valid = true;
    g.hold_state_known = true;
    g.restore_on_execute = true;
    g.build_origin = Vector(4, 5, 6);
    g.moved_by_build = true;
    g.hold_flag = true;
    g.materials_synced = true;
    // New generators start at 1, so a 0 in the clone would show that the mark had been copied.
    g.model_record_stale = 0;
    op->GetDataInstance()->SetFloat(kProjectorScreenWidth, 250.0);

    BaseObject* copy = op->GetClone();
    ASSERT_NE(copy, nullptr);
    const ProjectorGenerator& c = Generator(copy);
    EXPECT_EQ(copy->GetDataInstance()->GetFloat(kProjectorScreenWidth),
              250.0);                                        // the container, not defaults
    EXPECT_EQ(copy->GetDirty(DirtyFlags::Description), 0u);  // no Init defaults
    EXPECT_EQ(c.hold_mode, 6);
    EXPECT_EQ(c.anchor, g.anchor);
    EXPECT_TRUE(c.anchor_valid);
    EXPECT_EQ(c.held_position, g.held_position);
    EXPECT_TRUE(c.held);
    EXPECT_EQ(c.axis_offset, g.axis_offset);
    EXPECT_EQ(c.build_hold_frame, g.build_hold_frame);
    EXPECT_TRUE(c.hold_state_known);
    EXPECT_TRUE(c.restore_on_execute);
    EXPECT_EQ(c.build_origin, Vector(4, 5, 6));
    // The source had both flags true; the clone starts with them false although it takes
    // build_origin.
    EXPECT_FALSE(c.moved_by_build);
    EXPECT_FALSE(c.hold_flag);
    // Everything else keeps its constructed state.
    EXPECT_FALSE(c.materials_synced);
    EXPECT_EQ(c.model_record_stale, 1);
    EXPECT_FALSE(g.CopyTo(nullptr, op, copy, 0));
    BaseObject::Free(copy);
    BaseObject::Free(op);
}

TEST_F(ProjectorObjectTest, TheHoldStateSurvivesTheSceneFileExactly) {
    BaseObject* op = NewProjector();
    ProjectorGenerator& g = Generator(op);
    SetHoldState(g);
    HyperFile written;
    // The six values are read back at level 1; the level 0 case below is given the same values and
    // takes none.
    written.SetLevel(1);
    ASSERT_TRUE(g.Write(op, &written));
    ASSERT_EQ(written.Values().size(), 6u);

    BaseObject* loaded = NewProjector();
    ProjectorGenerator& l = Generator(loaded);
    // Set beforehand so that the check below shows Read clearing it, rather than finding it false
    // already.
    l.restore_on_execute = true;
    HyperFile file(written.Values(), 1);
    ASSERT_TRUE(l.Read(loaded, &file, 1));
    EXPECT_EQ(l.hold_mode, 6);
    EXPECT_EQ(l.anchor, g.anchor);
    EXPECT_TRUE(l.anchor_valid);
    EXPECT_EQ(l.held_position, g.held_position);
    EXPECT_TRUE(l.held);
    EXPECT_EQ(l.axis_offset, g.axis_offset);
    EXPECT_TRUE(l.hold_state_known);
    EXPECT_FALSE(l.restore_on_execute);

    // A level-0 file reads nothing; a stream that ends early fails and changes nothing.
    BaseObject* old = NewProjector();
    ProjectorGenerator& o = Generator(old);
    HyperFile level0(written.Values(), 0);
    EXPECT_TRUE(o.Read(old, &level0, 0));
    // The values are there, but the read position stays at 0: success at this level means that
    // there was nothing to restore.
    EXPECT_EQ(level0.ReadPosition(), 0u);
    EXPECT_FALSE(o.hold_state_known);
    EXPECT_EQ(o.hold_mode, 0);
    // Five of the six values: the last one, the axis offset, is missing. The mode comes first in
    // the stream and still stays 0 in the object, so Read has to take in all the values before it
    // stores one.
    std::vector<HyperValue> cut(written.Values().begin(), written.Values().begin() + 5);
    HyperFile truncated(cut, 1);
    EXPECT_FALSE(o.Read(old, &truncated, 1));
    EXPECT_EQ(o.hold_mode, 0);
    EXPECT_FALSE(o.anchor_valid);
    EXPECT_FALSE(o.hold_state_known);
    // A refused write is reported.
    HyperFile refusing;
    // The third call on the file fails, so Write has to notice a refusal in the middle of its
    // values and not just at the first.
    refusing.FailAtCall(3);
    EXPECT_FALSE(g.Write(op, &refusing));
    for (BaseObject* p : {op, loaded, old}) BaseObject::Free(p);
}

// A document with the custom data a projector carries, tags, children, materials, render settings and the
// scene's group list.
std::unique_ptr<BaseDocument> MakeVenue() {
    // The caller owns the returned document and, through it, the objects, materials and settings
    // inserted into it.
    auto doc = std::make_unique<BaseDocument>();
    BaseObject* projector = BaseObject::Alloc(kProjectorObjectId);
    projector->SetName("P1");
    projector->SetMl(Matrix(Vector(0, 450, -1200), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    BaseContainer& bc = *projector->GetDataInstance();
    GeData calc = MakeRegisteredCustomData(kCalcBlockDataTypeId);
    auto* block = static_cast<CalcBlockData*>(calc.GetCustomDataWritable()->data.get());
    block->input_mode = 3;
    block->values[2] = 1.25;
    bc.SetData(kProjectorCalcBlock, calc);
    GeData scale = MakeRegisteredCustomData(kTrScaleDataTypeId);
    auto* tr = static_cast<TrScaleData*>(scale.GetCustomDataWritable()->data.get());
    tr->throw_ratio = 1.7;  // what the scale keeps in the file; its bands are computed again
    bc.SetData(kProjectorTrScale, scale);
    GeData sheet = MakeRegisteredCustomData(kInfoSheetDataTypeId);
    static_cast<InfoSheetData*>(sheet.GetCustomDataWritable()->data.get())->projector_id = 7;
    bc.SetData(6100, sheet);
    SetProjectorGroupName(projector, "Stage left");
    ProjectorGenerator& g = *projector->GetNodeData<ProjectorGenerator>();
    SetHoldState(g);
    g.StoreAxisHold(projector, &bc);
    BaseTag* tag = projector->MakeTag(5629);
    tag->GetDataInstance()->SetInt32(1002, 1);
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->GetDataInstance()->SetInt32(kProjectorObjectId, 1);
    camera->InsertUnder(projector);
    doc->InsertObject(projector, nullptr);
    BaseObject* screen = BaseObject::Alloc(kNullObjectType);
    screen->SetName("Screen");
    // Inserted after the projector, which therefore stays the first object, the one the round-trip
    // test fetches with GetFirstObject.
    doc->InsertObject(screen, nullptr, projector);
    BaseMaterial* slide = BaseMaterial::Alloc();
    slide->SetName("Diapositive_P1");
    slide->InsertShader(BaseShader::Alloc(5832));
    doc->InsertMaterial(slide);
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(5, 1920);
    BaseVideoPost* post = BaseVideoPost::Alloc(1069770);
    post->SetEnabled(false);
    doc->GetActiveRenderData()->InsertVideoPostLast(post);
    // The two groups differ in their flag, so a flag lost on the way through the file would make
    // the lists unequal.
    WriteProjectorGroups(doc.get(), {{"Stage left", false}, {"Balcony", true}});
    return doc;
}

TEST_F(ProjectorObjectTest, AVenueRoundTripsEqual) {
    // The venue's video post is of a plugin a file can name only when it is registered.
    ASSERT_TRUE(RegisterVideoPostPlugin(1069770, "Luma Map", 0, nullptr, "", 0, 0));
    const auto doc = MakeVenue();
    std::string text;
    String error;
    ASSERT_TRUE(WriteSceneText(*doc, text, &error)) << error.Utf8();
    const auto loaded = ReadSceneText(text, &error);
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    std::string again;
    ASSERT_TRUE(WriteSceneText(*loaded, again, &error));
    // Equal texts alone prove little about a value the writer leaves out, as it would be missing
    // from both; the comparisons with the original document below cover that.
    EXPECT_EQ(again, text);

    const BaseObject* projector = loaded->GetFirstObject();
    const BaseObject* original = doc->GetFirstObject();
    EXPECT_EQ(DumpObject(*projector), DumpObject(*original));
    EXPECT_EQ(*projector->GetDataInstance(), *original->GetDataInstance());  // 2015, 2017 and 6100 included
    const auto* tr =
        projector->GetDataInstance()->GetData(kProjectorTrScale).GetCustomDataType(kTrScaleDataTypeId);
    ASSERT_NE(tr, nullptr);
    EXPECT_EQ(static_cast<const TrScaleData*>(tr)->throw_ratio, 1.7);
    const ProjectorGenerator& g = *projector->GetNodeData<ProjectorGenerator>();
    EXPECT_EQ(g.hold_mode, 6);
    EXPECT_EQ(g.axis_offset, Vector(0.0, 20.0, -55.125));
    EXPECT_TRUE(g.hold_state_known);
    EXPECT_FALSE(g.restore_on_execute);
    EXPECT_EQ(ReadProjectorGroups(loaded.get()), ReadProjectorGroups(doc.get()));
    EXPECT_EQ(ReadProjectorGroups(loaded.get()).size(), 2u);
    EXPECT_EQ(loaded->GetMaterials().size(), 1u);
    EXPECT_FALSE(loaded->GetActiveRenderData()->GetFirstVideoPost()->IsEnabled());
}

// The first JSON block after the heading of the README's scene files.
std::string ReadmeVenue() {
    std::ifstream in(std::filesystem::path(HALYX_PLUGIN_SOURCE_DIR) / "README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    const std::string text = readme.str();
    const std::size_t section = text.find("## Scene files");
    const std::size_t start = text.find("```json\n", section);
    // Searching from a missing heading also finds nothing, so both results can be tested together;
    // the empty string then stops the test at its first ASSERT.
    if (section == std::string::npos || start == std::string::npos) return {};
    const std::size_t end = text.find("```", start + 8);
    // The opening fence with its line end is 8 characters. With start at 100 and end at 150 the
    // text runs from 108 for 42 characters, without either fence.
    return text.substr(start + 8, end - start - 8);
}

TEST_F(ProjectorObjectTest, TheReadmeVenueLoads) {
    const std::string venue = ReadmeVenue();
    ASSERT_FALSE(venue.empty());
    // The example file is the README's venue.
    std::ifstream example(std::filesystem::path(HALYX_PLUGIN_SOURCE_DIR) / "examples" / "scenes" /
                          "small_venue.json");
    // Compared as parsed JSON, so spacing and key order may differ between the two while the
    // content may not.
    EXPECT_EQ(nlohmann::json::parse(example), nlohmann::json::parse(venue));
    String error;
    const auto doc = ReadSceneText(venue, &error);
    ASSERT_NE(doc, nullptr) << error.Utf8();
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(doc->GetFirstObject(), projectors);
    // Stops here when projectors are missing, since the loop below would pass on an empty list
    // without checking anything.
    ASSERT_GE(projectors.size(), 2u);
    for (BaseObject* p : projectors) {
        // Made by type: the file's entries over the defaults of a new projector.
        EXPECT_TRUE(p->GetDataInstance()->Contains(kCustomBodyWidth)) << p->GetName().Utf8();
        EXPECT_NE(p->GetNodeData<ProjectorGenerator>(), nullptr);
    }
}

}  // namespace
}  // namespace cinema
