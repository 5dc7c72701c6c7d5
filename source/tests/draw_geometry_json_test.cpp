/*
 * Checks the JSON that describes a projector's beam for drawing: the screen, the image at the
 * anchor's distance, the markers for the throw range and the cones of stacked units. The tests set
 * parameters or the generator's anchor, write the geometry afresh and measure the quads they read
 * back. In the draw frame the beam runs along negative z, so distances appear with a minus sign.
 * The fixture's 1920 by 1080 matrix, width 200 and ratio 1.0 give the base figures that the
 * expected values build on.
 */
#include "projector/object/draw_geometry_json.h"

#include <gtest/gtest.h>

#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

// A quad of the draw geometry read back: its corners (lowest x, highest y), (highest x, highest y), ...
struct Quad {
    Vector p[4];
    explicit Quad(const nlohmann::json& q) {
        for (int i = 0; i < 4; ++i)
            p[i] = Vector(q[i][0].get<double>(), q[i][1].get<double>(), q[i][2].get<double>());
    }
    // Positive only when corner 0 has the lower x, as in the screen, image and marker quads.
    // Height likewise relies on corner 3 lying below corner 0.
    double Width() const { return p[1].x - p[0].x; }
    double Height() const { return p[0].y - p[3].y; }
    Vector Centre() const { return (p[0] + p[1] + p[2] + p[3]) * 0.25; }
};

// Compares corner by corner, so two quads of the same shape listed in a different order do not
// match.
void ExpectSameQuad(const nlohmann::json& a, const nlohmann::json& b, const char* what) {
    const Quad qa(a);
    const Quad qb(b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR((qa.p[i] - qb.p[i]).GetLength(), 0.0, 1e-9) << what << " corner " << i;
    }
}

class DrawGeometryJsonTest : public testing::OneProjectorTest {
protected:
    void SetUp() override {
        // Runs first because it provides the object and container that the lines below fill in.
        OneProjectorTest::SetUp();
        bc_->SetInt32(kProjectorKind, kCustomProjector);
        bc_->SetInt32(kCustomMatrixWidth, 1920);
        bc_->SetInt32(kCustomMatrixHeight, 1080);
        bc_->SetFloat(kProjectorScreenWidth, 200.0);
        bc_->SetFloat(kProjectorThrowRatio, 1.0);
        bc_->SetFloat(kCustomTrMin, 0.8);
        bc_->SetFloat(kCustomTrMax, 2.0);
    }
    nlohmann::json Draw() { return Generator(op_).WriteDrawGeometryJson(op_, bc_); }
    // Sets up a line of units with one unit across. The travel value goes to all four shift
    // limits, and whether the rig fits is stored as given, not worked out here, so the caller has
    // to pass a matching pair.
    void Stack(Int32 units, double travel, bool fits) {
        bc_->SetBool(kStackEnabled, true);
        bc_->SetInt32(kStackUnits, units);
        bc_->SetInt32(kStackUnitsCross, 1);
        bc_->SetFloat(kCustomBodyWidth, 80.0);
        bc_->SetFloat(kCustomBodyHeight, 50.0);
        for (const Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight}) {
            bc_->SetFloat(id, travel);
        }
        bc_->SetBool(kProjectorRigFits, fits);
    }
};

TEST_F(DrawGeometryJsonTest, WithoutAnAnchorTheScreenIsTheImage) {
    const nlohmann::json g = Draw();
    EXPECT_DOUBLE_EQ(g["d_scr"].get<double>(), 200.0);
    ExpectSameQuad(g["screen"], g["far"], "screen and far");
    const Quad far(g["far"]);
    EXPECT_NEAR(far.Width(), 200.0, 1e-9);
    // The height follows the matrix: 200 * 1080 / 1920 = 112.5.
    EXPECT_NEAR(far.Height(), 112.5, 1e-9);
    EXPECT_NEAR(far.p[0].z, -200.0, 1e-9);
    EXPECT_TRUE(g["apexes"].is_array());
    EXPECT_TRUE(g["apexes"].empty());
    EXPECT_TRUE(g.contains("draw_mat"));
}

TEST_F(DrawGeometryJsonTest, AnAnchorFartherAwayWidensTheImageNotTheScreen) {
    const nlohmann::json first = Draw();
    // The first drawing supplies the apex from the offset of its matrix, so the anchor can be
    // placed exactly 300 down the beam.
    const Vector apex(first["draw_mat"]["off"][0].get<double>(), first["draw_mat"]["off"][1].get<double>(),
                      first["draw_mat"]["off"][2].get<double>());
    Generator(op_).anchor = apex + Vector(0.0, 0.0, -300.0);
    Generator(op_).anchor_valid = true;
    bc_->SetFloat(kProjectorShiftH, 0.1);
    bc_->SetFloat(kProjectorShiftV, -0.2);
    const nlohmann::json g = Draw();
    EXPECT_NEAR(g["d_scr"].get<double>(), 300.0, 1e-9);
    const Quad screen(g["screen"]);
    const Quad far(g["far"]);
    // The image grows with the distance, 300 / 200 = 1.5, while the screen keeps its width of 200.
    EXPECT_NEAR(far.Width(), 1.5 * screen.Width(), 1e-9);
    EXPECT_NEAR(far.Height(), 1.5 * screen.Height(), 1e-9);
    EXPECT_NEAR(screen.Width(), 200.0, 1e-9);
    // Screen and image stay concentric even with the lens shifted in both directions.
    EXPECT_NEAR((far.Centre() - screen.Centre()).GetLength(), 0.0, 1e-9);
    // A positive horizontal shift moves the library's centre to +x: the draw frame's x is its negation.
    EXPECT_LT(far.Centre().x, 0.0);
}

TEST_F(DrawGeometryJsonTest, ZeroWidthAndThrowRatioWorkWithTheFloor) {
    bc_->SetFloat(kProjectorScreenWidth, 0.0);
    bc_->SetFloat(kProjectorThrowRatio, 0.0);
    const nlohmann::json g = Draw();
    EXPECT_GE(g["d_scr"].get<double>(), 0.001);
    const Quad screen(g["screen"]);
    // Width and ratio of 0 are both raised to a small floor, so the divisions by them give finite
    // corners.
    EXPECT_NEAR(screen.Width(), 0.001, 1e-12);
    for (const auto& v : g["far"]) EXPECT_TRUE(std::isfinite(v[0].get<double>()));
}

TEST_F(DrawGeometryJsonTest, CustomRangeStartsFromItsFloor) {
    bc_->SetFloat(kCustomTrMin, 0.0);
    bc_->SetFloat(kCustomTrMax, 0.0);
    const nlohmann::json g = Draw();
    // The lower limit of 0 is raised to 0.01, and the upper one follows, so the range is never
    // inverted.
    EXPECT_DOUBLE_EQ(g["tr_min"].get<double>(), 0.01);
    EXPECT_DOUBLE_EQ(g["tr_max"].get<double>(), 0.01);
}

TEST_F(DrawGeometryJsonTest, MarkersAtTheRangeEnds) {
    const nlohmann::json g = Draw();
    const double tr_min = g["tr_min"].get<double>();
    const double tr_max = g["tr_max"].get<double>();
    ASSERT_LT(tr_min, tr_max);
    const Quad screen(g["screen"]);
    ASSERT_EQ(g["markers_width"].size(), 2u);
    ASSERT_EQ(g["markers_l"].size(), 2u);
    // Markers of the first kind keep the screen width and sit where a ratio limit would need them:
    // 0.8 * 200 = 160 and 2.0 * 200 = 400.
    const double distances[2] = {tr_min * 200.0, tr_max * 200.0};
    for (int i = 0; i < 2; ++i) {
        const Quad m(g["markers_width"][i]);
        EXPECT_NEAR(m.Width(), screen.Width(), 1e-9) << i;
        EXPECT_NEAR(m.Height(), screen.Height(), 1e-9) << i;
        EXPECT_NEAR(m.p[0].z, -distances[i], 1e-9) << i;
    }
    const Quad wide(g["markers_l"][0]);
    const Quad narrow(g["markers_l"][1]);
    EXPECT_NEAR(wide.p[0].z, -200.0, 1e-9);
    EXPECT_NEAR(narrow.p[0].z, -200.0, 1e-9);
    // Markers of the second kind stay at distance 200 and vary in width instead: 200 / 0.8 = 250
    // against 200 / 2.0 = 100, a factor of 2.5.
    EXPECT_NEAR(wide.Width() / narrow.Width(), tr_max / tr_min, 1e-9);
}

TEST_F(DrawGeometryJsonTest, RigUnits) {
    struct Case {
        const char* name;
        Int32 units;
        double travel;
        bool fits;
        size_t listed;
    };
    // A single unit is no rig, so its list stays empty; with three units all are listed, whether
    // the rig fits or not.
    const Case cases[] = {
        {"one unit", 1, 1.0, true, 0},
        {"a fitting rig", 3, 1.0, true, 3},
        {"a rig whose outer zones refuse", 3, 0.1, false, 3},
    };
    for (const Case& c : cases) {
        Stack(c.units, c.travel, c.fits);
        const nlohmann::json g = Draw();
        ASSERT_EQ(g["apexes"].size(), c.listed) << c.name;
        for (size_t i = 0; i < c.listed; ++i) {
            const nlohmann::json& unit = g["apexes"][i];
            EXPECT_EQ(unit["apex"][2].get<double>(), 0.0) << c.name;
            EXPECT_EQ(unit["apex"][0].get<double>(), 0.0) << c.name;  // units lie along y
            // Of three units, index 1 is the middle one. It reaches the common image even in a rig
            // that does not fit.
            const bool outer = i != 1;
            if (c.fits || !outer) {
                ExpectSameQuad(unit["c"], g["far"], c.name);
                continue;
            }
            // Its own cone, listed (highest x, highest y), (lowest x, highest y), (lowest x, lowest y), ...
            const Quad own(unit["c"]);
            // These corners run from highest x to lowest, the mirror of the order Quad expects, so
            // Width would be negative and corners are compared directly.
            EXPECT_GT(own.p[0].x, own.p[1].x) << c.name;
            EXPECT_NEAR(own.p[0].y, own.p[1].y, 1e-9) << c.name;
            EXPECT_GT(own.p[1].y, own.p[2].y) << c.name;
            EXPECT_LT(own.p[2].x, own.p[3].x) << c.name;
            // With travel limited to 0.1 the outer units cannot shift onto the common image, so
            // their centres must lie visibly apart from it.
            EXPECT_GT((own.Centre() - Quad(g["far"]).Centre()).GetLength(), 1e-3) << c.name;
        }
    }
    // The unit count is still 3, so switching the stack off must by itself empty the list.
    bc_->SetBool(kStackEnabled, false);
    EXPECT_TRUE(Draw()["apexes"].empty());
}

TEST(WriteQuadJson, KeepsTheGivenOrder) {
    // The corners are neither sorted nor mirrored, and whole numbers are written as 1.0, so they
    // stay floating-point values in the JSON.
    const nlohmann::json q =
        WriteQuadJson(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9), Vector(0, 0, -1));
    EXPECT_EQ(q.dump(), "[[1.0,2.0,3.0],[4.0,5.0,6.0],[7.0,8.0,9.0],[0.0,0.0,-1.0]]");
}

}  // namespace
}  // namespace cinema
