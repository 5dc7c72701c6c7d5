#include "report/batch/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/bitmap.h"
#include "report/rb_pagination.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

class RbSnapshot : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        testing::ReportVenueTest::SetUp();
        ASSERT_TRUE(OpenHallDemo(scene_, report_));
    }
    static std::pair<Int32, Int32> SizeOf(const fs::path& file) {
        BaseBitmap picture;
        if (picture.Init(Filename::FromPath(file)) != ImageResult::Ok) return {0, 0};
        return {picture.GetBw(), picture.GetBh()};
    }
    RbSceneData scene_;
    RbReport report_;
    RbRenderCache cache_;
};

// The demo report of the conference hall: the editor's picture, both pictures of every page and the PDF,
// each check passing, and the page count as the closing note.
TEST_F(RbSnapshot, TheDemoReportLeavesItsPicturesAndAWellFormedPdf) {
    TestLog log;
    const fs::path folder = folder_.path();
    Snapshot(folder, "demo", report_, scene_, cache_, 0.0, 0.0, log);
    const std::size_t pages = RbLayoutPages(report_, scene_, {}).size();
    ASSERT_GT(pages, 0u);
    EXPECT_EQ(log.failures, 0) << log.text;
    EXPECT_EQ(log.text,
              "PASS  demo.png written\nPASS  demo.pdf written \nPASS  demo.pdf well formed \n"
              "      demo: " +
                  std::to_string(pages) + " page(s)\n");
    EXPECT_EQ(SizeOf(folder / "demo.png"), std::make_pair(1332, 1212));
    for (std::size_t page = 1; page <= pages; ++page) {
        const std::string stem = "demo_page" + std::to_string(page);
        EXPECT_EQ(SizeOf(folder / (stem + ".png")), std::make_pair(560, 792)) << stem;
        EXPECT_EQ(SizeOf(folder / (stem + "@2x.png")), std::make_pair(1120, 1584)) << stem;
    }
    EXPECT_FALSE(fs::exists(folder / ("demo_page" + std::to_string(pages + 1) + ".png")));
}

// A folder that does not exist: every write fails its line, the structure check fails with no reason,
// and the page count is still noted.
TEST_F(RbSnapshot, AMissingFolderFailsEachWrittenFile) {
    TestLog log;
    Snapshot(folder_.path() / "missing", "demo", report_, scene_, cache_, 0.0, 0.0, log);
    EXPECT_EQ(log.failures, 3) << log.text;
    const std::string missing = (folder_.path() / "missing").string();
    EXPECT_EQ(
        log.text.find("FAIL  demo.png written (cannot create a file beside \"" + missing +
                      "/demo.png\": No such file or directory)\nFAIL  demo.pdf written The file could not be "
                      "written. Is it open in another application? (cannot create a file beside \"" +
                      missing + "/demo.pdf\": No such file or directory)\n"),
        0u)
        << log.text;
    EXPECT_NE(log.text.find("FAIL  demo.pdf well formed \n      demo: "), std::string::npos) << log.text;
}

}  // namespace
}  // namespace cinema
