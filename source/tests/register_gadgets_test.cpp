/*
 * Runs the gadget registrations against the plugin registry and compares what was recorded with a
 * fixed table, in order. A second test makes one registration after another fail and checks that
 * the whole start-up sequence stops at that point. The registry is a single shared instance, so it
 * is emptied around each test and before each round of the failure loop.
 */
#include <gtest/gtest.h>

#include "host/custom_gui.h"
#include "host/plugins.h"
#include "registration.h"
#include "resources/gui_data_types.h"
#include "startup/plugin_main.h"

namespace cinema {
namespace {

class RegisterGadgetsTest : public testing::Test {
protected:
    // Clearing before as well as after means a test does not depend on what ran earlier in the
    // same process.
    void SetUp() override { PluginRegistry::Instance().Clear(); }
    void TearDown() override { PluginRegistry::Instance().Clear(); }
};

TEST_F(RegisterGadgetsTest, LibrariesTypesAndGuisInOrder) {
    ASSERT_TRUE(RegisterGadgets());
    struct Row {
        PluginKind kind;
        Int32 id;
        const char* name;
        Int32 flags;
        Int32 version;
    };
    // Each gadget takes three rows: library, data type, GUI. The GUI carries the same id as its
    // library, while the data type has its own. Rows are compared by index, so a changed order
    // fails as well.
    const Row expected[] = {
        {PluginKind::Library, 1070180, "", 0, 1000},
        {PluginKind::CustomDataType, 1070179, "Projector Info Sheet", 520, 1},
        {PluginKind::CustomGui, 1070180, "Projector Info Sheet", 0, 0},
        {PluginKind::Library, 1070178, "", 0, 1000},
        {PluginKind::CustomDataType, 1069936, "Projector Calculation Block", 520, 0},
        {PluginKind::CustomGui, 1070178, "Projector Calculation Block", 0, 0},
        {PluginKind::Library, 1070175, "", 0, 1000},
        {PluginKind::CustomDataType, 1070177, "Projector Throw Ratio Scale", 520, 0},
        {PluginKind::CustomGui, 1070175, "Projector Throw Ratio Scale", 0, 0},
    };
    const std::vector<RegisteredPlugin> plugins = PluginRegistry::Instance().Plugins();
    // Has to stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(plugins.size(), std::size(expected));
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        const RegisteredPlugin& p = plugins[i];
        EXPECT_EQ(p.kind, expected[i].kind) << i;
        EXPECT_EQ(p.id, expected[i].id) << i;
        EXPECT_EQ(p.name.Utf8(), expected[i].name) << i;
        EXPECT_EQ(p.flags, expected[i].flags) << i;
        EXPECT_EQ(p.version, expected[i].version) << i;
        if (p.kind == PluginKind::Library) {
            EXPECT_EQ(p.record_size, static_cast<Int32>(sizeof(CustomGuiLibrary))) << i;
            // The cast is valid only for library entries, whose record is a CustomGuiLibrary; the
            // size check above confirms it.
            const auto* library = static_cast<const CustomGuiLibrary*>(p.library);
            EXPECT_NE(library->set_data, nullptr);
            EXPECT_NE(library->get_data, nullptr);
        }
    }
    // Each GUI has its own library record.
    EXPECT_NE(plugins[0].library, plugins[3].library);
    EXPECT_NE(plugins[3].library, plugins[6].library);
}

TEST_F(RegisterGadgetsTest, AFailedHostCallStopsTheRegistrationAndTheStartUp) {
    // Counting starts at 1 and covers the nine rows above. If call 4 fails, three plugins are
    // recorded and four calls were made; a fifth call would mean the sequence had carried on.
    for (int failing = 1; failing <= 9; ++failing) {
        PluginRegistry::Instance().Clear();
        PluginRegistry::Instance().FailNthRegistration(failing);
        EXPECT_FALSE(RunRegistrations(RegistrationSequence())) << failing;
        EXPECT_EQ(PluginRegistry::Instance().Plugins().size(), static_cast<std::size_t>(failing - 1))
            << failing;
        EXPECT_EQ(PluginRegistry::Instance().RegistrationCalls(), failing) << failing;
    }
}

}  // namespace
}  // namespace cinema
