#include "resources/attribute_icons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "scratch_folder.h"

namespace cinema {
namespace {

struct BitmapDeleter {
    void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using BitmapPtr = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// Writes a PNG of the size, so that the folder a picture came from shows in its width.
void WritePicture(const std::filesystem::path& file, Int32 width) {
    std::filesystem::create_directories(file.parent_path());
    BaseBitmap bitmap;
    ASSERT_EQ(bitmap.Init(width, 4), ImageResult::Ok);
    ASSERT_EQ(bitmap.Save(Filename::FromPath(file), kImageFormatPng), ImageResult::Ok);
}

class AttributeIconsTest : public testing::Test {
protected:
    Int32 LoadedWidth(const std::filesystem::path& root, const std::filesystem::path& source_tree) {
        BitmapPtr bitmap(LoadIconBitmapFrom("projector.png", root, source_tree));
        return bitmap ? bitmap->GetBw() : 0;
    }
    common_ketra::testing::ScratchFolder folder_;
    const std::filesystem::path root_ = folder_.path() / "plugin";
    const std::filesystem::path tree_ = folder_.path() / "tree";
};

TEST_F(AttributeIconsTest, TheFoldersInTheirOrder) {
    EXPECT_EQ(LoadedWidth(root_, tree_), 0);  // nothing anywhere
    WritePicture(root_ / "modules" / "icons" / "projector.png", 4);
    EXPECT_EQ(LoadedWidth(root_, tree_), 4);
    // Without the root's "res", the source tree's pictures come before the root's handle icons.
    WritePicture(tree_ / "res" / "icons" / "projector.png", 3);
    EXPECT_EQ(LoadedWidth(root_, tree_), 3);
    // With the root's "res", the source tree's pictures are not looked at.
    std::filesystem::create_directories(root_ / "res");
    EXPECT_EQ(LoadedWidth(root_, tree_), 4);
    WritePicture(root_ / "res" / "icons" / "projector.png", 2);
    EXPECT_EQ(LoadedWidth(root_, tree_), 2);
    // Without a known root: the source tree's pictures, then its handle icons (only for an absolute path).
    std::filesystem::remove(tree_ / "res" / "icons" / "projector.png");
    EXPECT_EQ(LoadedWidth({}, tree_), 0);
    WritePicture(tree_ / "modules" / "icons" / "projector.png", 5);
    EXPECT_EQ(LoadedWidth({}, tree_), 5);
    EXPECT_EQ(LoadedWidth({}, std::filesystem::path("relative/tree")), 0);
    EXPECT_EQ(LoadIconBitmapFrom("", root_, tree_), nullptr);
}

TEST_F(AttributeIconsTest, AFileThatIsNoPictureLoadsNothing) {
    std::filesystem::create_directories(root_ / "modules" / "icons");
    std::ofstream(root_ / "modules" / "icons" / "projector.png") << "not a picture";
    EXPECT_EQ(LoadedWidth(root_, tree_), 0);  // and no bitmap is left behind (the sanitizer sees a leak)
}

TEST(AttributeIcons, FiveIconsLoadedOnceForTheProcess) {
    EXPECT_EQ(AttributeIconFileName(0), "screen-width.png");
    EXPECT_EQ(AttributeIconFileName(4), "axis-centre.png");
    EXPECT_EQ(AttributeIconFileName(5), "");
    EXPECT_EQ(GetAttributeIcon(5), nullptr);
    EXPECT_EQ(GetAttributeIcon(-1), nullptr);
    // The plugin ships the five pictures.
    for (Int32 i = 0; i < kAttributeIconCount; ++i) {
        const BaseBitmap* icon = GetAttributeIcon(i);
        ASSERT_NE(icon, nullptr) << AttributeIconFileName(i);
        EXPECT_EQ(icon->GetBw(), 64);
        EXPECT_TRUE(icon->HasAlphaChannel());
        EXPECT_EQ(GetAttributeIcon(i), icon);
    }
}

}  // namespace
}  // namespace cinema
