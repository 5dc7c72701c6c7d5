#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "database_locator.h"
#include "db/database_cache.h"
#include "halyx_build_paths.h"
#include "host/background.h"
#include "host/module.h"
#include "host/output.h"
#include "host/plugins.h"
#include "plugin_root.h"
#include "startup/plugin_main.h"

namespace cinema {
namespace {

Int32 Message(Int32 id, void* data = nullptr) {
    return c4d_main(kActionMessage, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data, nullptr);
}

Int32 Init(Int32 version, const HostFunctionTable* table) {
    return c4d_main(kActionInitialise, &version, nullptr, const_cast<HostFunctionTable*>(table));
}

// Runs in a fresh process, before anything has started the plugin.
TEST(PluginStartDeathTest, RootPathIsEmptyBeforeStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(GetPluginRootPath().empty() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(PluginStart, EntryAnswersItsActionTable) {
    const HostFunctionTable* table = GetHostFunctionTable();
    EXPECT_EQ(Init(2025999, table), -3);
    EXPECT_EQ(Init(kHostApiVersion, nullptr), -3);
    EXPECT_FALSE(IsModuleObjectBound());
    EXPECT_EQ(Init(kHostApiVersion, table), 1);
    EXPECT_TRUE(IsModuleObjectBound());
    // Later initialise actions do no check.
    EXPECT_EQ(Init(1, nullptr), 1);

    EXPECT_EQ(c4d_main(4, nullptr, nullptr, nullptr), 5);
    EXPECT_EQ(c4d_main(5, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(c4d_main(77, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(Message(kMessageNone), 1);
    EXPECT_EQ(Message(123456), -1);
    EXPECT_EQ(Message(kMessageCommandLine, nullptr), -1);

    // Only the end that matches the first initialise releases the module object.
    EXPECT_EQ(c4d_main(kActionEnd, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(IsModuleObjectBound());
    EXPECT_EQ(c4d_main(kActionEnd, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(IsModuleObjectBound());
    EXPECT_EQ(c4d_main(kActionEnd, nullptr, nullptr, nullptr), 1);
}

TEST(PluginStart, StartRecordsRootAndCandidates) {
    // As before the first start, whatever ran before in the process: no background work of an earlier start
    // still writes lines, no root is recorded, the host's plugin path is the test root. The root, the plugin
    // path and the catalogue candidates of before come back afterwards.
    maxon::WaitForAllBackgroundJobs();
    const ScopedPluginRoot unset({});
    const Filename previous_path = GeGetPluginPath();
    const auto candidates = common_ketra::ProjectorDatabaseCache::Instance().Candidates();
    PluginRegistry::Instance().Clear();
    maxon::ClearCapturedOutput();
    SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
    EXPECT_EQ(c4d_main(kActionStart, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(GetPluginRootPath(), std::filesystem::path(HALYX_TEST_PLUGIN_ROOT));
    const auto lines = maxon::CapturedLines(maxon::OutputChannel::Diagnostic);
    const std::string path_line = std::string("Plugin path: ") + HALYX_TEST_PLUGIN_ROOT;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), path_line), 1);
    EXPECT_EQ(common_ketra::ProjectorDatabaseCache::Instance().Candidates(),
              DatabaseCandidates(GetPluginRootPath()));
    EXPECT_EQ(Message(kMessageInitResources), 1);
    PluginRegistry::Instance().Clear();
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates(candidates);
    SetPluginPath(previous_path);
}

TEST(DatabaseCandidates, WithAndWithoutRoot) {
    const auto without = DatabaseCandidates("");
    const auto with = DatabaseCandidates("/opt/halyx");
    ASSERT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(with.front(), std::filesystem::path("/opt/halyx/modules/common_ketra/data/db/projectors.db.enc"));
    for (std::size_t i = 0; i < without.size(); ++i) EXPECT_EQ(with[i + 1], without[i]);
#if defined(HALYX_DEV_REPO_ROOT)
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without[0].filename(), "projectors.db");
    EXPECT_EQ(without[0].parent_path().filename(), "db");
    EXPECT_EQ(without[1].filename(), "projectors.db.enc");
#else
    EXPECT_TRUE(without.empty());
#endif
}

// The start-up table: step, registration function, kind, identifier and shown name.
struct TableRow {
    int step;
    const char* function;
    PluginKind kind;
    Int32 id;
    const char* name;
};
constexpr std::array<TableRow, 20> kStartupTable = {{
    {1, "RegisterGadgets", PluginKind::CustomDataType, 1070179, "Projector Info Sheet"},
    {2, "RegisterProjectorGenerator", PluginKind::Object, 1067157, "Custom Projector"},
    {3, "RegisterProjectorPreferencesPage", PluginKind::PreferencePage, 1070099, "Halyx Engine"},
    {4, "RegisterProjectorSceneHook", PluginKind::SceneHook, 1069639, "Projector Interaction"},
    {5, "RegisterLuxMeterTool", PluginKind::Tool, 1069640, "Lux Meter"},
    {6, "RegisterOpenBoxObject", PluginKind::Object, 1067570, "OpenBox"},
    {7, "RegisterLensGeneratorObject", PluginKind::Object, 1068748, "Lens Generator"},
    {8, "RegisterFrameObject", PluginKind::Object, 1067521, "Frame"},
    {9, "RegisterSondeObject", PluginKind::Object, 1069767, "Sonde"},
    {10, "RegisterProjectorBuilderObject", PluginKind::Object, 1070176, "Projector Builder"},
    {11, "RegisterCatalogCommand", PluginKind::Command, 1068745, "Projector Catalog"},
    {12, "RegisterSearchCommand", PluginKind::Command, 1069548, "Projector Search"},
    {13, "RegisterForceDatabaseUpdateCommand", PluginKind::Command, 1069365, "Force Database Update"},
    {14, "RegisterProjectorConfigCommand", PluginKind::Command, 1069549, "Projector Configuration"},
    {15, "RegisterTestPatternShader", PluginKind::Shader, 1069758, "Test Pattern"},
    {16, "RegisterProjectorTextureShader", PluginKind::Shader, 1069828, "Projector DB Texture"},
    {17, "RegisterLumaMapVideoPost", PluginKind::VideoPost, 1069770, "Luma Map"},
    {18, "RegisterViewportSetupCommand", PluginKind::Command, 1070098, "Set Up Viewport And Render"},
    {19, "RegisterProjectorManagerCommand", PluginKind::Command, 1069967, "Projector Manager"},
    {20, "RegisterReportBuilderCommand", PluginKind::Command, 1070268, "Installation Report"},
}};

TEST(RegistrationSequence, FollowsTheStartupTable) {
    int last = 0;
    for (const RegistrationStep& s : RegistrationSequence()) {
        ASSERT_GE(s.step, 1);
        ASSERT_LE(s.step, 20);
        EXPECT_GT(s.step, last) << s.function;
        EXPECT_STREQ(s.function, kStartupTable[s.step - 1].function);
        last = s.step;
    }
}

TEST(RegistrationSequence, RegisteredPluginsComeInTableOrder) {
    PluginRegistry::Instance().Clear();
    // Registrations load their description resources from the plugin folder.
    SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
    ASSERT_TRUE(RunRegistrations(RegistrationSequence()));
    std::size_t row = 0;
    for (const RegisteredPlugin& p : PluginRegistry::Instance().Plugins()) {
        // Plugins of a step beyond its table row (GUIs, libraries, the further data types of step 1) belong
        // to the step of the row before.
        if (p.kind == PluginKind::CustomGui || p.kind == PluginKind::Library) continue;
        if (p.kind == PluginKind::CustomDataType && p.id != kStartupTable[0].id) {
            EXPECT_EQ(row, 0u) << p.name.Utf8();
            continue;
        }
        while (row < kStartupTable.size() && !(kStartupTable[row].kind == p.kind && kStartupTable[row].id == p.id)) {
            ++row;
        }
        ASSERT_LT(row, kStartupTable.size()) << p.name.Utf8() << " out of order";
        EXPECT_EQ(p.name.Utf8(), kStartupTable[row].name);
    }
    PluginRegistry::Instance().Clear();
}

// A stand-in registration for every row of the table, so that the stop at the first failure can be shown
// whatever this build registers itself.
template <int Row>
bool FakeRegistration() {
    const TableRow& r = kStartupTable[Row];
    switch (r.kind) {
        case PluginKind::Command: return RegisterCommandPlugin(r.id, r.name, 0, nullptr, "", new CommandData);
        case PluginKind::Tool: return RegisterToolPlugin(r.id, r.name, 0, nullptr, "", new ToolData);
        case PluginKind::Shader: return RegisterShaderPlugin(r.id, r.name, 0, nullptr, "", 0);
        case PluginKind::VideoPost: return RegisterVideoPostPlugin(r.id, r.name, 0, nullptr, "", 0, 500);
        case PluginKind::SceneHook: return RegisterSceneHookPlugin(r.id, r.name, 0, nullptr, 3000, 0);
        case PluginKind::PreferencePage: return RegisterPreferencePlugin(r.id, r.name, 0, nullptr, "");
        default: return RegisterObjectPlugin(r.id, r.name, 0, nullptr, "", nullptr, 0);
    }
}

template <std::size_t... I>
std::array<RegistrationStep, 20> FakeSequence(std::index_sequence<I...>) {
    return {RegistrationStep{kStartupTable[I].step, kStartupTable[I].function, &FakeRegistration<I>}...};
}

TEST(RegistrationSequence, StopsAtTheFirstFailure) {
    const auto steps = FakeSequence(std::make_index_sequence<20>());
    for (int failing : {1, 4, 20}) {
        PluginRegistry::Instance().Clear();
        PluginRegistry::Instance().FailNthRegistration(failing);
        EXPECT_FALSE(RunRegistrations(steps)) << failing;
        const auto plugins = PluginRegistry::Instance().Plugins();
        ASSERT_EQ(plugins.size(), static_cast<std::size_t>(failing - 1)) << failing;
        for (int i = 0; i < failing - 1; ++i) EXPECT_EQ(plugins[i].id, kStartupTable[i].id);
        EXPECT_EQ(PluginRegistry::Instance().RegistrationCalls(), failing);
    }
    PluginRegistry::Instance().Clear();
    EXPECT_TRUE(RunRegistrations(steps));
    EXPECT_EQ(PluginRegistry::Instance().Plugins().size(), 20u);
    EXPECT_TRUE(RunRegistrations({}));
    PluginRegistry::Instance().Clear();
}

}  // namespace
}  // namespace cinema
