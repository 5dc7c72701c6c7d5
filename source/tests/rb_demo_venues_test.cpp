// The demo report on the example venues, as the window's test and the main job lay it out: where every
// element of its pages lands, and what its hero block's frames show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/rb_flow.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_render_cache.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

using testing::ReportVenueTest;

// Every element's page, offset and height, in flow order.
std::string Placements(const RbReport& report, const RbSceneData& scene) {
    const RbFlow flow = RbBuildFlow(report, scene, {});
    const RbPagePlan plan = RbPaginate(flow);
    std::string out = std::to_string(plan.pages.size()) + " pages:";
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        for (const RbPlacement& placed : plan.pages[p]) {
            char text[64];
            std::snprintf(text, sizeof text, " %zu/%.2f/%.2f", p + 1, placed.offset,
                          flow[static_cast<std::size_t>(placed.element)].height);
            out += text;
        }
    }
    return out;
}

// The share of the picture's pixels that stand more than 8 grey levels (of 255) apart from their right or
// lower neighbour: how much there is to read in it. A projector's flat light seen from the projector is one
// colour with a few object edges; a test card is lines, marks and letters all over.
double Detail(const BaseBitmap& picture) {
    const Int32 w = picture.GetBw();
    const Int32 h = picture.GetBh();
    if (w < 2 || h < 2) return 0.0;
    std::vector<double> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (Int32 y = 0; y < h; ++y) {
        for (Int32 x = 0; x < w; ++x) {
            Int32 r = 0, g = 0, b = 0;
            picture.GetPixel(x, y, r, g, b);
            grey[static_cast<std::size_t>(y) * w + x] = 0.299 * r + 0.587 * g + 0.114 * b;
        }
    }
    std::size_t edges = 0;
    for (Int32 y = 0; y + 1 < h; ++y) {
        for (Int32 x = 0; x + 1 < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * w + x;
            edges += std::abs(grey[at + 1] - grey[at]) + std::abs(grey[at + w] - grey[at]) > 8.0 ? 1 : 0;
        }
    }
    return static_cast<double>(edges) / ((w - 1.0) * (h - 1.0));
}

class RbDemoVenuesTest : public ReportVenueTest {};

// The hero block's projector frames show the test cards where they land: pictures with something to read,
// not the flat light of a projector seen from itself.
TEST_F(RbDemoVenuesTest, TheHerosProjectorFramesAreNotFlat) {
    for (const char* name : {"conference_hall.json", "outdoor_facade.json"}) {
        BaseDocument* document = Open(Venue(name));
        ASSERT_NE(document, nullptr) << name;
        const RbSceneData scene = RbCaptureScene(document);
        const RbReport report = RbDemoReport(scene);
        const RbBlock& hero = report.sections.at(0).blocks.at(1);
        RbRenderCache cache;
        cache.QueueBlock(hero, scene);
        std::string message;
        while (cache.RenderNext(document, report, scene, message)) EXPECT_EQ(message, "") << name;
        for (const Int32 frame : {1, 2}) {
            EXPECT_TRUE(hero.FrameShowsPattern(scene, frame)) << name << " " << frame;
            const BaseBitmap* picture = cache.Find(hero.id, frame);
            ASSERT_NE(picture, nullptr) << name << " " << frame;
            // Without the cards these frames measure 0.000 to 0.029; with them 0.146 to 0.245.
            EXPECT_GT(Detail(*picture), 0.08) << name << " " << frame;
        }
        ResetDocuments();
    }
}

// Each element as "page/offset/height": the demo report and the window test's report of each venue fit their
// pages as they always have.
TEST_F(RbDemoVenuesTest, PagesOfTheVenuesKeepTheirPlacements) {
    const struct {
        const char* venue;
        const char* demo;
        const char* window;
    } cases[] = {
        {"conference_hall.json",
         "3 pages: 1/0.00/143.17 1/167.17/26.50 1/201.67/48.83 1/258.50/213.37 1/495.87/26.50 "
         "1/530.37/97.65 2/0.00/140.40 2/148.40/182.25 2/354.65/26.50 2/389.15/39.58 "
         "2/436.72/163.57 3/0.00/26.50 3/34.50/39.58 3/82.08/60.53 3/150.60/32.55",
         "3 pages: 1/0.00/143.17 1/167.17/26.50 1/201.67/48.83 1/258.50/213.37 1/479.87/163.57 "
         "2/0.00/26.50 2/34.50/97.65 2/140.15/140.40 2/288.55/182.25 2/494.80/26.50 2/529.30/39.58 "
         "3/0.00/163.57 3/187.57/26.50 3/222.07/39.58 3/269.65/60.53 3/338.17/32.55"},
        {"outdoor_facade.json",
         "3 pages: 1/0.00/143.17 1/167.17/26.50 1/201.67/48.83 1/258.50/213.37 1/495.87/26.50 "
         "1/530.37/97.65 2/0.00/225.65 2/233.65/51.20 2/308.85/26.50 2/343.35/102.43 "
         "2/453.77/163.57 3/0.00/26.50 3/34.50/39.58 3/82.08/123.38 3/213.45/32.55",
         "4 pages: 1/0.00/143.17 1/167.17/26.50 1/201.67/48.83 1/258.50/213.37 2/0.00/315.20 "
         "2/339.20/26.50 2/373.70/97.65 3/0.00/225.65 3/233.65/51.20 3/308.85/26.50 3/343.35/102.43 "
         "3/453.77/163.57 4/0.00/26.50 4/34.50/39.58 4/82.08/123.38 4/213.45/32.55"},
    };
    for (const auto& c : cases) {
        BaseDocument* document = Open(Venue(c.venue));
        ASSERT_NE(document, nullptr) << c.venue;
        const RbSceneData scene = RbCaptureScene(document);
        EXPECT_EQ(Placements(RbDemoReport(scene), scene), c.demo) << c.venue;
        EXPECT_EQ(Placements(RbWindowTestReport(scene), scene), c.window) << c.venue;
    }
}

}  // namespace
}  // namespace cinema
