/*
 * Checks BaseContainer, an ordered store of typed values under integer ids, and two smaller
 * helpers, Filename and matrix inversion. Most container tests set entries, change or remove some,
 * then read back both by id and by position, because a removal shifts later entries and lookups
 * must follow. Copies are compared with their source to show that they hold the same entries yet
 * share no sub-container. The largest test runs random edits on the container and on standard
 * containers side by side and expects them to agree.
 */
#include "host/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace cinema {
namespace {

TEST(BaseContainer, TypedValuesAndDefaults) {
    BaseContainer bc(42);
    EXPECT_EQ(bc.GetId(), 42);
    bc.SetInt32(1, 7);
    bc.SetFloat(2, 2.75);
    bc.SetBool(3, true);
    bc.SetString(4, "Zoom – tele");
    bc.SetVector(5, Vector(1, 2, 3));
    bc.SetFilename(6, Filename("/a/b.png"));
    EXPECT_EQ(bc.GetInt32(1), 7);
    EXPECT_DOUBLE_EQ(bc.GetFloat(2), 2.75);
    EXPECT_TRUE(bc.GetBool(3));
    EXPECT_EQ(bc.GetString(4).Utf8(), "Zoom – tele");
    // The length counts characters, not bytes: the dash takes three bytes in UTF-8, so the text
    // has 11 characters in 13 bytes.
    EXPECT_EQ(bc.GetString(4).GetLength(), 11);
    EXPECT_EQ(bc.GetVector(5), Vector(1, 2, 3));
    EXPECT_EQ(bc.GetFilename(6).Utf8(), "/a/b.png");
    // Numbers convert among themselves; other kinds fall back to the default.
    EXPECT_DOUBLE_EQ(bc.GetFloat(1), 7.0);
    // 2.75 is cut to 2, not rounded to 3.
    EXPECT_EQ(bc.GetInt32(2), 2);
    EXPECT_TRUE(bc.GetBool(1));
    EXPECT_EQ(bc.GetInt32(4, -1), -1);
    EXPECT_EQ(bc.GetString(1, "none").Utf8(), "none");
    EXPECT_EQ(bc.GetInt32(99, 5), 5);
    EXPECT_FALSE(bc.Contains(99));
}

TEST(BaseContainer, OrderReplaceAndRemove) {
    BaseContainer bc;
    bc.SetInt32(30, 1);
    bc.SetInt32(10, 2);
    bc.SetInt32(20, 3);
    // Setting id 10 again replaces its value where it stands, so the size stays 3 and the order
    // stays 30, 10, 20.
    bc.SetInt32(10, 4);
    ASSERT_EQ(bc.Size(), 3u);
    EXPECT_EQ(bc.GetIndexId(0), 30);
    EXPECT_EQ(bc.GetIndexId(1), 10);
    EXPECT_EQ(bc.GetIndexId(2), 20);
    // A position past the end gives -1 instead of an id.
    EXPECT_EQ(bc.GetIndexId(3), -1);
    EXPECT_EQ(bc.GetInt32(10), 4);
    EXPECT_TRUE(bc.RemoveData(30));
    EXPECT_FALSE(bc.RemoveData(30));
    EXPECT_EQ(bc.GetIndexId(0), 10);
    EXPECT_EQ(bc.GetInt32(10), 4);
    EXPECT_EQ(bc.GetInt32(20), 3);  // found at its new place after the removal before it

    // Emptied and filled in another order: lookups find the new entries, never the old places.
    bc.FlushAll();
    EXPECT_EQ(bc.GetInt32(10, -1), -1);
    bc.SetInt32(20, 5);
    bc.SetInt32(10, 6);
    EXPECT_EQ(bc.GetInt32(10), 6);
    EXPECT_EQ(bc.GetInt32(20), 5);
    const BaseContainer copy = bc;
    EXPECT_EQ(copy.GetInt32(10), 6);
    EXPECT_EQ(copy, bc);
}

// Large containers look entries up through an index: every id set, replaced, removed and set again is found
// with its value, missing ids are not, and the order stays the order of first setting, across copies.
TEST(BaseContainer, LargeContainersFindEveryEntryInOrder) {
    BaseContainer bc;
    // The map holds the value each id should have, and the vector holds the ids in the order they
    // were first set. The fixed seed makes each run repeat the same steps.
    std::map<Int32, Int32> expected;
    std::vector<Int32> order;
    std::mt19937 random(7);
    for (int step = 0; step < 4000; ++step) {
        const Int32 id = static_cast<Int32>(random() % 300) * 4099 - 600000;  // colliding hash slots too
        // About one step in five removes an id, which may be absent; RemoveData must then return
        // false.
        if (random() % 5 == 0) {
            const bool had = expected.erase(id) > 0;
            EXPECT_EQ(bc.RemoveData(id), had);
            if (had) order.erase(std::find(order.begin(), order.end(), id));
        } else {
            // An id that was removed and is set again counts as new and goes to the end, while a
            // replaced one keeps its place.
            if (!expected.count(id)) order.push_back(id);
            expected[id] = step;
            bc.SetInt32(id, step);
        }
    }
    // Makes sure the random steps left a container large enough for the checks below to mean
    // something.
    ASSERT_GT(expected.size(), 100u);
    const BaseContainer copy = bc;
    for (const BaseContainer* c : {static_cast<const BaseContainer*>(&bc), &copy}) {
        ASSERT_EQ(c->Size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(c->GetIndexId(i), order[i]);
        for (const auto& [id, value] : expected) EXPECT_EQ(c->GetInt32(id, -1), value) << id;
        // Id 1 cannot occur, since 600001 is not a multiple of 4099.
        EXPECT_FALSE(c->Contains(1)) << "never set";
    }
    // An id appended again (as menus append separators) is listed twice; lookups find the first.
    bc.InsData(order[5], GeData(Int32(-7)));
    EXPECT_EQ(bc.GetInt32(order[5], -1), expected[order[5]]);
    EXPECT_EQ(bc.GetIndexId(bc.Size() - 1), order[5]);
    // Removes only the first of the two entries, so the next lookup reaches the appended -7. The
    // second removal takes that one too, and only then does the id leave the expected order.
    EXPECT_TRUE(bc.RemoveData(order[5]));
    EXPECT_EQ(bc.GetInt32(order[5], -1), -7);
    EXPECT_TRUE(bc.RemoveData(order[5]));
    order.erase(order.begin() + 5);
    // Shrunk back to a few entries, the container still finds them.
    for (std::size_t i = 3; i < order.size(); ++i) bc.RemoveData(order[i]);
    ASSERT_EQ(bc.Size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bc.GetInt32(order[i], -1), expected[order[i]]);
    bc.FlushAll();
    EXPECT_FALSE(bc.Contains(order[0]));
    bc.SetInt32(order[0], 5);
    EXPECT_EQ(bc.GetInt32(order[0]), 5);
}

TEST(BaseContainer, SubContainersAreDeepCopies) {
    BaseContainer inner(5);
    inner.SetString(1, "group A");
    BaseContainer outer;
    outer.SetContainer(9200, inner);
    BaseContainer copy = outer;
    // The instance pointer gives access to the sub-container inside copy, so this write changes
    // copy in place and must not show in outer.
    copy.GetContainerInstance(9200)->SetString(1, "changed");
    EXPECT_EQ(outer.GetContainer(9200).GetString(1).Utf8(), "group A");
    EXPECT_EQ(copy.GetContainer(9200).GetString(1).Utf8(), "changed");
    EXPECT_EQ(outer.GetContainer(9200).GetId(), 5);
    EXPECT_FALSE(outer == copy);
    // For a missing id the instance call returns null, which a caller must check, whereas
    // GetContainer gives an empty container.
    EXPECT_EQ(outer.GetContainerInstance(1), nullptr);
    EXPECT_EQ(outer.GetContainer(1).Size(), 0u);
}

TEST(BaseContainer, MergeReplacesGivenEntriesAndKeepsTheRest) {
    BaseContainer target(3);
    target.SetInt32(1, 10);
    target.SetString(2, "kept");
    BaseContainer inner;
    inner.SetFloat(1, 0.5);
    target.SetContainer(4, inner);
    BaseContainer source(8);
    source.SetFloat(1, 2.5);  // another kind replaces the entry
    source.SetInt32(5, 7);
    BaseContainer other_inner;
    other_inner.SetInt32(2, 1);
    source.SetContainer(4, other_inner);  // sub-containers are replaced whole, not merged
    target.MergeContainer(source);
    // Merging takes over entries but not the id: target stays 3 although source has 8.
    EXPECT_EQ(target.GetId(), 3);
    EXPECT_DOUBLE_EQ(target.GetFloat(1), 2.5);
    EXPECT_EQ(target.GetData(1).GetType(), DataType::Float);
    EXPECT_EQ(target.GetString(2).Utf8(), "kept");
    EXPECT_EQ(target.GetInt32(5), 7);
    EXPECT_FALSE(target.GetContainer(4).Contains(1));
    EXPECT_EQ(target.GetContainer(4).GetInt32(2), 1);
    const BaseContainer before = target;
    // Source and target are the same object here, so the merge reads the entries it is writing and
    // must still leave them unchanged.
    target.MergeContainer(target);
    EXPECT_TRUE(target == before);
    target.MergeContainer(BaseContainer());
    EXPECT_TRUE(target == before);
}

TEST(Filename, DirectoryFileAndJoin) {
    const Filename f("/opt/halyx/plugin/res/icons/catalog.png");
    EXPECT_EQ(f.GetDirectory().Utf8(), "/opt/halyx/plugin/res/icons");
    EXPECT_EQ(f.GetFile().Utf8(), "catalog.png");
    // Joining puts in a slash only where one is needed: none is doubled after "/opt/", and an
    // empty left side does not turn "res" into an absolute path.
    EXPECT_EQ((Filename("/opt") + Filename("res")).Utf8(), "/opt/res");
    EXPECT_EQ((Filename("/opt/") + Filename("res")).Utf8(), "/opt/res");
    EXPECT_EQ((Filename() + Filename("res")).Utf8(), "res");
    EXPECT_EQ(Filename::FromPath(std::filesystem::path(u8"/tmp/é")).Utf8(), "/tmp/é");
}

TEST(HostMatrix, InvertAffine) {
    // The offset comes first, then the three axes. The axes turn and also stretch by 2, so merely
    // transposing them would not undo the matrix. The point (3, -4, 5) maps to (14, 26, 35) and
    // must come back.
    const Matrix m(Vector(10, 20, 30), Vector(0, 2, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
    const Matrix inv = Invert(m);
    const Vector p(3, -4, 5);
    const Vector back = inv * (m * p);
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    EXPECT_NEAR(back.z, p.z, 1e-12);
    // A zero axis flattens space and leaves no inverse; Invert then returns a default Matrix.
    EXPECT_EQ(Invert(Matrix(Vector(), Vector(), Vector(0, 1, 0), Vector(0, 0, 1))), Matrix());
}

}  // namespace
}  // namespace cinema
