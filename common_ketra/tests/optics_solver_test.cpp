#include "math/optics_solver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_catalogue.h"
#include "math/lens_formula.h"

namespace common_ketra {
namespace {

RelationRecord Relation(int32_t lens, double lo, double hi, double loss_w = -1, double loss_t = -1) {
    RelationRecord r;
    r.IdProjector = 1;
    r.IdLens = lens;
    r.CommercialRatioMin = lo;
    r.CommercialRatioMax = hi;
    r.LuminosityLossW = loss_w;
    r.LuminosityLossT = loss_t;
    return r;
}

// A catalogue projector with a zoom lens 10 (1.2 to 2.0, mounted and selected), a fixed lens 11 (0.8) and
// a long zoom 12 (3.0 to 5.0), 1920 x 1080, 10000 lumens, lengths in centimetres.
OpticsInput CatalogueInput(double units = 100.0) {
    OpticsInput in;
    in.relations = {Relation(10, 1.2, 2.0, 10, 20), Relation(11, 0.8, 0.8), Relation(12, 3.0, 5.0)};
    in.relations[1].PriorityLensesRange = 1;
    in.relations[2].PriorityLensesRange = 2;
    in.id_projector = 1;
    in.db_mode = true;
    in.has_db_data = true;
    in.built_lens_id = 10;
    in.selected_lens_id = 10;
    in.lumens = 10000;
    in.units_per_metre = units;
    return in;
}

OpticsRequest Request(int32_t mode, double scale = 100.0) {
    OpticsRequest r;
    r.mode = mode;
    r.sw = 3.0 * scale;
    r.sw_request = mode == kModeScreenWidth ? 3.0 * scale : 0.0;
    r.distance = 4.5 * scale;
    r.pixel_mm = 2.0;
    r.lux = 1000;
    r.throw_ratio = 1.5;
    return r;
}

TEST(SolveOptics, ScreenWidthMode) {
    OpticsInput in = CatalogueInput();
    in.lens_loss_preference = true;
    const OpticsResult r = SolveOptics(in, Request(kModeScreenWidth));
    EXPECT_DOUBLE_EQ(r.sw, 300);
    EXPECT_DOUBLE_EQ(r.throw_ratio, 1.5);
    EXPECT_DOUBLE_EQ(r.distance, 450);
    EXPECT_DOUBLE_EQ(r.pixel_mm, 10.0 * 300 / 1920);
    EXPECT_DOUBLE_EQ(r.height, 168.75);
    const double loss = 10 + 10 * 0.3 / 0.8;  // linear over the commercial range
    EXPECT_DOUBLE_EQ(r.lens_loss_percent, loss);
    EXPECT_DOUBLE_EQ(r.lumens_out, 10000 * (1 - loss / 100));
    EXPECT_DOUBLE_EQ(r.lux, r.lumens_out / (0.5625 * 9.0));
    EXPECT_DOUBLE_EQ(r.tr_min, 0.8);
    EXPECT_DOUBLE_EQ(r.tr_max, 5.0);
    EXPECT_TRUE(r.tr_range_trusted);
    EXPECT_DOUBLE_EQ(r.dist_low, 240);
    EXPECT_DOUBLE_EQ(r.dist_high, 1500);
    EXPECT_EQ(r.windows.size(), 3u);
    EXPECT_EQ(r.selected_window, 0);
    EXPECT_EQ(r.lens_count, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.display_h, 1920);
    EXPECT_EQ(r.display_v, 1080);
    EXPECT_TRUE(r.store_sw_request);
    EXPECT_DOUBLE_EQ(r.sw_request, 300);
    EXPECT_DOUBLE_EQ(r.sw_wanted, 300);
    EXPECT_DOUBLE_EQ(r.l_needed, 450);
    EXPECT_DOUBLE_EQ(r.pixel_request, 2.0);
    EXPECT_DOUBLE_EQ(r.lux_request, 1000);

    // The throw ratio is clamped into the range, then into the selected lens's window.
    OpticsRequest far = Request(kModeScreenWidth);
    far.throw_ratio = 2.6;
    EXPECT_DOUBLE_EQ(SolveOptics(in, far).throw_ratio, 2.0);
    far.throw_ratio = 7.0;
    in.selected_lens_id = 12;
    EXPECT_DOUBLE_EQ(SolveOptics(in, far).throw_ratio, 5.0);
    EXPECT_EQ(SolveOptics(in, far).selected_window, 2);
}

TEST(SolveOptics, DistancePixelAndIlluminanceModes) {
    OpticsInput in = CatalogueInput();
    const OpticsResult d = SolveOptics(in, Request(kModeDistance));
    EXPECT_DOUBLE_EQ(d.sw, 300);
    EXPECT_DOUBLE_EQ(d.distance, 450);
    EXPECT_TRUE(d.store_sw_request);
    EXPECT_DOUBLE_EQ(d.sw_request, 300);

    const OpticsResult p = SolveOptics(in, Request(kModePixelSize));
    EXPECT_DOUBLE_EQ(p.sw, 2.0 * 1920 / 10.0);  // 2 mm per pixel: 384 cm
    EXPECT_DOUBLE_EQ(p.pixel_mm, 2.0);
    EXPECT_DOUBLE_EQ(p.distance, 1.5 * 384);
    in.pixel_scale = 2;  // quad-pixel drive doubles the displayed pixels
    const OpticsResult quad = SolveOptics(in, Request(kModePixelSize));
    EXPECT_DOUBLE_EQ(quad.sw, 768);
    EXPECT_EQ(quad.display_h, 3840);
    EXPECT_EQ(quad.display_v, 2160);
    in.pixel_scale = 1;

    // Illuminance: the width giving the requested lux, with and without lens loss.
    const OpticsResult lux = SolveOptics(in, Request(kModeIlluminance));
    EXPECT_NEAR(lux.sw, 100 * std::sqrt(10000 / (1000 * 0.5625)), 1e-9);
    EXPECT_NEAR(lux.lux, 1000, 1e-9);
    in.lens_loss_preference = true;
    const OpticsResult lossy = SolveOptics(in, Request(kModeIlluminance));
    const double loss = 10 + 10 * 0.3 / 0.8;
    EXPECT_NEAR(lossy.sw, 100 * std::sqrt(10000 * (1 - loss / 100) / 562.5), 1e-9);
    EXPECT_NEAR(lossy.lux, 1000, 1e-9);
    // With a scene distance the loss follows the ratio of each iteration's width.
    OpticsRequest scene = Request(kModeIlluminance);
    scene.scene_distance = 600;
    const OpticsResult at_scene = SolveOptics(in, scene);
    EXPECT_NEAR(at_scene.lux, 1000, 0.01);
    EXPECT_DOUBLE_EQ(at_scene.distance, 600);
    EXPECT_DOUBLE_EQ(at_scene.throw_ratio, 600 / at_scene.sw);
}

TEST(SolveOptics, MetresAndCentimetresGiveTheSameAnswers) {
    for (const int32_t mode : {kModeScreenWidth, kModeDistance, kModePixelSize, kModeIlluminance}) {
        for (const double scene : {0.0, 5.2}) {
            OpticsInput cm = CatalogueInput(100.0);
            OpticsInput m = CatalogueInput(1.0);
            cm.lens_loss_preference = m.lens_loss_preference = true;
            OpticsRequest rc = Request(mode, 100.0);
            OpticsRequest rm = Request(mode, 1.0);
            rc.scene_distance = scene * 100;
            rm.scene_distance = scene;
            const OpticsResult a = SolveOptics(cm, rc);
            const OpticsResult b = SolveOptics(m, rm);
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " scene " << scene);
            EXPECT_NEAR(a.sw, 100 * b.sw, 1e-9 * a.sw);
            EXPECT_NEAR(a.distance, 100 * b.distance, 1e-9 * a.distance);
            EXPECT_NEAR(a.l_needed, 100 * b.l_needed, 1e-9 * a.distance);
            EXPECT_NEAR(a.throw_ratio, b.throw_ratio, 1e-12);
            EXPECT_NEAR(a.pixel_mm, b.pixel_mm, 1e-12);
            EXPECT_NEAR(a.lux, b.lux, 1e-9 * a.lux);
            EXPECT_EQ(a.lens_count, b.lens_count);
            EXPECT_EQ(a.status, b.status);
        }
    }
    // A scale of 0 or below is metres.
    OpticsInput zero = CatalogueInput(0.0);
    const OpticsResult z = SolveOptics(zero, Request(kModePixelSize, 1.0));
    EXPECT_DOUBLE_EQ(z.sw, 2.0 * 1920 / 1000.0);
    OpticsRequest empty;
    empty.mode = kModeScreenWidth;
    EXPECT_DOUBLE_EQ(SolveOptics(OpticsInput(), empty).sw, 0.05);
}

TEST(SolveOptics, StartingThrowRatioAndMissingLumens) {
    OpticsInput custom;
    custom.SetCustom(1920, 1080, 0, 0.5, 2.0);
    OpticsRequest r;
    r.sw = 200;
    r.lux = 0.01;
    custom.units_per_metre = 100;
    const OpticsResult c = SolveOptics(custom, r);
    EXPECT_DOUBLE_EQ(c.throw_ratio, 1.0);
    EXPECT_EQ(c.lumens_out, 0.0);
    EXPECT_DOUBLE_EQ(c.lux, 0.1);  // the request, floored
    EXPECT_EQ(c.lens_count, -1);
    EXPECT_EQ(c.status, 0);
    EXPECT_TRUE(c.windows.empty());
    EXPECT_TRUE(c.tr_range_trusted);
    EXPECT_DOUBLE_EQ(c.tr_min, 0.5);

    OpticsInput cat = CatalogueInput();
    OpticsRequest none = Request(kModeScreenWidth);
    none.throw_ratio = 0;
    EXPECT_DOUBLE_EQ(SolveOptics(cat, none).throw_ratio, 1.2);  // the smaller commercial bound

    // Illuminance mode without lumens: the width stays at the request's width, 5 cm when there is none.
    OpticsRequest lux = Request(kModeIlluminance);
    custom.lumens = 0;
    EXPECT_DOUBLE_EQ(SolveOptics(custom, lux).sw, 300);
    lux.sw = 0;
    EXPECT_DOUBLE_EQ(SolveOptics(custom, lux).sw, 5);
}

TEST(SolveOptics, DistanceModeFormulaRange) {
    OpticsInput in = CatalogueInput();
    in.use_formula_range = true;
    in.relations[0].FormulaRatioLWL = "L/3";    // 1.5 at 4.5 m
    in.relations[0].FormulaRatioLTL = "L/2,5";  // 1.8
    OpticsRequest req = Request(kModeDistance);
    req.throw_ratio = 1.2;
    EXPECT_DOUBLE_EQ(SolveOptics(in, req).throw_ratio, 1.5);
    req.throw_ratio = 1.7;
    EXPECT_DOUBLE_EQ(SolveOptics(in, req).throw_ratio, 1.7);
    in.relations[0].FormulaRatioLTL = "X";  // one formula evaluates: it pins the ratio
    EXPECT_DOUBLE_EQ(SolveOptics(in, req).throw_ratio, 1.5);
    in.relations[0].FormulaRatioLWL = "";
    EXPECT_DOUBLE_EQ(SolveOptics(in, req).throw_ratio, 1.7);  // none: unchanged
}

TEST(SolveOptics, TargetDragAndLockedLens) {
    OpticsInput in = CatalogueInput();
    OpticsRequest req = Request(kModeScreenWidth);
    req.throw_ratio = 0.5;
    EXPECT_DOUBLE_EQ(SolveOptics(in, req).throw_ratio, 1.2);
    req.target_drag = true;
    const OpticsResult drag = SolveOptics(in, req);
    EXPECT_DOUBLE_EQ(drag.throw_ratio, 0.5);  // not clamped before the scene distance sets it
    EXPECT_FALSE(drag.store_sw_request);
    EXPECT_EQ(drag.sw_request, 0.0);
    req.mode = kModeDistance;  // the drag flag does not hold in distance mode
    EXPECT_TRUE(SolveOptics(in, req).store_sw_request);

    in.lens_locked = true;
    OpticsRequest locked = Request(kModeScreenWidth);
    locked.previous_lens_count = 0;
    const OpticsResult l = SolveOptics(in, locked);
    EXPECT_EQ(l.lens_count, -1);
    EXPECT_EQ(l.status, 1);           // follows the previous count
    EXPECT_DOUBLE_EQ(l.tr_min, 1.2);  // the locked lens's own range
    EXPECT_DOUBLE_EQ(l.tr_max, 2.0);
    in.id_projector = 0;
    locked.previous_lens_count = -1;
    EXPECT_EQ(SolveOptics(in, locked).status, 2);
}

TEST(SolveOptics, NeededDistanceFollowsTheWantedWidth) {
    OpticsInput in = CatalogueInput();
    in.lens_locked = true;  // range 1.2 to 2.0
    OpticsRequest req = Request(kModeScreenWidth);
    req.sw_request = 300;
    req.throw_ratio = 1.5;
    req.scene_distance = 900;  // the width is clamped to 450 (ratio 2.0)
    const OpticsResult r = SolveOptics(in, req);
    EXPECT_DOUBLE_EQ(r.sw, 450);
    EXPECT_DOUBLE_EQ(r.sw_wanted, 300);
    EXPECT_DOUBLE_EQ(r.l_needed, 600);  // 900 clamped to 2.0 x 300
    EXPECT_DOUBLE_EQ(r.sw_request, 300);
}

TEST(SnapScreenWidthOutOfLensGap, MovesIntoTheNearestWindow) {
    OpticsInput in = CatalogueInput();
    // 500 / 200 = 2.5 lies between lens 10 (up to 2.0, selected) and lens 12 (from 3.0).
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 200, 500), 500 / (2.0 * 0.999999));
    EXPECT_DOUBLE_EQ(ClampScreenWidthToThrow(in, 0, 0, 200, 500), 500 / (2.0 * 0.999999));
    OpticsRequest req = Request(kModeScreenWidth);
    req.sw_request = 200;
    req.scene_distance = 500;
    const OpticsResult solved = SolveOptics(in, req);
    EXPECT_DOUBLE_EQ(solved.sw, 500 / (2.0 * 0.999999));
    EXPECT_DOUBLE_EQ(solved.throw_ratio, 2.0 * 0.999999);
    EXPECT_EQ(solved.lens_count, 1);

    // Covered, or within 2 % of the fixed lens: unchanged.
    EXPECT_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 300, 500), 300);
    EXPECT_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 500 / 0.81, 500), 500 / 0.81);

    // Not a loaded catalogue projector, or a locked lens: unchanged.
    OpticsInput other = in;
    other.lens_locked = true;
    EXPECT_EQ(SnapScreenWidthOutOfLensGap(other, 0, 0, 200, 500), 200);
    other = in;
    other.db_mode = false;
    EXPECT_EQ(SnapScreenWidthOutOfLensGap(other, 0, 0, 200, 500), 200);
    other = in;
    other.has_db_data = false;
    EXPECT_EQ(SnapScreenWidthOutOfLensGap(other, 0, 0, 200, 500), 200);
    EXPECT_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 0.0005, 500), 0.0005);
}

TEST(SnapScreenWidthOutOfLensGap, MiddleOfTheGapAndTheSelectedLens) {
    OpticsInput in = CatalogueInput();
    in.relations = {Relation(1, 1.0, 1.5), Relation(2, 2.5, 3.0)};
    in.selected_lens_id = 99;
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 200, 400), 400 / (1.5 * 0.999999));  // u = 2.0
    in.relations = {Relation(1, 1.0, 1.5), Relation(2, 2.1, 3.0)};
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 200, 400), 400 / (2.1 * 1.000001));
    in.selected_lens_id = 1;  // nearest on its own side: chosen although lens 2 is nearer
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 200, 400), 400 / (1.5 * 0.999999));
    in.relations = {Relation(1, 1.0, 1.5), Relation(3, 1.6, 1.8), Relation(2, 2.1, 3.0)};
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 200, 400), 400 / (2.1 * 1.000001));
    in.relations = {Relation(1, 2.6, 3.0)};  // nothing below
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 200, 400), 400 / (2.6 * 1.000001));
}

TEST(SnapScreenWidthOutOfLensGap, StopsAfterSixCollections) {
    // A tele end that grows with the width (1 + SW in metres) moves the window at every collection.
    OpticsInput in = CatalogueInput(1.0);
    in.relations = {Relation(1, 0.5, 1.0)};
    in.relations[0].FormulaRatioLTSW = "1+SW";
    in.selected_lens_id = 1;
    double x = 1.0;
    for (int i = 0; i < 6; ++i) {
        const double hi = EvaluateLensFormula("1+SW", x, 0, 1920, 1080).value;
        x = 5.0 / (hi * 0.999999);
    }
    EXPECT_DOUBLE_EQ(SnapScreenWidthOutOfLensGap(in, 0, 0, 1.0, 5.0), x);
}

TEST(ResyncOpticsToTarget, WidthRatioAndTheHonouredValue) {
    OpticsInput in = CatalogueInput();
    OpticsRequest req = Request(kModeScreenWidth);
    req.sw_request = 320;
    const ResyncedOptics r = ResyncOpticsToTarget(in, req, 480);
    EXPECT_TRUE(r.valid);
    EXPECT_DOUBLE_EQ(r.screen_width, 320);
    EXPECT_DOUBLE_EQ(r.throw_ratio, 1.5);
    EXPECT_DOUBLE_EQ(r.distance, 480);
    EXPECT_FALSE(r.has_lux || r.has_pixel);

    EXPECT_FALSE(ResyncOpticsToTarget(in, Request(kModeDistance), 480).valid);
    EXPECT_FALSE(ResyncOpticsToTarget(in, req, 0.0009).valid);

    const ResyncedOptics p = ResyncOpticsToTarget(in, Request(kModePixelSize), 450);
    EXPECT_TRUE(p.has_pixel);
    EXPECT_DOUBLE_EQ(p.pixel_mm, 10.0 * 300 / 1920);
    in.lens_loss_preference = true;
    const ResyncedOptics l = ResyncOpticsToTarget(in, Request(kModeIlluminance), 450);
    EXPECT_TRUE(l.has_lux);
    EXPECT_DOUBLE_EQ(l.lux, 10000 * (1 - 0.1375) / (9.0 * 0.5625));
    in.has_db_data = false;
    EXPECT_FALSE(ResyncOpticsToTarget(in, Request(kModeIlluminance), 450).has_lux);
}

TEST(OpticsHelpers, LossCoverCountReselectAndCustom) {
    OpticsInput in = CatalogueInput();
    EXPECT_EQ(LensLossForRelation(in, 1.5), 0.0);  // the preference is off
    in.lens_loss_preference = true;
    EXPECT_DOUBLE_EQ(LensLossForRelation(in, 2.0), 20.0);
    in.built_lens_id = 11;
    EXPECT_EQ(LensLossForRelation(in, 2.0), 0.0);  // no losses given
    in.built_lens_id = 10;

    EXPECT_EQ(LockedLensCoverCount(in, 0, 300, 450, 1.5), -1);  // not locked
    in.lens_locked = true;
    EXPECT_EQ(LockedLensCoverCount(in, 0, 300, 450, 1.5), 1);
    EXPECT_EQ(LockedLensCoverCount(in, 0, 300, 450, 2.0002), 1);
    EXPECT_EQ(LockedLensCoverCount(in, 0, 300, 450, 2.0003), 0);
    EXPECT_EQ(LockedLensCoverCount(in, 0, 300, 450, 1.19985), 0);
    in.built_lens_id = 77;
    EXPECT_EQ(LockedLensCoverCount(in, 0, 300, 450, 1.5), -1);

    in = CatalogueInput();
    OpticsRequest req = Request(kModeScreenWidth);
    const OptionalThrowRatio tr = ThrowRatioToReselectLens(in, req, 600);
    EXPECT_TRUE(tr.valid);
    EXPECT_DOUBLE_EQ(tr.value, 2.0);
    EXPECT_FALSE(ThrowRatioToReselectLens(in, req, 0.0005).valid);
    req.sw = 0.01;
    EXPECT_FALSE(ThrowRatioToReselectLens(in, req, 600).valid);
    in.lens_locked = true;
    EXPECT_FALSE(ThrowRatioToReselectLens(in, Request(kModeScreenWidth), 600).valid);

    OpticsInput custom;
    custom.SetCustom(1, -5, -100, 0, 0);
    EXPECT_EQ(custom.matrix_h, 1);
    EXPECT_EQ(custom.matrix_v, 1);
    EXPECT_EQ(custom.lumens, 0.0);
    EXPECT_EQ(custom.custom_tr_min, 0.01);
    EXPECT_EQ(custom.custom_tr_max, 1.5);
    custom.SetCustom(1920, 1200, 5000, 3.0, 0.005);
    EXPECT_EQ(custom.custom_tr_min, 0.01);
    EXPECT_EQ(custom.custom_tr_max, 3.0);

    EXPECT_EQ(ProjectorPixelScale(true, true, true), 2);
    EXPECT_EQ(ProjectorPixelScale(false, true, true), 1);
    EXPECT_EQ(ProjectorPixelScale(true, false, true), 1);
    EXPECT_EQ(ProjectorPixelScale(true, true, false), 1);
    EXPECT_EQ(CalculationModeIndex(1), 0);
    EXPECT_EQ(CalculationModeIndex(2), 1);
    EXPECT_EQ(CalculationModeIndex(4), 3);
    EXPECT_EQ(CalculationModeIndex(0), 0);
    EXPECT_EQ(CalculationModeIndex(5), 0);
}

TEST(RelationsOfProjector, CopiesWithoutThePolygon) {
    testing::EngineCatalogue catalogue(R"SQL(
INSERT INTO Brands VALUES (1, 'Orbis');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES (1, 1, 'P1', 'P1'), (2, 1, 'P2', 'P2');
INSERT INTO Lenses (IdLens, Ref, Label) VALUES (10, 'R10', 'L10'), (11, 'R11', 'L11');
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, ImageCirclePolygon) VALUES
    (1, 10, 1.2, 2.0, '[{"x":0,"y":0},{"x":1,"y":0},{"x":0,"y":1}]'), (2, 11, 0.8, 0.8, NULL),
    (1, 11, 0.8, 0.8, NULL);
)SQL");
    ASSERT_TRUE(catalogue.loaded());
    const std::vector<RelationRecord> rels = RelationsOfProjector(catalogue.db(), 1);
    ASSERT_EQ(rels.size(), 2u);
    EXPECT_EQ(rels[0].IdLens, 10);
    EXPECT_EQ(rels[1].IdLens, 11);
    EXPECT_TRUE(rels[0].ImageCirclePolygon.empty());
    EXPECT_TRUE(rels[0].ImageCirclePoints.empty());
    EXPECT_DOUBLE_EQ(rels[0].CommercialRatioMax, 2.0);
    EXPECT_TRUE(RelationsOfProjector(catalogue.db(), 0).empty());
}

}  // namespace
}  // namespace common_ketra
