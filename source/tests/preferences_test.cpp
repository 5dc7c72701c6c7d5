#include "preferences.h"

#include <gtest/gtest.h>

#include "host/background.h"
#include "host/document.h"
#include "host/module.h"
#include "host/world.h"
#include "net/network_settings.h"
#include "startup/plugin_main.h"

namespace cinema {
namespace {

class Preferences : public testing::Test {
protected:
    void SetUp() override { ClearWorldPluginData(); }
    void TearDown() override { ClearWorldPluginData(); }

    static void Store(Int32 id, Float value) {
        ASSERT_TRUE(EnsurePreferenceDefaults());
        ASSERT_TRUE(EditWorldPluginData(kPreferencesId, [&](BaseContainer& c) { c.SetFloat(id, value); }));
    }
    static Float Stored(Int32 id) { return GetWorldPluginData(kPreferencesId)->GetFloat(id, -99.0); }
};

TEST_F(Preferences, ReadersAnswerDefaultsWithoutContainer) {
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1000(), 0.3);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1001(), 0.1);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1010(), 28.0);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1011(), 22.0);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1012(), 0.2);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GaugeBarThickness(), 4.0);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GaugeLengthFraction(), 0.9);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1182(), 0.12);
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1183(), 0.7);
    EXPECT_EQ(ProjectorPreferences::GetCount1051(), 3);
    EXPECT_FALSE(ProjectorPreferences::GaugeOrientation());
    EXPECT_TRUE(ProjectorPreferences::BeamFadeEnabled());
    EXPECT_TRUE(ProjectorPreferences::GetFlag1050());
    EXPECT_TRUE(ProjectorPreferences::UpdateCheckEnabled());
    EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
    EXPECT_FALSE(ProjectorPreferences::GetFileName1180().IsPopulated());
    Float x = 5, y = 5;
    EXPECT_FALSE(ProjectorPreferences::GaugePosition(x, y));
    EXPECT_EQ(x, 5);
    for (const OverlayPlacement p :
         {ProjectorPreferences::OverlayPlacement(), ProjectorPreferences::LumaLegendPlacement()}) {
        EXPECT_EQ(p.x, 0.0);
        EXPECT_EQ(p.y, 1.0);
        EXPECT_EQ(p.scale, 1.0);
    }
    // Reading never creates the container.
    EXPECT_EQ(GetWorldPluginData(kPreferencesId), nullptr);
    // The gradient sampler falls back to the default gradient: 0.27 at the start, black from 0.66 on.
    Float rows[3] = {-1, -1, -1};
    ASSERT_TRUE(SampleBeamFadeRows(nullptr, rows, 3));
    EXPECT_NEAR(rows[0], 0.27, 1e-12);
    EXPECT_GT(rows[1], 0.0);
    EXPECT_LT(rows[1], 0.27);
    EXPECT_EQ(rows[2], 0.0);
}

TEST_F(Preferences, ReadersClampStoredValues) {
    struct Case {
        Int32 id;
        Float stored;
        Float (*read)();
        Float expected;
    };
    const Case cases[] = {
        {kPrefOverlayScale, 10.0, [] { return ProjectorPreferences::OverlayPlacement().scale; }, 4.0},
        {kPrefOverlayScale, 0.1, [] { return ProjectorPreferences::OverlayPlacement().scale; }, 0.25},
        {kPrefHandleIconSize, 3.0, &ProjectorPreferences::GetReal1010, 12.0},
        {kPrefHandleIconSize, 30.4, &ProjectorPreferences::GetReal1010, 30.4},  // reals come unrounded
        {kPrefLumaLegendY, -2.0, [] { return ProjectorPreferences::LumaLegendPlacement().y; }, 0.0},
        {kPrefReal1000, 1.0 / 0.0, &ProjectorPreferences::GetReal1000, 1.0},
        {kPrefReal1000, 0.0 / 0.0, &ProjectorPreferences::GetReal1000, 0.3},
        {kPrefOwnLightCount, 7.49, [] { return Float(ProjectorPreferences::GetCount1051()); }, 7.0},
        {kPrefOwnLightCount, 7.5, [] { return Float(ProjectorPreferences::GetCount1051()); }, 8.0},
        {kPrefOwnLightCount, 1000.0, [] { return Float(ProjectorPreferences::GetCount1051()); }, 100.0},
        {kPrefLensLoss, 0.49, [] { return Float(ProjectorPreferences::LensLossPreference()); }, 0.0},
        {kPrefLensLoss, 0.5, [] { return Float(ProjectorPreferences::LensLossPreference()); }, 1.0},
        {kPrefCameraMapping, 0.49, [] { return Float(ProjectorPreferences::GetFlag1050()); }, 0.0},
        {kPrefGaugeOrientation, 1.0, [] { return Float(ProjectorPreferences::GaugeOrientation()); }, 1.0},
    };
    for (const Case& c : cases) {
        Store(c.id, c.stored);
        EXPECT_DOUBLE_EQ(c.read(), c.expected) << c.id << " " << c.stored;
    }
    // A value of another kind reads as the default.
    ASSERT_TRUE(
        EditWorldPluginData(kPreferencesId, [](BaseContainer& c) { c.SetString(kPrefReal1001, "x"); }));
    EXPECT_DOUBLE_EQ(ProjectorPreferences::GetReal1001(), 0.1);
}

TEST_F(Preferences, EnsureDefaultsFillsOnlyWhatIsMissing) {
    BaseContainer partial(kPreferencesId);
    partial.SetFloat(kPrefReal1000, 0.8);
    partial.SetFloat(kPrefGaugePositionX, 0.25);
    ASSERT_TRUE(SetWorldPluginData(kPreferencesId, partial));
    const auto prefs = EnsurePreferenceDefaults();
    ASSERT_NE(prefs, nullptr);
    EXPECT_DOUBLE_EQ(prefs->GetFloat(kPrefReal1000), 0.8);
    EXPECT_DOUBLE_EQ(prefs->GetFloat(kPrefGaugePositionX), 0.25);
    EXPECT_DOUBLE_EQ(prefs->GetFloat(kPrefGaugePositionY), -1.0);
    for (const PreferenceRange& row : PreferenceTable()) {
        ASSERT_TRUE(prefs->Contains(row.id)) << row.id;
        if (row.id != kPrefReal1000) {
            EXPECT_DOUBLE_EQ(prefs->GetFloat(row.id), row.def) << row.id;
        }
    }
    // The default gradient, knot by knot.
    EXPECT_DOUBLE_EQ(prefs->GetFloat(kPrefGradientKnotCount), 2.0);
    const Float knots[8] = {0.0, 0.27, 0.2476, 3.0, 0.66, 0.0, 0.5, 3.0};
    for (Int32 i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(prefs->GetFloat(kPrefGradientKnotFirst + i), knots[i]) << i;
    EXPECT_EQ(PreferenceTable().size(), 21u);
    EXPECT_EQ(FindPreferenceRange(kPrefGaugePositionY)->min, -1.0);
    EXPECT_EQ(FindPreferenceRange(kPrefProxy), nullptr);
    // No container can be made: none is answered.
    ClearWorldPluginData();
    FailNextWorldWrites(1);
    EXPECT_EQ(EnsurePreferenceDefaults(), nullptr);
}

TEST_F(Preferences, GaugeWriters) {
    ASSERT_TRUE(ProjectorPreferences::SetGaugeSize(0.1234, 3.5));
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugeLengthFraction), 0.124);
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugeBarThickness), 4.0);
    ASSERT_TRUE(ProjectorPreferences::SetGaugeSize(0.01, 100.0));
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugeLengthFraction), 0.1);
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugeBarThickness), 24.0);

    Float x = 9, y = 9;
    ASSERT_TRUE(ProjectorPreferences::SetGaugePosition(-0.2, 0.5));
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugePositionX), -1.0);
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugePositionY), -1.0);
    ASSERT_TRUE(ProjectorPreferences::SetGaugePosition(0.3, -0.4));
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugePositionX), 0.3);
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugePositionY), -0.4);
    EXPECT_FALSE(ProjectorPreferences::GaugePosition(x, y));
    ASSERT_TRUE(ProjectorPreferences::SetGaugePosition(1.7, 0.5));
    ASSERT_TRUE(ProjectorPreferences::GaugePosition(x, y));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 0.5);

    ClearWorldPluginData();
    FailNextWorldWrites(1);
    EXPECT_FALSE(ProjectorPreferences::SetGaugeSize(0.5, 4));
    EXPECT_EQ(GetWorldPluginData(kPreferencesId), nullptr);
}

TEST_F(Preferences, PlacementsRoundToThousandthsAndClamp) {
    ASSERT_TRUE(ProjectorPreferences::SetOverlayPlacement({0.12345, 1.5, 0.1}));
    EXPECT_DOUBLE_EQ(Stored(kPrefOverlayX), 0.123);
    EXPECT_DOUBLE_EQ(Stored(kPrefOverlayY), 1.0);
    EXPECT_DOUBLE_EQ(Stored(kPrefOverlayScale), 0.25);
    ASSERT_TRUE(ProjectorPreferences::SetLumaLegendPlacement({0.0005, 0.9994, 2.0004}));
    const OverlayPlacement p = ProjectorPreferences::LumaLegendPlacement();
    EXPECT_DOUBLE_EQ(p.x, 0.001);
    EXPECT_DOUBLE_EQ(p.y, 0.999);
    EXPECT_DOUBLE_EQ(p.scale, 2.0);
    // An identifier without a row is skipped.
    ASSERT_TRUE(StorePreferenceClamped(kPrefOverlayX, 4242, kPrefOverlayScale, {0.5, 0.5, 3.0}));
    EXPECT_FALSE(GetWorldPluginData(kPreferencesId)->Contains(4242));
    EXPECT_DOUBLE_EQ(Stored(kPrefOverlayScale), 3.0);

    const OverlayLayout layout{100.0, 300.0, 50.0, 50.0};
    EXPECT_DOUBLE_EQ(layout.FractionX(150.0), 0.25);
    EXPECT_DOUBLE_EQ(layout.FractionX(20.0), 0.0);
    EXPECT_DOUBLE_EQ(layout.FractionX(400.0), 1.0);
    EXPECT_DOUBLE_EQ(layout.FractionY(60.0), 0.0);
    const OverlayLayout reversed{300.0, 100.0, 0.0, 10.0};
    EXPECT_DOUBLE_EQ(reversed.FractionX(200.0), 0.0);
    EXPECT_DOUBLE_EQ(reversed.FractionY(5.0), 0.5);
}

TEST_F(Preferences, GradientKnotsStoreAndLoad) {
    BaseContainer bc;
    Gradient g;
    EXPECT_FALSE(LoadGradientKnots(&bc, &g));
    EXPECT_FALSE(LoadGradientKnots(nullptr, &g));
    bc.SetFloat(kPrefGradientKnotCount, 1.0);
    EXPECT_FALSE(LoadGradientKnots(&bc, &g));
    // Twenty stored knots load as sixteen, white, with the stored shape.
    Gradient many;
    for (Int32 i = 0; i < 20; ++i) many.InsertKnot({Vector(0.2, 0.3, 0.4), 0.05 * i, 0.05 * i, 0.4, i, 1});
    StoreGradientKnots(bc, many);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kPrefGradientKnotCount), 16.0);
    bc.SetFloat(kPrefGradientKnotCount, 20.0);
    bc.SetFloat(kPrefGradientKnotFirst + 4 * 3 + 3, 2.6);
    ASSERT_TRUE(LoadGradientKnots(&bc, &g));
    ASSERT_EQ(g.GetKnotCount(), 16);
    EXPECT_EQ(g.GetData(kGradientPropertyMode).GetInt32(), 1);
    EXPECT_EQ(g.GetKnot(5).col, Vector(1.0, 1.0, 1.0));
    EXPECT_DOUBLE_EQ(g.GetKnot(5).pos, 0.25);
    EXPECT_DOUBLE_EQ(g.GetKnot(5).brightness, 0.25);
    EXPECT_DOUBLE_EQ(g.GetKnot(5).bias, 0.4);
    EXPECT_EQ(g.GetKnot(5).index, 5);
    EXPECT_EQ(g.GetKnot(3).interpolation, 3);
    // Missing knot values take their defaults.
    BaseContainer sparse;
    sparse.SetFloat(kPrefGradientKnotCount, 2.0);
    ASSERT_TRUE(LoadGradientKnots(&sparse, &g));
    EXPECT_EQ(g.GetKnot(1), (GradientKnot{Vector(1.0, 1.0, 1.0), 1.0, 0.0, 0.5, 1, 0}));
    // An empty gradient stores a count of 0 and nothing else.
    BaseContainer empty;
    StoreGradientKnots(empty, Gradient());
    EXPECT_EQ(empty.Size(), 1u);
}

TEST_F(Preferences, BeamFadeSamplingFollowsTheStoredGradient) {
    Float rows[2] = {-1, -1};
    EXPECT_FALSE(SampleBeamFadeRows(nullptr, rows, 1));
    EXPECT_FALSE(SampleBeamFadeRows(nullptr, nullptr, 4));
    EXPECT_EQ(rows[0], -1);
    ASSERT_TRUE(EnsurePreferenceDefaults());
    // A stored ramp from 0.2 up to 1.5 (clamped to 1 when sampled).
    Gradient ramp;
    ramp.InsertKnot({Vector(1, 1, 1), 0.2, 0.0, 0.5, 0, kGradientInterpolationLinear});
    ramp.InsertKnot({Vector(1, 1, 1), 1.5, 1.0, 0.5, 1, kGradientInterpolationLinear});
    ASSERT_TRUE(EditWorldPluginData(kPreferencesId, [&](BaseContainer& c) { StoreGradientKnots(c, ramp); }));
    ASSERT_TRUE(SampleBeamFadeRows(GetActiveDocument(), rows, 2));
    EXPECT_DOUBLE_EQ(rows[0], 0.2);
    EXPECT_DOUBLE_EQ(rows[1], 1.0);
    GeData value;
    PreferenceGradient(value);
    ASSERT_NE(GetGradient(value), nullptr);
    EXPECT_EQ(GetGradient(value)->GetKnotCount(), 2);
    EXPECT_DOUBLE_EQ(GetGradient(value)->GetKnot(1).brightness, 1.5);
    FailNextGradientPreparations(1);
    EXPECT_FALSE(SampleBeamFadeRows(nullptr, rows, 2));

    const GradientKnots knots{{{0.0, 0.0, 0.5, 1.0}, {1.0, 1.0, 0.5, 1.0}}};
    std::vector<Float> out = {9.0};
    ASSERT_TRUE(knots.Sample({0.0, 0.25, 2.0}, out));
    EXPECT_EQ(out, (std::vector<Float>{0.0, 0.25, 1.0}));
    const GradientKnots single{{{0.0, 0.0, 0.5, 1.0}}};
    EXPECT_FALSE(single.Sample({0.5}, out));
}

TEST_F(Preferences, NetworkSettingsReachTheNetworkConfiguration) {
    common_ketra::ApplyNetworkPreferences("stale", "stale");
    ProjectorPreferences::ApplyNetworkSettings();
    EXPECT_EQ(common_ketra::GetNetworkPreferences().proxy, "");
    EXPECT_EQ(common_ketra::GetNetworkPreferences().ca_bundle, "");
    ASSERT_TRUE(EnsurePreferenceDefaults());
    ASSERT_TRUE(EditWorldPluginData(kPreferencesId, [](BaseContainer& c) {
        c.SetString(kPrefProxy, "http://user:secret@proxy.example:3128");
        c.SetFilename(kPrefCaBundle, Filename("/etc/company/roots.pem"));
    }));
    // The program-started message hands them over before any download.
    EXPECT_EQ(c4d_main(kActionMessage, reinterpret_cast<void*>(std::intptr_t(kMessageProgramStarted)),
                       nullptr, nullptr),
              -1);
    // The message also starts the catalogue's update check: it ends before later tests change what it reads.
    maxon::WaitForAllBackgroundJobs();
    EXPECT_EQ(common_ketra::GetNetworkPreferences().proxy, "http://user:secret@proxy.example:3128");
    EXPECT_EQ(common_ketra::GetNetworkPreferences().ca_bundle, "/etc/company/roots.pem");
    EXPECT_EQ(common_ketra::RedactProxyCredentials(common_ketra::GetNetworkPreferences().proxy),
              "http://***@proxy.example:3128");
    const Int64 saves = WorldPreferencesSaveCount();
    ProjectorPreferences::Save();
    EXPECT_EQ(WorldPreferencesSaveCount(), saves + 1);
}

}  // namespace
}  // namespace cinema
