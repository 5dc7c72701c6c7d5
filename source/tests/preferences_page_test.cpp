#include "ui/preferences/preferences_page.h"

#include <gtest/gtest.h>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"
#include "host/preference_page.h"
#include "host/world.h"
#include "net/network_settings.h"
#include "preferences.h"
#include "projector/record/projector_functions.h"
#include "registration.h"

namespace cinema {
namespace {

// The registered page, as the host's preferences window makes it.
class PreferencesPage : public testing::Test {
protected:
    void SetUp() override {
        ClearWorldPluginData();
        PluginRegistry::Instance().Clear();
        ClearRegisteredDescriptions();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterProjectorPreferencesPage());
        page_ = PreferencePageNode::Create(kPreferencesId);
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        page_.reset();
        PluginRegistry::Instance().Clear();
        ClearWorldPluginData();
        ResetDocuments();
    }

    bool Set(Int32 id, const GeData& value) { return page_->SetParameter(DescID(id), value); }
    GeData Get(Int32 id) {
        GeData v;
        EXPECT_TRUE(page_->GetParameter(DescID(id), v)) << id;
        return v;
    }
    static Float Stored(Int32 id) { return GetWorldPluginData(kPreferencesId)->GetFloat(id, -99.0); }

    std::unique_ptr<PreferencePageNode> page_;
};

TEST_F(PreferencesPage, RegistrationMakesDefaultsAndDescribesThePage) {
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::PreferencePage, kPreferencesId);
    ASSERT_TRUE(plugin.has_value());
    EXPECT_EQ(plugin->name.Utf8(), "Halyx Engine");
    EXPECT_EQ(plugin->description.Utf8(), "projectorprefs");
    EXPECT_EQ(plugin->parent, 0);
    EXPECT_EQ(plugin->sort, 0);
    ASSERT_NE(GetWorldPluginData(kPreferencesId), nullptr);
    EXPECT_DOUBLE_EQ(Stored(kPrefReal1000), 0.3);

    Description description;
    ASSERT_TRUE(page_->GetDescription(description));
    for (const PreferenceRange& row : PreferenceTable()) {
        const DescParameter* p = description.FindParameter(row.id);
        ASSERT_NE(p, nullptr) << row.id;
        const DescKind expected = row.kind == kPreferenceBool      ? DescKind::Bool
                                  : row.kind == kPreferenceInteger ? DescKind::Integer
                                                                   : DescKind::Real;
        EXPECT_EQ(p->kind, expected) << row.id;
    }
    for (Int32 id : {kPrefBeamFadeGradient, kPrefOverlayPicture, kPrefProxy, kPrefCaBundle,
                     kPrefTestConnection, kPrefResetPlacements}) {
        EXPECT_NE(description.FindParameter(id), nullptr) << id;
    }
    EXPECT_TRUE(description.FindParameter(kPrefProxy)->secret);

    // The page's defaults: each row's default as a real, then the gradient and three empty fields.
    const auto& defaults = page_->GetPageData()->GetDefaultValues();
    ASSERT_EQ(defaults.size(), 25u);
    EXPECT_EQ(defaults[0].first, kPrefReal1000);
    EXPECT_EQ(defaults[0].second.GetType(), DataType::Float);
    EXPECT_DOUBLE_EQ(defaults[2].second.GetFloat(), 28.0);
    EXPECT_NE(GetGradient(defaults[21].second), nullptr);
    EXPECT_EQ(defaults[23].first, kPrefProxy);

    // Without its description resource the page is not registered.
    PluginRegistry::Instance().Clear();
    ClearRegisteredDescriptions();
    SetPluginPath(Filename("/nonexistent"));
    EXPECT_FALSE(RegisterProjectorPreferencesPage());
    EXPECT_FALSE(PluginRegistry::Instance().Find(PluginKind::PreferencePage, kPreferencesId).has_value());
}

TEST_F(PreferencesPage, EnteredValuesAreCheckedBeforeTheyAreStored) {
    struct Case {
        Int32 id;
        GeData entered;
        Float stored;
    };
    const Case cases[] = {
        {kPrefReal1000, GeData(150.0), 1.0},  // 1.5 after the percent rule, then clamped
        {kPrefReal1000, GeData(0.5), 0.5},
        {kPrefOverlayPictureSize, GeData(80.0), 0.8},
        {kPrefOwnLightCount, GeData(Int32(100)), 100.0},
        {kPrefOwnLightCount, GeData(Int32(300)), 100.0},
        {kPrefHandleIconSize, GeData(Int32(5)), 12.0},
        {kPrefOverlayScale, GeData(3.0), 3.0},  // its maximum is above 1: no percent rule
        {kPrefUpdateCheck, GeData(Int32(0)), 0.0},
        {kPrefUpdateCheck, GeData(Int32(7)), 1.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.id, c.entered)) << c.id;
        EXPECT_DOUBLE_EQ(Stored(c.id), c.stored) << c.id;
    }
    // The page shows each value by its kind.
    EXPECT_EQ(Get(kPrefOwnLightCount).GetType(), DataType::Int32);
    EXPECT_EQ(Get(kPrefOwnLightCount).GetInt32(), 100);
    EXPECT_EQ(Get(kPrefUpdateCheck).GetInt32(), 1);
    EXPECT_EQ(Get(kPrefReal1000).GetType(), DataType::Float);
    EXPECT_DOUBLE_EQ(Get(kPrefReal1000).GetFloat(), 0.5);
    ASSERT_TRUE(EditWorldPluginData(kPreferencesId, [](BaseContainer& c) {
        c.SetFloat(kPrefHandleIconSize, 30.6);
        c.SetFloat(kPrefLensLoss, 0.4);
        c.SetFloat(kPrefOverlayScale, 9.0);
    }));
    EXPECT_EQ(Get(kPrefHandleIconSize).GetInt32(), 31);
    EXPECT_EQ(Get(kPrefLensLoss).GetInt32(), 0);
    EXPECT_DOUBLE_EQ(Get(kPrefOverlayScale).GetFloat(), 4.0);
    // Parameters the page does not know are the host's.
    GeData v;
    EXPECT_FALSE(page_->GetParameter(DescID(4242), v));
}

TEST_F(PreferencesPage, SwitchingTheGaugeOrientationResetsItsPosition) {
    ASSERT_TRUE(ProjectorPreferences::SetGaugePosition(0.4, 0.6));
    const Int64 events = EventAddCount();
    const Int64 refreshes = RefreshInterfaceCount();
    ASSERT_TRUE(Set(kPrefGaugeOrientation, GeData(Int32(1))));
    EXPECT_TRUE(ProjectorPreferences::GaugeOrientation());
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugePositionX), -1.0);
    EXPECT_DOUBLE_EQ(Stored(kPrefGaugePositionY), -1.0);
    EXPECT_EQ(EventAddCount(), events + 1);
    EXPECT_EQ(RefreshInterfaceCount(), refreshes + 1);
}

TEST_F(PreferencesPage, ResetButtonRestoresOnlyPlacements) {
    ASSERT_TRUE(EditWorldPluginData(kPreferencesId, [](BaseContainer& c) {
        c.SetFloat(kPrefGaugePositionX, 0.5);
        c.SetFloat(kPrefGaugePositionY, 0.5);
        c.SetFloat(kPrefGaugeLengthFraction, 0.3);
        c.SetFloat(kPrefGaugeBarThickness, 9.0);
        for (Int32 id : {kPrefOverlayX, kPrefOverlayY, kPrefLumaLegendX, kPrefLumaLegendY})
            c.SetFloat(id, 0.42);
        c.SetFloat(kPrefOverlayScale, 2.0);
        c.SetFloat(kPrefLumaLegendScale, 3.0);
        c.SetFloat(kPrefReal1000, 0.9);
        c.SetFloat(kPrefReal1001, 0.8);
        c.SetFloat(kPrefUpdateCheck, 0.0);
        c.SetFloat(kPrefLensLoss, 1.0);
        c.SetString(kPrefProxy, "proxy.example:8080");
    }));
    ASSERT_TRUE(page_->PressButton(kPrefResetPlacements));
    const std::pair<Int32, Float> reset[] = {
        {kPrefGaugePositionX, -1.0},   {kPrefGaugePositionY, -1.0}, {kPrefGaugeLengthFraction, 0.9},
        {kPrefGaugeBarThickness, 4.0}, {kPrefOverlayX, 0.0},        {kPrefOverlayY, 1.0},
        {kPrefOverlayScale, 1.0},      {kPrefLumaLegendX, 0.0},     {kPrefLumaLegendY, 1.0},
        {kPrefLumaLegendScale, 1.0},   {kPrefReal1000, 0.9},        {kPrefReal1001, 0.8},
        {kPrefUpdateCheck, 0.0},       {kPrefLensLoss, 1.0},
    };
    for (const auto& [id, value] : reset) EXPECT_DOUBLE_EQ(Stored(id), value) << id;
    EXPECT_EQ(GetWorldPluginData(kPreferencesId)->GetString(kPrefProxy).Utf8(), "proxy.example:8080");
    EXPECT_DOUBLE_EQ(Stored(kPrefGradientKnotCount), 2.0);
}

TEST_F(PreferencesPage, TextFileAndGradientFields) {
    ASSERT_TRUE(Set(kPrefProxy, GeData(String("http://user:secret@proxy.example:3128"))));
    ASSERT_TRUE(Set(kPrefCaBundle, GeData(Filename("/etc/company/roots.pem"))));
    // Downloads use the new settings at once.
    EXPECT_EQ(common_ketra::GetNetworkPreferences().proxy, "http://user:secret@proxy.example:3128");
    EXPECT_EQ(common_ketra::GetNetworkPreferences().ca_bundle, "/etc/company/roots.pem");
    EXPECT_EQ(Get(kPrefProxy).GetString().Utf8(), "http://user:secret@proxy.example:3128");
    EXPECT_EQ(Get(kPrefCaBundle).GetFilename().Utf8(), "/etc/company/roots.pem");
    ASSERT_TRUE(Set(kPrefOverlayPicture, GeData(Filename("/pictures/logo.png"))));
    EXPECT_EQ(ProjectorPreferences::GetFileName1180().Utf8(), "/pictures/logo.png");

    const Int32 revision = ProjectorPreferences::GradientRevision();
    Gradient g;
    g.InsertKnot({Vector(1, 1, 1), 0.8, 0.0, 0.5, 0, 1});
    g.InsertKnot({Vector(1, 1, 1), 0.1, 0.5, 0.5, 1, 1});
    g.InsertKnot({Vector(1, 1, 1), 0.0, 1.0, 0.5, 2, 1});
    ASSERT_TRUE(Set(kPrefBeamFadeGradient, MakeGradientData(g)));
    EXPECT_EQ(ProjectorPreferences::GradientRevision(), revision + 1);
    EXPECT_DOUBLE_EQ(Stored(kPrefGradientKnotCount), 3.0);
    const GeData shown = Get(kPrefBeamFadeGradient);
    ASSERT_NE(GetGradient(shown), nullptr);
    EXPECT_EQ(GetGradient(shown)->GetKnotCount(), 3);
    Float rows[3];
    ASSERT_TRUE(SampleBeamFadeRows(nullptr, rows, 3));
    EXPECT_DOUBLE_EQ(rows[0], 0.8);
    EXPECT_DOUBLE_EQ(rows[1], 0.1);
    EXPECT_FALSE(Set(kPrefBeamFadeGradient, GeData(1.0)));
}

TEST_F(PreferencesPage, AStoreThatFailsIsNotReportedAsDone) {
    const Float before = Stored(kPrefReal1000);
    const Int64 events = EventAddCount();
    ClearWorldPluginData();
    FailNextWorldWrites(1);
    EXPECT_FALSE(Set(kPrefReal1000, GeData(0.5)));
    EXPECT_EQ(GetWorldPluginData(kPreferencesId), nullptr);
    EXPECT_EQ(EventAddCount(), events);
    // With the container in place but the edit refused, the stored value stays.
    ASSERT_NE(EnsurePreferenceDefaults(), nullptr);
    FailNextWorldWrites(1);
    EXPECT_FALSE(Set(kPrefReal1000, GeData(0.5)));
    EXPECT_DOUBLE_EQ(Stored(kPrefReal1000), before);
    FailNextWorldWrites(1);
    EXPECT_FALSE(Set(kPrefProxy, GeData(String("p"))));
    // And a whole-page initialisation without a container answers false.
    ClearWorldPluginData();
    FailNextWorldWrites(1);
    EXPECT_FALSE(page_->GetPageData()->InitValues(DescID(), nullptr));
}

TEST_F(PreferencesPage, LensLossMarksTheProjectorsOfTheActiveDocument) {
    maxon::SetMainThread();
    BaseDocument* doc = GetActiveDocument();
    BaseObject* projector = BaseObject::Alloc(kProjectorObjectId);
    BaseObject* other = BaseObject::Alloc(5140);
    doc->InsertObject(other, nullptr);
    doc->InsertObject(projector, other);
    const UInt32 dirty = projector->GetDirty(DirtyFlags::Data);
    ASSERT_TRUE(Set(kPrefLensLoss, GeData(Int32(1))));
    EXPECT_TRUE(ProjectorPreferences::LensLossPreference());
    EXPECT_EQ(projector->GetDirty(DirtyFlags::Data), dirty + 1);
    EXPECT_EQ(other->GetDirty(DirtyFlags::Data), 0u);
    ASSERT_TRUE(Set(kPrefReal1001, GeData(0.4)));
    EXPECT_EQ(projector->GetDirty(DirtyFlags::Data), dirty + 1);
}

}  // namespace
}  // namespace cinema
