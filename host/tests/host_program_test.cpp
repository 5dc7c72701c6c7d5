#include "host_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/config.h"

namespace halyx_host {
namespace {

TEST(HostProgram, ReadsItsOwnSwitchesAndKeepsEveryArgument) {
    maxon::RegisterConfigBool("g_host_test", false, "");
    const std::vector<std::string> argv = {"halyx-host", "-plugin_root", "/opt/p", "-diagnostic",
                                           "g_host_test=1", "-qz_calc_parity", "L1", "a.json", "b.json"};
    const HostOptions o = ParseHostArguments(argv, "/default");
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(o.plugin_root, "/opt/p");
    EXPECT_TRUE(o.diagnostic);
    EXPECT_EQ(o.args, argv);
    EXPECT_TRUE(maxon::GetConfigBool("g_host_test"));

    EXPECT_EQ(ParseHostArguments({"halyx-host"}, "/default").plugin_root, "/default");
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-plugin_root"}, "/d").error.empty());
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "g_host_test=perhaps"}, "/d").error.empty());

    const HostOptions scenes =
        ParseHostArguments({"halyx-host", "-scene", "venue.json", "-save_scene", "out.json"}, "/d");
    EXPECT_TRUE(scenes.error.empty());
    EXPECT_EQ(scenes.scene, "venue.json");
    EXPECT_EQ(scenes.save_scene, "out.json");
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-scene"}, "/d").error.empty());
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-save_scene"}, "/d").error.empty());
}

TEST(HostProgram, MissingModuleIsAnError) {
    const auto empty = std::filesystem::temp_directory_path() / "halyx-host-empty-root";
    std::filesystem::create_directories(empty);
    HostOptions o;
    o.plugin_root = empty.string();
    o.args = {"halyx-host"};
    EXPECT_EQ(RunHost(o), 2);
}

}  // namespace
}  // namespace halyx_host
