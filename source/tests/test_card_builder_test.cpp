/*
 * Checks how a test card state is built from a shader's parameter container, from finding the font
 * to logging a size limit. The building tests share one path: WriteTestCardDefaults fills a
 * container, the test changes a few ids where it needs to, and BuildTestCard turns the result into
 * a TestCardState whose layers and layout are inspected. Fonts and pictures are real files on
 * disk.
 */
#include "shader/test_card_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/output.h"
#include "image/image_codec.h"
#include "image/test_card_build.h"
#include "util/atomic_file.h"
#include "shader/test_card_container.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

namespace ck = common_ketra;

TEST(TestCardBuilder, FontFolderUnderThePluginRoot) {
    const std::filesystem::path root(HALYX_TEST_PLUGIN_ROOT);
    EXPECT_EQ(CardFontFolder(root, "/fallback"), root / "res" / "fonts");
    EXPECT_EQ(CardFontFolder({}, "/fallback"), "/fallback");
    EXPECT_EQ(CardFontFolder("/no/such/root", "/fallback"), "/fallback");
    // A missing or empty folder gives an empty buffer, while the lower bound tells a full font
    // file from a stub.
    EXPECT_GT(ReadCardFont(root / "res" / "fonts").size(), 100000u);
    EXPECT_TRUE(ReadCardFont("/no/such/folder").empty());
    EXPECT_TRUE(ReadCardFont({}).empty());
    // Without a recorded root the development fallback of this build holds the font.
    EXPECT_GT(LoadCardFont().size(), 100000u);
    // Equal addresses show that the font is held once and handed out by reference.
    EXPECT_EQ(&LoadCardFont(), &LoadCardFont());
}

TEST(TestCardBuilder, BuildsTheDefaultCardFromAShaderContainer) {
    BaseContainer bc;
    WriteTestCardDefaults(bc);
    ck::TestCardState state;
    ASSERT_TRUE(BuildTestCard(state, bc, Filename(), true));
    EXPECT_TRUE(state.linearPictures);
    ASSERT_EQ(state.textLayers.size(), 8u);
    EXPECT_TRUE(state.textLayers[1].active);
    EXPECT_EQ(state.layout.width, 1920);

    // The engine's gobo window on a 300-pixel bitmap: 50 black columns each side.
    ck::TestCardRegion region;
    region.width = 300;
    region.height = 169;
    region.sRGB = 1;
    // The window spans 1.5 card widths over 300 columns, so one width takes 200 columns and the
    // quarter width outside takes 0.25 * 200 = 50.
    region.u0 = -0.25;
    region.u1 = 1.25;
    // The start value 9 is not black, so a margin that the fill skipped would fail the check
    // below.
    std::vector<std::uint8_t> pixels(300 * 169 * 3, 9);
    ck::FillTestCardRows(state, region, 0, 169, pixels.data());
    for (int x = 0; x < 300; ++x) {
        const std::uint8_t* p = &pixels[(84 * 300 + x) * 3];
        EXPECT_EQ(p[0] == 0 && p[1] == 0 && p[2] == 0, x < 50 || x >= 250) << x;
    }
    const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    EXPECT_TRUE(ck::WriteFileAtomically(out / "test_card_gobo_window.png",
                                        ck::EncodePng(pixels.data(), 300, 169, 3)));
}

TEST(TestCardBuilder, PictureNamedInTheContainerIsFoundInTheDocumentFolder) {
    const auto doc =
        std::filesystem::temp_directory_path() / ("halyx-card-host-" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart; clearing first removes what an earlier run with
    // the same id left.
    std::filesystem::remove_all(doc);
    std::filesystem::create_directories(doc / "tex");
    const std::uint8_t px[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_TRUE(ck::WriteFileAtomically(doc / "tex" / "logo.png", ck::EncodePng(px, 2, 2, 4)));
    BaseContainer bc;
    WriteTestCardDefaults(bc);
    // Id 1261 is the file of the second overlay (1251 + 10). Its folder does not match, so the
    // picture has to be found by name in the document's tex folder.
    bc.SetFilename(1261, Filename("Z:\\gone\\logo.png"));
    ck::TestCardState state;
    ASSERT_TRUE(BuildTestCard(state, bc, Filename::FromPath(doc), false));
    ASSERT_EQ(state.pictureLayers.size(), 3u);
    EXPECT_FALSE(state.pictureLayers[0].active);
    EXPECT_TRUE(state.pictureLayers[1].active);
    std::filesystem::remove_all(doc);
}

TEST(TestCardBuilder, LimitLinesAreLoggedOnce) {
    maxon::ClearCapturedOutput();
    BaseContainer bc;
    WriteTestCardDefaults(bc);
    bc.SetInt32(1078, 50000);
    bc.SetBool(1072, false);
    bc.SetBool(1076, false);
    bc.SetBool(1081, false);
    ck::TestCardState state;
    ASSERT_TRUE(BuildTestCard(state, bc, Filename(), false));
    // The second build has the same oversized height but must add no line, so the text is
    // remembered between builds.
    ASSERT_TRUE(BuildTestCard(state, bc, Filename(), false));
    const auto lines = maxon::CapturedLines(maxon::OutputChannel::Application);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Test card size 1920 x 50000 is above 32768 pixels per side; drawn at 1920 x 32768");
    EXPECT_EQ(state.layout.height, 32768);
    EXPECT_FALSE(LogTestCardLimitOnce(lines[0]));
}

}  // namespace
}  // namespace cinema
