/*
 * Checks that a container fetched from the world store is a snapshot which later edits leave
 * alone, and that a failed write keeps the stored data.
 */
#include "host/world.h"

#include <gtest/gtest.h>

namespace cinema {
namespace {

TEST(WorldContainer, SnapshotsStayWhileWritersPublish) {
    ClearWorldPluginData();
    EXPECT_EQ(GetWorldPluginData(77), nullptr);
    EXPECT_FALSE(EditWorldPluginData(77, [](BaseContainer& bc) { bc.SetInt32(1, 1); }));
    BaseContainer bc(77);
    bc.SetFloat(1, 0.5);
    ASSERT_TRUE(SetWorldPluginData(77, bc));
    const auto before = GetWorldPluginData(77);
    ASSERT_TRUE(EditWorldPluginData(77, [](BaseContainer& c) { c.SetFloat(1, 0.75); }));
    EXPECT_DOUBLE_EQ(before->GetFloat(1), 0.5);
    EXPECT_DOUBLE_EQ(GetWorldPluginData(77)->GetFloat(1), 0.75);
    EXPECT_EQ(GetWorldPluginData(77)->GetId(), 77);

    // Two failures are armed, one for the set and one for the edit below; the removal after them
    // succeeds again.
    FailNextWorldWrites(2);
    EXPECT_FALSE(SetWorldPluginData(77, BaseContainer()));
    EXPECT_FALSE(EditWorldPluginData(77, [](BaseContainer& c) { c.FlushAll(); }));
    EXPECT_DOUBLE_EQ(GetWorldPluginData(77)->GetFloat(1), 0.75);
    EXPECT_TRUE(RemoveWorldPluginData(77));
    EXPECT_EQ(GetWorldPluginData(77), nullptr);

    // Compared as a difference, since earlier saves may already have raised the count.
    const Int64 saves = WorldPreferencesSaveCount();
    EXPECT_TRUE(SaveWorldPreferences());
    EXPECT_EQ(WorldPreferencesSaveCount(), saves + 1);
}

}  // namespace
}  // namespace cinema
