/*
 * Checks how a luma map is built from beams and receiver faces: how many cells and tiles come out,
 * what a second build reuses, and what happens when the grid budget is exceeded. The fixture's
 * Build refreshes the receivers from the document and then measures, so a test adds quads, puts
 * beams into an overlay and calls it. Building twice with one overlay exercises its tile cache,
 * while a new overlay gives the result from nothing to compare with. Two tests need no document
 * and check the split rule and the cell list alone. Lengths are in cm, and the counts rest on a
 * default cell of 10 cm.
 */
#include "projector/illumination/luma_overlay.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "host/output.h"
#include "host/parallel.h"
#include "illumination_fixture.h"
#include "luma_fixture.h"

namespace cinema {
namespace {

// NoticeCount compares whole lines with this text, so it must match the message letter for letter.
// Adjacent literals join without a separator, which is why the spaces after "lower" and "Edge"
// stand inside the quotes.
const char* const kNotice =
    "[LumaMap] overlay budget reached: the map is coarser than asked. Raise \"Detail (cell size)\", lower "
    "\"Edge "
    "Refinement\", or hide geometry. (The rendered map is per-pixel and unaffected.)";

// Settings and receiver references live in the fixture, but the overlay belongs to the test. The
// overlay carries what one build hands to the next (tile cache, spare cell lists, whether the
// notice was given), so choosing the old or a new one decides what can be reused.
class LumaOverlayBuildTest : public testing::IlluminationTest {
protected:
    void SetUp() override {
        IlluminationTest::SetUp();
        // Captured output outlives a single test, so it is emptied here and in TearDown; otherwise
        // NoticeCount could count a notice from an earlier test.
        maxon::ClearCapturedOutput();
        // 256 equal greys: the tests built on this fixture compare positions and lux, so the
        // colours only have to exist.
        settings_.colourTable.assign(256, {0.5, 0.5, 0.5});
    }
    void TearDown() override {
        // The serial switch is global and would otherwise carry over into the tests that follow.
        maxon::SetParallelLoopsSerial(false);
        maxon::ClearCapturedOutput();
        IlluminationTest::TearDown();
    }
    // Updates the overlay's receivers from the document and builds the map.
    void Build(LumaMapOverlay& overlay) {
        // Update fills refs_, which BuildLumaMap then reads, so the order matters. The hash is an
        // output that these tests don't use.
        std::uint64_t hash = 0;
        overlay.receiver_scene.Update(doc_, &refs_, hash);
        BuildLumaMap(overlay, settings_, refs_);
    }
    // A beam 400 cm wide at 300 cm from (x, 0, 300), looking along -Z.
    static common_ketra::LumaBeam WideBeam(double x = 0.0) {
        // The throw is 400 x 0.75 = 300 cm, so at z = 0 the light covers 400 x 225 cm: x - 200 to
        // x + 200 and y from -112.5 to 112.5. The expected counts depend on which quads lie inside
        // this rectangle.
        return testing::HostBeam(Vector(x, 0, 300), 400.0, 0.75);
    }
    static std::size_t NoticeCount() {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so adding it counts the matching lines; other messages in
        // the channel don't matter.
        for (const std::string& line : maxon::CapturedLines(maxon::OutputChannel::Application))
            n += line == kNotice;
        return n;
    }

    LumaMapSettings settings_;
    std::vector<LumaReceiverRef> refs_;
};

// Compares bit for bit and in order, without a tolerance, so reused, parallel and fresh builds
// must give identical numbers and not just close ones. Colours are left out of the comparison.
bool SameCells(const std::vector<LumaCell>& a, const std::vector<LumaCell>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            if (a[i].corners[k].position != b[i].corners[k].position ||
                a[i].corners[k].lux != b[i].corners[k].lux) {
                return false;
            }
        }
    }
    return true;
}

// The quad spans x -100 to 100 and y -50 to 50, well inside the beam, so no light edge crosses it
// and refinement adds no cells. That leaves the plain grid: 200 / 10 by 100 / 10 cells. Rounding
// 20 / 8 and 10 / 4 up gives the 3 x 3 tiles.
TEST_F(LumaOverlayBuildTest, APlaneInsideOneBeamAndItsUnchangedRebuild) {
    AddQuad(0, 0, 0, 200, 100);
    LumaMapOverlay overlay;
    overlay.beam_set.beams = {WideBeam()};
    Build(overlay);
    EXPECT_EQ(overlay.cell_count, 200);  // 20 x 10
    EXPECT_EQ(overlay.tasks, 9);         // 3 x 3 tiles of 8 x 4 cells
    EXPECT_EQ(overlay.measured, 9);
    EXPECT_EQ(overlay.beams, 1);
    EXPECT_EQ(overlay.receivers, 1);
    EXPECT_EQ(overlay.maps_rebuilt, 1);
    EXPECT_FALSE(overlay.partial);
    EXPECT_EQ(overlay.tile_cache.size(), 9u);
    // Lumens over the lit area in square metres: 4 m x 2.25 m = 9, so about 555.6 lux. The 2 %
    // tolerance leaves room for the small lift of the samples towards the beam.
    const double lux = 5000.0 / (4.0 * 2.25);
    for (const LumaCell& c : overlay.cells) {
        for (const LumaSample& s : c.corners) {
            EXPECT_NEAR(s.lux, lux, lux * 0.02);
            EXPECT_NEAR(s.position.z, 0.4, 1e-9);  // lifted 0.2 % of the longest edge towards its normal
        }
    }
    // The cells are copied out before the second build, because that build writes into the same
    // overlay.
    const std::vector<LumaCell> first = overlay.cells.ToVector();
    const std::int32_t samples = overlay.samples;
    Build(overlay);
    EXPECT_EQ(overlay.measured, 0);
    EXPECT_EQ(overlay.samples, samples);  // the stored totals of the reused tiles
    EXPECT_TRUE(SameCells(first, overlay.cells.ToVector()));
    EXPECT_EQ(overlay.maps_rebuilt, 0);
}

// Each row starts from an empty document and a new overlay, lets its function place beams, quads
// and settings, and then compares the number of cells and tiles. Rows with 0 cells must also leave
// the tile cache and the counters empty.
TEST_F(LumaOverlayBuildTest, BuildsAsATable) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture anything; fixture, overlay and
        // settings reach them as arguments.
        void (*scene)(LumaOverlayBuildTest&, LumaMapOverlay&, LumaMapSettings&);
        std::int32_t cells;
        std::int32_t tasks;
    };
    const Case cases[] = {
        {"no beam",
         [](LumaOverlayBuildTest& t, LumaMapOverlay&, LumaMapSettings&) { t.AddQuad(0, 0, 0, 200, 100); }, 0,
         0},
        {"no receiver",
         [](LumaOverlayBuildTest&, LumaMapOverlay& o, LumaMapSettings&) { o.beam_set.beams = {WideBeam()}; },
         0, 0},
        {"an unreached face is dropped",
         [](LumaOverlayBuildTest& t, LumaMapOverlay& o, LumaMapSettings&) {
             o.beam_set.beams = {WideBeam()};
             t.AddQuad(0, 0, 0, 200, 100);
             // This quad spans x 1900 to 2100, far beyond the beam's edge at x = 200. With unlit
             // cells not coloured it adds neither a cell nor a tile.
             t.AddQuad(2000, 0, 0, 200, 100);
         },
         200, 9},
        {"an unreached face stays one cell with the unlit coloured",
         [](LumaOverlayBuildTest& t, LumaMapOverlay& o, LumaMapSettings& s) {
             o.beam_set.beams = {WideBeam()};
             // With this on, the unreached face is kept, but as a single cell in a tile of its
             // own: 200 + 1 cells and 9 + 1 tiles.
             s.colourUnlit = true;
             t.AddQuad(0, 0, 0, 200, 100);
             t.AddQuad(2000, 0, 0, 200, 100);
         },
         201, 10},
        {"half in the light, refinement 0",
         [](LumaOverlayBuildTest& t, LumaMapOverlay& o, LumaMapSettings& s) {
             o.beam_set.beams = {WideBeam(-200.0)};  // its edge runs through x = 0
             s.colourUnlit = true;
             // Without refinement the light edge has no effect on the count, and the unlit half is
             // kept because colourUnlit is on, so the full 20 x 10 grid remains.
             s.refineLevels = 0;
             t.AddQuad(5, 0, 0, 200, 100);
         },
         200, 9},
        {"a cell size below 0.2 counts 0.2",
         [](LumaOverlayBuildTest& t, LumaMapOverlay& o, LumaMapSettings& s) {
             o.beam_set.beams = {WideBeam()};
             // Raised to 0.2, the size gives 2 / 0.2 = 10 by 1 / 0.2 = 5 cells, in 2 x 2 tiles.
             // Taken as it stands, 0.01 would give 200 x 100 cells.
             s.cellSize = 0.01;
             t.AddQuad(0, 0, 0, 2, 1);
         },
         50, 4},
    };
    for (const Case& c : cases) {
        ResetDocuments();
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        // The copy goes into settings_ for the length of the row, because Build reads settings_.
        // The second swap brings the untouched values back, so one row's changes don't reach the
        // next.
        LumaMapSettings settings = settings_;
        LumaMapOverlay overlay;
        // No tile of this scene belongs to this entry, so the build must drop it, also in the rows
        // that return no cells.
        overlay.tile_cache[42] = LumaTileResult();  // from an earlier build
        std::swap(settings, settings_);
        c.scene(*this, overlay, settings_);
        Build(overlay);
        std::swap(settings, settings_);
        EXPECT_EQ(overlay.cell_count, c.cells) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(overlay.cells.size()), c.cells) << c.name;
        EXPECT_EQ(overlay.tasks, c.tasks) << c.name;
        EXPECT_EQ(overlay.tile_cache.count(42), 0u) << c.name;
        if (c.cells == 0) {
            EXPECT_TRUE(overlay.tile_cache.empty()) << c.name;
            EXPECT_EQ(overlay.samples, 0) << c.name;
            EXPECT_EQ(overlay.measured, 0) << c.name;
        }
    }
}

TEST_F(LumaOverlayBuildTest, TheUnreachedFaceIsOneCellOfFourUnlitSamples) {
    settings_.colourUnlit = true;
    AddQuad(0, 0, 0, 200, 100);
    AddQuad(2000, 0, 0, 200, 100);
    LumaMapOverlay overlay;
    overlay.beam_set.beams = {WideBeam()};
    Build(overlay);
    ASSERT_EQ(overlay.cells.size(), 201u);
    // Cells follow the order of the receivers, so the second quad's only cell comes last. Corners
    // 0 and 2 are opposite each other, hence x = 2000 - 100 and 2000 + 100.
    const LumaCell& last = overlay.cells.back();
    for (const LumaSample& s : last.corners) EXPECT_EQ(s.lux, 0.0);
    EXPECT_NEAR(last.corners[0].position.x, 1900.0, 1e-9);
    EXPECT_NEAR(last.corners[2].position.x, 2100.0, 1e-9);
}

TEST_F(LumaOverlayBuildTest, RefinementFollowsTheLightEdge) {
    settings_.colourUnlit = true;
    // The beam centred on x = -200 ends at x = 0. The quad spans -95 to 105, so its grid lines
    // fall on -5 and 5 and the light edge runs through the middle of a cell column; centred on 0,
    // the quad would have a grid line right on the edge.
    AddQuad(5, 0, 0, 200, 100);
    for (const std::int32_t levels : {0, 1, 2}) {
        settings_.refineLevels = levels;
        LumaMapOverlay overlay;
        overlay.beam_set.beams = {WideBeam(-200.0)};
        Build(overlay);
        if (levels == 0) {
            EXPECT_EQ(overlay.cell_count, 200);
        } else {
            // The column of cells across the edge splits: 3 more cells per split.
            EXPECT_GT(overlay.cell_count, 200) << levels;
            // A split replaces one cell by four, a gain of 3, and this holds at any depth, so the
            // surplus must be divisible by 3 for both levels.
            EXPECT_EQ((overlay.cell_count - 200) % 3, 0) << levels;
        }
        EXPECT_FALSE(overlay.partial);
    }
}

// The rule in numbers: a cell splits when its corners differ by more than 6 % of the brightest
// one, its edge is at least 0.15 cm and its depth is below the number of levels. For corners of
// 100 and 107 the limit is 0.06 x 107 = 6.42, and the difference of 7 exceeds it.
TEST(LumaCellSplit, WhenACellSplits) {
    struct Case {
        double l00, l10, l11, l01;
        double edge;  // cm
        std::int32_t depth;
        bool split;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 10.0, 0, true},                                          // lit beside unlit
        {100, 100, 100, 105, 10.0, 0, false},                                  // 5 < 6.3
        {100, 100, 100, 107, 10.0, 0, true},                                   // 7 > 6.42
        {0, 0, 0, 0, 10.0, 0, false},         {0, 0, 0, 10, 0.149, 0, false},  // edges under 0.15
        {0, 0, 0, 10, 0.15, 0, true},         {0, 0, 0, 10, 10.0, 2, false},   // at the deepest level
        {0, 0, 0, 10, 10.0, 1, true},
    };
    for (const Case& c : cases) {
        // The four samples form a square with side `edge` in the plane z = 0, given in order
        // around the cell, so the edge length under test is the same on all sides.
        const LumaSample s00{Vector(0, 0, 0), c.l00};
        const LumaSample s10{Vector(c.edge, 0, 0), c.l10};
        const LumaSample s11{Vector(c.edge, c.edge, 0), c.l11};
        const LumaSample s01{Vector(0, c.edge, 0), c.l01};
        EXPECT_EQ(LumaCellWantsSplit(c.depth, 2, s00, s10, s11, s01), c.split)
            << c.l00 << " " << c.l10 << " " << c.l11 << " " << c.l01 << " edge " << c.edge << " depth "
            << c.depth;
    }
    // With 0 levels even a cell at depth 0 with a strong contrast stays whole.
    EXPECT_FALSE(LumaCellWantsSplit(0, 0, {Vector(), 0}, {Vector(10, 0, 0), 10}, {Vector(10, 10, 0), 10},
                                    {Vector(0, 10, 0), 10}));
    // Scaling rounds down but keeps at least one cell: 3 x 0.5 = 1.5 becomes 1, and 1 x 0.5 = 0.5
    // becomes 1 as well. A face can't vanish when the budget shrinks its grid.
    EXPECT_EQ(ScaleLumaCells(64, 0.5), 32);
    EXPECT_EQ(ScaleLumaCells(3, 0.5), 1);
    EXPECT_EQ(ScaleLumaCells(1, 0.5), 1);
}

TEST_F(LumaOverlayBuildTest, TheGridBudgetHalvesEveryFaceAndSaysSoOnce) {
    // 208 faces of 64 x 64 cells and 150 of 1 x 3: 208 x 65 x 65 + 150 x 2 x 4 = 880000 grid points.
    constexpr Int32 kBig = 208, kSmall = 150;
    PolygonObject* faces = PolygonObject::Alloc(4 * (kBig + kSmall), kBig + kSmall);
    Vector* p = faces->GetPointW();
    for (Int32 i = 0; i < kBig + kSmall; ++i) {
        const bool big = i < kBig;
        // At 10 cm per cell, 640 x 640 gives 64 x 64 cells and 10 x 30 gives 1 x 3, the numbers
        // the budget sum above uses.
        const double w = big ? 640.0 : 10.0, h = big ? 640.0 : 30.0;
        // Rows of 15 faces at a spacing of 700 cm leave gaps of 60 cm between the big ones. The
        // integer division i / 15 picks the row.
        const double x = 700.0 * (i % 15) - 5000.0, y = 700.0 * (i / 15) - 5000.0;
        p[4 * i + 0] = Vector(x, y, 0);
        p[4 * i + 1] = Vector(x + w, y, 0);
        p[4 * i + 2] = Vector(x + w, y + h, 0);
        p[4 * i + 3] = Vector(x, y + h, 0);
        faces->GetPolygonW()[i] = CPolygon{4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3};
    }
    faces->Message(kMsgUpdate);
    Append(faces);
    settings_.refineLevels = 0;
    settings_.shadows = false;
    LumaMapOverlay overlay;
    // At the plane this beam is 40000 cm wide and 22500 cm high. The faces reach from -5000 up to
    // 11130 in y, below the edge at 11250, so none is dropped as unreached and the cell count
    // holds for all 358.
    overlay.beam_set.beams = {testing::HostBeam(Vector(0, 0, 20000), 40000.0, 0.5)};
    Build(overlay);
    EXPECT_TRUE(overlay.partial);
    // One halving turns 64 x 64 into 32 x 32 and 1 x 3 into 1 x 1, so 208 x 1024 + 150 = 213142
    // cells remain.
    EXPECT_EQ(overlay.cell_count, kBig * 32 * 32 + kSmall * 1);
    EXPECT_EQ(NoticeCount(), 1u);
    Build(overlay);
    EXPECT_TRUE(overlay.partial);
    // The cut grid is the same in both builds, so its tiles are found again in the cache although
    // the map is partial.
    EXPECT_EQ(overlay.measured, 0);
    EXPECT_EQ(NoticeCount(), 1u);  // once per overlay
    // With shadows off the beam still has its slot in the grid list, but the slot is null, and the
    // receiver scene stays marked for a forced rebuild.
    EXPECT_TRUE(overlay.beam_set.grids.size() == 1u && overlay.beam_set.grids[0] == nullptr);
    EXPECT_TRUE(overlay.receiver_scene.force_rebuild);
}

// The cell list must not depend on how the loops run. The beams cover x -350 to 50 and -50 to 350,
// so the plane has an overlap, light edges and a shadow, all of which the tiles have to join up
// identically.
TEST_F(LumaOverlayBuildTest, SerialAndParallelBuildsAgree) {
    settings_.colourUnlit = true;
    AddQuad(5, 0, 0, 400, 200);
    AddQuad(-50, 30, 80, 60, 60)->SetEditorMode(MODE_ON);  // a shadow on the plane
    std::vector<LumaCell> reference;
    // Mode 0 runs serially and must come first, as it fills the reference; mode 1 runs in
    // parallel; mode 2 lets the next three parallel loops fail, after which the build must still
    // deliver the complete map.
    for (const int mode : {0, 1, 2}) {
        maxon::SetParallelLoopsSerial(mode == 0);
        if (mode == 2) maxon::FailNextParallelLoops(3);
        LumaMapOverlay overlay;
        overlay.beam_set.beams = {WideBeam(-150.0), WideBeam(150.0)};
        Build(overlay);
        EXPECT_FALSE(overlay.partial);
        if (mode == 0) {
            reference = overlay.cells.ToVector();
            // The plane alone has 40 x 20 = 800 cells before refinement, so the comparison can't
            // pass on an empty or tiny list.
            EXPECT_GT(reference.size(), 800u);
        } else {
            EXPECT_TRUE(SameCells(reference, overlay.cells.ToVector())) << mode;
        }
    }
}

// A reset keeps the memory of the tiles' cell lists, and the next build measures into it: the same cells
// come back, every spare is taken again, and a build never keeps more spares than it has tiles.
TEST_F(LumaOverlayBuildTest, AResetKeepsTheCellMemoryForTheNextBuild) {
    settings_.colourUnlit = true;
    AddQuad(5, 0, 0, 400, 200);
    PolygonObject* other = AddQuad(0, 0, 50, 40, 40);
    other->SetEditorMode(MODE_ON);
    LumaMapOverlay overlay;
    const std::vector<common_ketra::LumaBeam> beams = {WideBeam(-150.0), WideBeam(150.0)};
    overlay.beam_set.beams = beams;
    Build(overlay);
    const std::vector<LumaCell> first = overlay.cells.ToVector();
    // Taken before the reset, since each tile's cell list should turn up afterwards as one spare.
    const auto tiles = static_cast<std::size_t>(overlay.tasks);
    ASSERT_GT(tiles, 10u);
    EXPECT_TRUE(overlay.spare_cell_lists.empty());
    overlay.Reset();
    EXPECT_TRUE(overlay.cells.empty());
    EXPECT_TRUE(overlay.tile_cache.empty());
    EXPECT_EQ(overlay.spare_cell_lists.size(), tiles);
    // The beams are put in again so that the second build has the inputs of the first and may be
    // compared with it cell by cell.
    overlay.beam_set.beams = beams;
    Build(overlay);
    // The reset emptied the cache, so no tile is reused; just the memory of the lists carries
    // over.
    EXPECT_EQ(overlay.measured, overlay.tasks);
    EXPECT_TRUE(SameCells(first, overlay.cells.ToVector()));
    EXPECT_TRUE(overlay.spare_cell_lists.empty());
    for (int step = 1; step <= 3; ++step) {
        // Each step moves the small quad and its shadow, so some tiles are replaced. Their lists
        // become spares, and without the upper bound these could pile up over a long drag.
        other->SetRelPos(Vector(15.0 * step, 0, 0));
        Build(overlay);
        EXPECT_GT(overlay.measured, 0);
        EXPECT_LE(overlay.spare_cell_lists.size(), static_cast<std::size_t>(overlay.tasks));
    }
    // Without beams the cache goes, its memory kept.
    overlay.beam_set.beams.clear();
    Build(overlay);
    EXPECT_TRUE(overlay.cells.empty());
    EXPECT_FALSE(overlay.spare_cell_lists.empty());
}

TEST_F(LumaOverlayBuildTest, OnlyChangedTilesAreMeasuredAgain) {
    AddQuad(0, 0, 0, 200, 100);
    PolygonObject* other = AddQuad(0, 0, 50, 40, 40);
    other->SetEditorMode(MODE_ON);
    LumaMapOverlay overlay;
    overlay.beam_set.beams = {WideBeam()};
    Build(overlay);
    const std::int32_t tasks = overlay.tasks;
    // A shift of 10 cm keeps the quad's size and so its grid; the number of tiles stays equal and
    // only their contents change.
    other->SetRelPos(Vector(10, 0, 0));
    Build(overlay);
    EXPECT_EQ(overlay.tasks, tasks);
    // The moved face's own tile and the plane's tiles its shadow may reach (their grid generation changed).
    EXPECT_GT(overlay.measured, 0);
    EXPECT_LE(overlay.measured, tasks);
    // The list of reused and measured tiles holds what a build from nothing holds.
    LumaMapOverlay fresh;
    fresh.beam_set.beams = overlay.beam_set.beams;
    Build(fresh);
    EXPECT_TRUE(SameCells(fresh.cells.ToVector(), overlay.cells.ToVector()));
    // Switching shadows off changes the hash of the beam, on which the tiles of both quads depend,
    // so none can be reused. The build after that finds them again.
    settings_.shadows = false;
    Build(overlay);
    EXPECT_EQ(overlay.measured, tasks);  // other beam hashes without grid generations
    Build(overlay);
    EXPECT_EQ(overlay.measured, 0);
}

// A build whose inputs are those of the last one measures nothing and keeps its cells; a change of any
// input the cells depend on builds them again, into what a build from nothing gives.
TEST_F(LumaOverlayBuildTest, ABuildOfUnchangedInputsKeepsItsCellsAndAnyChangeBuildsAgain) {
    struct Case {
        const char* name;
        // The function changes exactly one input after two equal builds. Plane and blocker are
        // passed in because both are created anew for each row.
        void (*change)(LumaMapSettings&, LumaMapOverlay&, PolygonObject* plane, BaseObject* blocker);
    };
    const Case cases[] = {
        {"a point moved and updated",
         [](LumaMapSettings&, LumaMapOverlay&, PolygonObject* plane, BaseObject*) {
             // Moves one corner within the plane, so the quad's outline changes while the object's
             // own position does not. The update message tells the host that the points were
             // edited.
             plane->GetPointW()[2] += Vector(30, 20, 0);
             plane->Message(kMsgUpdate);
         }},
        {"the plane moved", [](LumaMapSettings&, LumaMapOverlay&, PolygonObject* plane,
                               BaseObject*) { plane->SetRelPos(Vector(7, 0, 0)); }},
        {"a finer cell",
         [](LumaMapSettings& s, LumaMapOverlay&, PolygonObject*, BaseObject*) { s.cellSize = 7.0; }},
        {"less refinement",
         [](LumaMapSettings& s, LumaMapOverlay&, PolygonObject*, BaseObject*) { s.refineLevels = 0; }},
        {"unlit cells shown",
         [](LumaMapSettings& s, LumaMapOverlay&, PolygonObject*, BaseObject*) { s.colourUnlit = true; }},
        {"no shadows",
         [](LumaMapSettings& s, LumaMapOverlay&, PolygonObject*, BaseObject*) { s.shadows = false; }},
        {"the beam moved", [](LumaMapSettings&, LumaMapOverlay& o, PolygonObject*,
                              BaseObject*) { o.beam_set.beams = {WideBeam(-20.0)}; }},
        {"the beam's owner",
         [](LumaMapSettings&, LumaMapOverlay& o, PolygonObject*, BaseObject*) { o.beam_owners = {77}; }},
        {"the blocker hidden", [](LumaMapSettings&, LumaMapOverlay&, PolygonObject*,
                                  BaseObject* blocker) { blocker->SetEditorMode(MODE_OFF); }},
    };
    for (const Case& c : cases) {
        while (BaseObject* op = doc_->GetFirstObject()) BaseObject::Free(op);
        // The row before may have changed a setting, so each row starts from the defaults and
        // needs the colour table again.
        settings_ = LumaMapSettings{};
        settings_.colourTable.assign(256, {0.5, 0.5, 0.5});
        PolygonObject* plane = AddQuad(0, 0, 0, 300, 160);
        PolygonObject* blocker = AddQuad(-30, 10, 60, 40, 40);  // a shadow on the plane
        blocker->SetEditorMode(MODE_ON);
        LumaMapOverlay overlay;
        overlay.beam_set.beams = {WideBeam()};
        Build(overlay);
        const std::int32_t tasks = overlay.tasks, samples = overlay.samples;
        // The plane has 30 x 16 cells and so 4 x 4 = 16 tiles. A map with few tiles would say
        // little about reuse.
        ASSERT_GT(tasks, 10) << c.name;
        const std::vector<LumaCell> first = overlay.cells.ToVector();
        Build(overlay);
        EXPECT_EQ(overlay.measured, 0) << c.name;
        EXPECT_EQ(overlay.tasks, tasks) << c.name;
        EXPECT_EQ(overlay.samples, samples) << c.name;
        EXPECT_TRUE(SameCells(first, overlay.cells.ToVector())) << c.name;

        c.change(settings_, overlay, plane, blocker);
        Build(overlay);
        EXPECT_GT(overlay.measured, 0) << c.name;
        LumaMapOverlay fresh;
        fresh.beam_set.beams = overlay.beam_set.beams;
        // The owners are one of the inputs, so the fresh overlay needs them too, or the row that
        // changes them would compare two different builds.
        fresh.beam_owners = overlay.beam_owners;
        Build(fresh);
        EXPECT_EQ(overlay.cell_count, fresh.cell_count) << c.name;
        EXPECT_TRUE(SameCells(fresh.cells.ToVector(), overlay.cells.ToVector())) << c.name;
    }
}

// The cell list walks the tiles' cells in order as one list, passing over tiles without cells, and hands
// each cell out with its shared corners and their colours.
TEST(LumaCellList, WalksTheTilesCellsInOrder) {
    std::vector<LumaTileCells> tiles(5);
    // Tiles without cells stand between and beside tiles with cells, so the iterator has to step
    // over them in the middle of a walk.
    const std::size_t counts[] = {3, 0, 1, 0, 2};
    double next = 0.0;
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        // A strip of cells sharing their side corners: samples 2i, 2i + 1 below, 2i + 2, 2i + 3 above.
        for (std::size_t i = 0; i < 2 * counts[t] + 2; ++i)
            tiles[t].samples.push_back({Vector(i, t, 0), next++});
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(counts[t]); ++i)
            tiles[t].corners.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    }
    // Only the last tile has colours, one per sample like the samples themselves; sample 3 differs
    // so that a wrong index shows up.
    tiles[4].colours.assign(tiles[4].samples.size(), Vector(0.5, 0, 0));
    tiles[4].colours[3] = Vector(1, 0, 0);
    LumaCellList list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    for (LumaTileCells& tile : tiles) list.Append(tile);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list.tiles().size(), 3u);
    EXPECT_EQ(std::distance(list.begin(), list.end()), 6);
    const std::vector<LumaCell> cells = list.ToVector();
    ASSERT_EQ(cells.size(), 6u);
    // The first tile's second cell: samples 2, 4, 5, 3 of samples 0 .. 7.
    EXPECT_EQ(cells[1].corners[0].lux, 2.0);
    EXPECT_EQ(cells[1].corners[1].lux, 4.0);
    EXPECT_EQ(cells[1].corners[2].lux, 5.0);
    EXPECT_EQ(cells[1].corners[3].lux, 3.0);
    EXPECT_EQ(cells[1].corners[1].position, Vector(4, 0, 0));
    EXPECT_EQ(cells[3].corners[0].lux, 10.0);  // the third tile's only cell, after the 8 + 2 samples before
    EXPECT_EQ(cells[3].colours[0], Vector());  // not coloured
    // The tiles hold 8, 2, 4, 2 and 6 samples, so the last one starts at 8 + 2 + 4 + 2 = 16.
    EXPECT_EQ(cells[4].corners[0].lux, 16.0);
    EXPECT_EQ(cells[4].colours[2], Vector(1, 0, 0));  // its corner 2 is sample 3
    EXPECT_EQ(cells[4].colours[0], Vector(0.5, 0, 0));
    // The last cell has i = 1 and the corners 2, 4, 5, 3, so its corner 2 is sample 5. Reading
    // tiles[4] here also shows that Append leaves the tile's samples in place.
    EXPECT_EQ(list.back().corners[2].lux, tiles[4].samples[5].lux);
    std::size_t walked = 0;
    for (const LumaCell& cell : list) EXPECT_EQ(cell.corners[0].lux, cells[walked++].corners[0].lux);
    EXPECT_EQ(walked, 6u);

    LumaCellList moved = std::move(list);
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(list.begin(), list.end());
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.begin(), moved.end());
}

}  // namespace
}  // namespace cinema
