// Object markers through copies, saves and loads; the host's own world container; a document's scene hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/document.h"
#include "host/marker.h"
#include "host/node_data.h"
#include "host/object.h"
#include "host/plugins.h"
#include "host/world.h"

namespace cinema {
namespace {

// A marker belongs to one object: a clone gets a different one, while a save and load brings the
// same one back, so it can find an object again across sessions.
TEST(GeMarkers, NewForEveryObjectAndCopyKeptBySaveAndLoad) {
    BaseDocument* document = BaseDocument::Alloc();
    BaseObject* op = BaseObject::Alloc(5140);
    document->InsertObject(op, nullptr);
    EXPECT_EQ(op->GetMarker().Size(), 16);
    BaseObject* copy = op->GetClone();
    EXPECT_NE(copy->GetMarker(), op->GetMarker());
    BaseObject::Free(copy);
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("halyx-marker-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Filename file = Filename::FromPath(folder / "scene.json");
    ASSERT_TRUE(SaveDocument(document, file));
    BaseDocument* loaded = LoadDocument(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFirstObject()->GetMarker(), op->GetMarker());
    BaseDocument::Free(loaded);
    std::filesystem::remove_all(folder);
    BaseDocument::Free(document);
    struct Case {
        const char* text;
        bool reads;
    };
    // "0f0" has an odd number of digits, "zz" has no hex digits, and "AB" is refused because upper
    // case is not read; text that is read must come back unchanged from ToHex.
    for (const Case& c :
         {Case{"", true}, Case{"00ff", true}, Case{"0f0", false}, Case{"zz", false}, Case{"AB", false}}) {
        const auto read = GeMarker::FromHex(c.text);
        EXPECT_EQ(read.has_value(), c.reads) << c.text;
        if (read) {
            EXPECT_EQ(read->ToHex(), c.text);
        }
    }
    // The digits are valid and their number is even, so the length alone, 65 bytes, is what gets
    // refused.
    EXPECT_FALSE(GeMarker::FromHex(std::string(130, '0')).has_value());
}

TEST(WorldContainer, CeilingsCanBeEditedRemovedAndReset) {
    // The container outlives a single test, so it is reset first to start from the defaults.
    ResetWorldContainer();
    ASSERT_NE(GetWorldContainer(), nullptr);
    EXPECT_EQ(GetWorldContainer()->GetInt32(kWorldViewportLightCeiling), 8);
    EXPECT_TRUE(EditWorldContainer([](BaseContainer& bc) { bc.SetInt32(kWorldShadowLightCeiling, 30); }));
    EXPECT_EQ(GetWorldContainer()->GetInt32(kWorldShadowLightCeiling), 30);
    // Makes the next write fail, so the edit below must report false although a container exists.
    FailNextWorldWrites(1);
    EXPECT_FALSE(EditWorldContainer([](BaseContainer& bc) { bc.SetInt32(kWorldShadowLightCeiling, 40); }));
    RemoveWorldContainer();
    EXPECT_EQ(GetWorldContainer(), nullptr);
    EXPECT_FALSE(EditWorldContainer([](BaseContainer&) {}));
    ResetWorldContainer();
    // Back to the default 8, not the 30 set above: a reset does not revive earlier edits.
    EXPECT_EQ(GetWorldContainer()->GetInt32(kWorldShadowLightCeiling), 8);
}

// Counts live instances, so 1 after Alloc and 0 after Free shows that the document both makes and
// destroys its hooks.
class CountedHook : public SceneHookData {
public:
    CountedHook() { ++made; }
    ~CountedHook() override { --made; }
    static inline int made = 0;
};

TEST(DocumentSceneHooks, EveryRegisteredHookIsMadeWithTheDocument) {
    // Hooks left registered by another test would also be made and upset the count of one.
    PluginRegistry::Instance().Clear();
    ASSERT_TRUE(RegisterSceneHookPlugin(
        424260, "Counted", 0, [] { return static_cast<NodeData*>(new CountedHook); }, 3000, 0));
    BaseDocument* document = BaseDocument::Alloc();
    EXPECT_EQ(CountedHook::made, 1);
    EXPECT_EQ(document->GetSceneHooks().size(), 1u);
    BaseDocument::Free(document);
    EXPECT_EQ(CountedHook::made, 0);
    CommandData command;
    EXPECT_EQ(command.GetState(nullptr), CMD_ENABLED);
    PluginRegistry::Instance().Clear();
}

}  // namespace
}  // namespace cinema
