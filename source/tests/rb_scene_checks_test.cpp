// The batch run's scene checks on the example venues: the notes of the capture, the rig compared with the
// machines the projector built (also after the built machines were moved, turned or renumbered), and what a
// missing or an empty scene gives.
#include "report/batch/scene_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "batch_result_files.h"
#include "json/host_handles.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ProgressSteps;
using testing::ReadFile;
using testing::ReportVenueTest;

using Document = DocumentHandle;

class RbSceneChecksTest : public ReportVenueTest {
protected:
    // The test's own scratch folder: RunSceneChecks writes report_progress.txt here, and the tests
    // put their altered scene files beside it.
    fs::path Folder() const { return folder_.path(); }
};

// Compares the whole log, so that wording, rounding and order are all fixed: the load line, the
// notes of the scene, then the rig's checks, four for each built machine and the count last.
TEST_F(RbSceneChecksTest, TheConferenceHallsRigIsBuiltAsItsTableSays) {
    const std::string path = Venue("conference_hall.json").string();
    TestLog log;
    SceneCheckResult result = RunSceneChecks(Folder(), path, log);
    // Taken into the handle before the first ASSERT, which could return from the test early.
    Document document(result.document);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(result.progress.has_value());
    EXPECT_EQ(result.progress->File(), Folder() / "report_progress.txt");
    ASSERT_EQ(result.scene.projectors.size(), 1u);
    EXPECT_EQ(result.scene.projectors[0].label, "P1");

    EXPECT_EQ(log.failures, 0);
    // The numbers hang together: the rig's lens point is at height 170, and the offsets of -11 and
    // 11 cm put the machines at 159 and 181. Their shifts are equal and opposite, 7.04 and -7.04
    // %. The cache positions are measured on the built machines and must agree with these table
    // values.
    const std::string expected =
        "PASS  scene loads: " + path +
        "\n"
        "      scene: 1 projector(s), 4 camera choice(s), database 2025.1-sample\n"
        "      P1 Stage rig | Aldrion Orvel 8 | Standard zoom 1.2-2.0 | 1920x1200 | lux 1024 | tilt 0.0 | "
        "lens 0.0 / 170.0 / -750.0 cm | HPB 0.0 / 0.0 / 0.0 | shift 0.00 / 0.00 % | rig 2x1 fits, "
        "no image circle\n"
        "        P1.a slot 0,0 | offset 0.0 / -11.0 | lens 0.0 / 159.0 / -750.0 cm | HPB 0.0 / 0.0 / 0.0 | "
        "shift 0.00 / 7.04 %\n"
        "        P1.b slot 1,0 | offset 0.0 / 11.0 | lens 0.0 / 181.0 / -750.0 cm | HPB 0.0 / 0.0 / 0.0 | "
        "shift 0.00 / -7.04 %\n"
        "PASS  P1: the rig has been built\n"
        "PASS  P1.0,0 built machine has a line in the table\n"
        "PASS  P1.0,0 lens exit is where the cache puts it: table 0.0 / 159.0 / -750.0 cache 0.0 / 159.0 / "
        "-750.0\n"
        "PASS  P1.0,0 stands parallel to the rig\n"
        "PASS  P1.0,0 points where the rig points: table HPB 0.0 / 0.0 / 0.0 rig HPB 0.0 / 0.0 / 0.0\n"
        "PASS  P1.1,0 built machine has a line in the table\n"
        "PASS  P1.1,0 lens exit is where the cache puts it: table 0.0 / 181.0 / -750.0 cache 0.0 / 181.0 / "
        "-750.0\n"
        "PASS  P1.1,0 stands parallel to the rig\n"
        "PASS  P1.1,0 points where the rig points: table HPB 0.0 / 0.0 / 0.0 rig HPB 0.0 / 0.0 / 0.0\n"
        "PASS  P1: one built machine per table line (2 built, 2 lines)\n";
    EXPECT_EQ(log.text, expected);
    // The steps are compared as texts without their times, which differ from run to run. Their
    // order shows that the caches are built before the scene is read.
    EXPECT_EQ(ProgressSteps(Folder() / "report_progress.txt"),
              (std::vector<std::string>{"loading " + path, "loaded; building caches", "caches built",
                                        "scene read: 1 projector(s), 4 camera choice(s)"}));
    // Loaded into a document of its own: the host's list is left alone.
    EXPECT_FALSE(IsOpenDocument(document.get()));
}

// A rig without the stack origin of an earlier build is moved by its first build (half a unit pitch up per
// extra row, 11 cm for the Orvel 8's 22 cm): the scene is read once it has settled, as the host program's
// -open reads it, so that the log gives the positions the report prints.
TEST_F(RbSceneChecksTest, ARigPlacedByItsFirstBuildIsReadWhereItSettles) {
    // The hall's file is altered as text: the stack origin entry is cut out and the rig is raised
    // from 170 to 250, so that its first build has to place it.
    std::string hall = ReadFile(Venue("conference_hall.json"));
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{R"(, {"id": 60025, "vector": [0, 11, 0]})", ""},
          {R"("matrix": {"off": [0, 170, -750]})", R"("matrix": {"off": [0, 250, -750]})"}}) {
        // Without this check, find would give npos when the venue file is worded differently, and
        // replace would throw instead of naming the text that was not found.
        ASSERT_NE(hall.find(from), std::string::npos) << from;
        hall.replace(hall.find(from), from.size(), to);
    }
    const fs::path file = Folder() / "unplaced_rig.json";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the checks load it.
    std::ofstream(file) << hall;
    TestLog log;
    SceneCheckResult result = RunSceneChecks(Folder(), file.string(), log);
    Document document(result.document);
    ASSERT_NE(document, nullptr) << log.text;
    EXPECT_EQ(log.failures, 0) << log.text;
    const std::vector<std::string> lines = Lines(log.text);
    ASSERT_GE(lines.size(), 5u) << log.text;
    // The first build lifts the rig by 11 cm, from 250 to 261. The machines then stand 11 cm below
    // and above that, at 250 and 272. A scene read too early would still give the rig's 250.
    EXPECT_NE(lines[2].find(" | lens 0.0 / 261.0 / -750.0 cm | "), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(" | lens 0.0 / 250.0 / -750.0 cm | "), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(" | lens 0.0 / 272.0 / -750.0 cm | "), std::string::npos) << lines[4];
    EXPECT_EQ(log.text.find("did not settle"), std::string::npos) << log.text;
}

TEST_F(RbSceneChecksTest, AMissingSceneFailsOnceWithTheHostsReason) {
    const std::string path = (Folder() / "no such venue.json").string();
    // The progress file is this run's: an earlier run's lines are gone.
    std::ofstream(Folder() / "report_progress.txt") << "0.0 s  earlier\n";
    TestLog log;
    SceneCheckResult result = RunSceneChecks(Folder(), path, log);
    // A failed load gives no document, so there is nothing here to hand to a handle.
    EXPECT_EQ(result.document, nullptr);
    EXPECT_TRUE(result.scene.projectors.empty());
    EXPECT_EQ(log.failures, 1);
    const std::string start = "FAIL  scene loads: " + path + " (";
    // Searching backwards from position 0 can match only at the start, which makes this a "starts
    // with" test. It is an ASSERT because the size and substr checks below count on that start.
    ASSERT_EQ(log.text.rfind(start, 0), 0u) << log.text;
    // Two characters are taken by the closing parenthesis and the line break, so anything beyond
    // them is the reason itself. Its wording is left open.
    EXPECT_GT(log.text.size(), start.size() + 2);  // the host's text in the parentheses
    EXPECT_EQ(log.text.substr(log.text.size() - 2), ")\n");
    // One line means that neither the scene notes nor the rig checks run after a failed load.
    EXPECT_EQ(Lines(log.text).size(), 1u);
    // The single step also shows that the run started its progress file afresh: the line written
    // above is not in it.
    EXPECT_EQ(ProgressSteps(Folder() / "report_progress.txt"), (std::vector<std::string>{"loading " + path}));
}

TEST_F(RbSceneChecksTest, ASceneWithoutProjectorsIsCountedAndNotChecked) {
    const fs::path file = Folder() / "empty_room.json";
    testing::WriteEmptyRoom(file);
    TestLog log;
    SceneCheckResult result = RunSceneChecks(Folder(), file.string(), log);
    Document document(result.document);
    ASSERT_NE(document, nullptr) << log.text;
    EXPECT_EQ(log.failures, 0);
    const std::vector<std::string> lines = Lines(log.text);
    // The load line and the scene count are all that is logged: with no projector there is neither
    // a note nor a rig check.
    ASSERT_EQ(lines.size(), 2u) << log.text;
    EXPECT_EQ(lines[1].rfind("      scene: 0 projector(s), ", 0), 0u) << lines[1];
    EXPECT_EQ(ProgressSteps(Folder() / "report_progress.txt").back().rfind("scene read: 0 projector(s), ", 0),
              0u);
}

// The built machine of cell (row, column) below the projector's cache root.
BaseObject* Machine(BaseObject* projector, Int32 row, Int32 column) {
    // The built machines are found as direct children of the cache root, by the row and column
    // stored in their containers. A projector that has not been built has no cache, and the loop
    // then does not run.
    BaseObject* root = projector->GetCache();
    for (BaseObject* c = root ? root->GetDown() : nullptr; c; c = c->GetNext()) {
        const BaseContainer* data = c->GetDataInstance();
        // Contains is asked first because GetInt32 gives 0 for an absent id, and a child without a
        // cell would then pass for row 0, column 0.
        if (data && data->Contains(kStackUnitRow) && data->GetInt32(kStackUnitRow) == row &&
            data->GetInt32(kStackUnitColumn) == column)
            return c;
    }
    // The cases below use the result unchecked, so they may name only the cells of the hall's 2x1
    // rig, 0,0 and 1,0.
    return nullptr;
}

// Shifts a machine along x in its parent's space. The matrix is a copy and takes effect only
// through SetMl. A step of 0.5 shows in the log as x -0.5, since the log gives the position in the
// scene.
void Move(BaseObject* machine, double dx) {
    Matrix m = machine->GetMl();
    m.off.x += dx;
    machine->SetMl(m);
}

TEST_F(RbSceneChecksTest, EachBuiltMachineIsComparedWithItsTableLine) {
    // One change to a correctly built rig and the checks that must then fail. The edit gets both
    // sides of the comparison, the built object and the captured table entry, and changes one of
    // them.
    struct Case {
        const char* what;
        std::function<void(BaseObject* projector, RbSceneProjector& p)> edit;
        // Texts without the leading "FAIL  ". An empty list means that every check passes.
        std::vector<std::string> failed;  // the failed checks, in order
        std::string count;                // the count check's text
    };
    // A tenth of a degree in radians, about 0.00175.
    const double turn = 0.1 * std::numbers::pi / 180.0;
    const std::string both = "P1: one built machine per table line (2 built, 2 lines)";
    // The cases mark where each check begins to fail. A machine 0.4 cm off still passes and one
    // 0.5 cm off does not. An aim that differs by 0.002 fails although both sides print as 0.0, so
    // it is the numbers that are compared and not their texts.
    const std::vector<Case> cases = {
        {"as built", [](BaseObject*, RbSceneProjector&) {}, {}, both},
        {"moved 0.4 cm", [](BaseObject* o, RbSceneProjector&) { Move(Machine(o, 0, 0), 0.4); }, {}, both},
        {"moved 0.5 cm",
         [](BaseObject* o, RbSceneProjector&) { Move(Machine(o, 0, 0), 0.5); },
         {"P1.0,0 lens exit is where the cache puts it: table 0.0 / 159.0 / -750.0 cache -0.5 / 159.0 / "
          "-750.0"},
         both},
        {"turned 0.1 degree",
         [turn](BaseObject* o, RbSceneProjector&) {
             // Turns the machine about its vertical axis: v1 and v3 are replaced together so that
             // the axes stay at right angles and of unit length. The position is not touched, so
             // the lens exit check still passes and only the parallel check fails.
             BaseObject* machine = Machine(o, 1, 0);
             Matrix m = machine->GetMl();
             m.v1 = Vector(std::cos(turn), 0.0, -std::sin(turn));
             m.v3 = Vector(std::sin(turn), 0.0, std::cos(turn));
             machine->SetMl(m);
         },
         {"P1.1,0 stands parallel to the rig"},
         both},
        {"aimed elsewhere in the table",
         [](BaseObject*, RbSceneProjector& p) { p.units[1].hpb = Vector(0.0, 0.002, 0.0); },
         {"P1.1,0 points where the rig points: table HPB 0.0 / 0.0 / 0.0 rig HPB 0.0 / 0.0 / 0.0"},
         both},
        {"a cell without a line",
         [](BaseObject* o, RbSceneProjector&) {
             // Column 5 has no line in the table, so this machine fails that one check and no
             // comparison with a line follows. The count still passes, as it compares only the
             // totals, 2 and 2.
             Machine(o, 1, 0)->GetDataInstance()->SetInt32(kStackUnitColumn, 5);
         },
         {"P1.1,5 built machine has a line in the table"},
         both},
        {"a machine missing",
         [](BaseObject* o, RbSceneProjector&) {
             // Taken out of the cache before it is freed, so that its neighbours do not keep a
             // link to freed memory.
             BaseObject* machine = Machine(o, 0, 0);
             machine->Remove();
             BaseObject::Free(machine);
         },
         {"P1: one built machine per table line (1 built, 2 lines)"},
         "P1: one built machine per table line (1 built, 2 lines)"},
        {"two lines of one cell: the last answers",
         [](BaseObject*, RbSceneProjector& p) {
             // The correct line is copied to the end and the first one is then spoiled. Were the
             // first line used for cell 0,0, its x of 99 would fail the lens exit check. Only the
             // count fails, with 2 machines against 3 lines.
             p.units.push_back(p.units[0]);
             p.units[0].lens_exit = Vector(99.0, 0.0, 0.0);
         },
         {"P1: one built machine per table line (2 built, 3 lines)"},
         "P1: one built machine per table line (2 built, 3 lines)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened anew for each case, because the edits change the built cache and must not reach
        // the next case.
        ResetDocuments();
        BaseDocument* document = Open(Venue("conference_hall.json"));
        ASSERT_NE(document, nullptr);
        // Captured before the edit, so that the table keeps the positions of the untouched rig
        // while the machines are changed.
        RbSceneData scene = RbCaptureScene(document);
        const std::vector<BaseObject*> objects = ListDocumentProjectors(document);
        // With exactly one of each, object 0 and table entry 0 are the same projector.
        ASSERT_EQ(objects.size(), 1u);
        ASSERT_EQ(scene.projectors.size(), 1u);
        RbSceneProjector& p = scene.projectors[0];
        c.edit(objects[0], p);
        TestLog log;
        CheckBuiltRig(p, objects[0], log);
        std::vector<std::string> failed;
        for (const std::string& line : Lines(log.text))
            if (line.rfind("FAIL  ", 0) == 0) failed.push_back(line.substr(6));
        EXPECT_EQ(failed, c.failed) << log.text;
        EXPECT_EQ(log.failures, static_cast<Int32>(c.failed.size()));
        // PASS and FAIL with their two spaces are both six characters, so the count check's text
        // is compared whatever its result. It has to be the last line.
        EXPECT_EQ(Lines(log.text).back().substr(6), c.count);
    }
}

TEST_F(RbSceneChecksTest, ARigWithoutBuiltHierarchyFailsOnlyItsBuildCheck) {
    RbSceneProjector p;
    p.label = "P3";
    // Two table lines and no object: the checks stop at the first one, so neither machine lines
    // nor a count of 0 against 2 are logged.
    p.units.resize(2);
    TestLog log;
    CheckBuiltRig(p, nullptr, log);
    EXPECT_EQ(log.text, "FAIL  P3: the rig has been built\n");
    EXPECT_EQ(log.failures, 1);
}

TEST(RbSceneNotes, ProjectorAndMachineNotes) {
    // The values are chosen for their rounding: lux 812.5 becomes 813, tilt -4.26 becomes -4.3 and
    // shift 1.006 becomes 1.01. The bank of -0.04 has to print as 0.0, without a minus sign. As
    // the image circle is known, the note about a missing one is left out.
    RbSceneProjector p;
    p.label = "P2";
    p.name = "Balcony";
    p.brand = "Corvessa";
    p.model = "Lumen 12";
    p.lens = "Short throw";
    p.resolution_width = 3840;
    p.resolution_height = 2160;
    p.lux = 812.5;
    p.tilt = -4.26;
    p.lens_exit = Vector(-600.0, 300.0, 4200.0);
    p.hpb = Vector(180.0, -4.26, -0.04);
    p.shift_h = 1.006;
    p.shift_v = -12.5;
    p.rig_rows = 1;
    p.rig_columns = 2;
    p.shift_fits = false;
    p.image_circle_known = true;
    EXPECT_EQ(
        RbProjectorNote(p),
        "P2 Balcony | Corvessa Lumen 12 | Short throw | 3840x2160 | lux 813 | tilt -4.3 | lens -600.0 / "
        "300.0 / 4200.0 cm | HPB 180.0 / -4.3 / 0.0 | shift 1.01 / -12.50 % | rig 1x2 does not fit");

    // The machine's letter comes from its index: 0 is a, 1 is b, and 0x101 gives b again as 1
    // does. The landing distances lie on either side of a rounding step: 25.54 prints as 25.5 and
    // 25.55 as 25.6.
    struct Case {
        Int32 index;
        bool lands_off;
        double landing;
        bool h_short, v_short;
        std::string tail;
    };
    const Case cases[] = {
        {0, false, 0.0, false, false, "P2.a slot 0,1 |"},
        {1, true, 25.54, false, false, "P2.b slot 0,1 |"},
        {2, true, 25.55, true, true, "P2.c slot 0,1 |"},
        {0x101, false, 0.0, false, true, "P2.b slot 0,1 |"},
    };
    for (const Case& c : cases) {
        RbRigUnit u;
        u.index = c.index;
        u.row = 0;
        u.column = 1;
        // Rounds to 0.0 without a minus sign, while the 35.25 below rounds up to 35.3.
        u.offset_h = -0.04;
        u.offset_v = 35.25;
        u.lens_exit = Vector(1.0, 2.0, 3.0);
        u.hpb = Vector(0.0, 0.0, 0.0);
        u.shift_h = 0.5;
        u.shift_v = -7.036;
        u.lands_off = c.lands_off;
        u.landing_distance = c.landing;
        u.shift_h_beyond_range = c.h_short;
        u.shift_v_beyond_range = c.v_short;
        std::string expected =
            "  " + c.tail +
            " offset 0.0 / 35.3 | lens 1.0 / 2.0 / 3.0 cm | HPB 0.0 / 0.0 / 0.0 | shift 0.50 / "
            "-7.04 %";
        // The limit lies between the two distances used, 25.54 and 25.55. The distance is noted
        // only when lands_off is set.
        if (c.lands_off) expected += c.landing < 25.545 ? " | lands 25.5 cm off" : " | lands 25.6 cm off";
        // The two notes are independent of each other and of the landing: the last case has V
        // short alone.
        if (c.h_short) expected += " H short";
        if (c.v_short) expected += " V short";
        EXPECT_EQ(RbUnitNote(p, u), expected) << c.index;
    }
}

}  // namespace
}  // namespace cinema
