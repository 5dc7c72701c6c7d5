// Where the report's pages break: a section heading always stands on its page with the start of its first
// block, a block too tall to go whole beside its heading starts beside it all the same, and a caption longer
// than the room left runs on to the next page as a paragraph does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../../tests/facade_copies.h"
#include "report/rb_flow.h"
#include "report/rb_frame_placement.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_text.h"
#include "report_items.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using testing::AddProjector;
using testing::FindText;
using testing::OfKind;
using testing::Projectors;
using testing::ReportVenueTest;

constexpr double kEps = 1e-9;
constexpr double kHeading = 24 + 26.5;  // a one-line heading's gap and height

// Each page as its elements: index, offset + height and the start of its first text, for a failure to show.
std::string Outline(const RbFlow& flow, const RbPagePlan& plan) {
    std::string out;
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        out += "page " + std::to_string(p + 1) + ":";
        for (const RbPlacement& placed : plan.pages[p]) {
            const RbFlowElement& e = flow[static_cast<std::size_t>(placed.element)];
            const auto texts = testing::TextsOf(e.items);
            char line[96];
            std::snprintf(line, sizeof line, " [%d %.2f+%.2f %.16s]", placed.element, placed.offset, e.height,
                          texts.empty() ? "" : texts[0]->text.c_str());
            out += line;
        }
        out += "\n";
    }
    return out;
}

// Every element that keeps with the next stands on its page with it: a heading with its block's first line,
// row or frame, a table's header with its first row (or the row that repeats it), the last row of frames
// with its caption's first line. And every element ends inside the page body.
void ExpectKeptTogetherInsideTheBody(const RbFlow& flow, const std::string& what) {
    const RbPagePlan plan = RbPaginate(flow);
    for (const std::vector<RbPlacement>& page : plan.pages) {
        for (std::size_t j = 0; j < page.size(); ++j) {
            const auto i = static_cast<std::size_t>(page[j].element);
            EXPECT_LE(page[j].offset + flow[i].height, 684 + kEps) << what << "\n" << Outline(flow, plan);
            if (!flow[i].keep_with_next || i + 1 == flow.size()) continue;
            const bool repeated =
                j + 1 < page.size() && flow[page[j + 1].element].repeat_element == page[j].element;
            EXPECT_TRUE(j + 1 < page.size() && (repeated || page[j + 1].element == page[j].element + 1))
                << what << ": element " << i << " ends its page\n"
                << Outline(flow, plan);
        }
    }
}

RbSection& AddSection(RbReport& report, const std::string& title) {
    RbSection& section = report.sections.emplace_back();
    section.id = report.next_id++;
    section.title = title;
    return section;
}

std::string Lines(int n) {
    std::string text = "line 1";
    for (int i = 2; i <= n; ++i) text += "\nline " + std::to_string(i);
    return text;
}

// The height of the block laid out on its own, where it does not open its section.
double HeightAlone(const RbBlock& block, const RbSceneData& scene) {
    RbReport report;
    report.header_shown = false;
    RbSection& section = AddSection(report, "S");
    RbBlock text = RbNewBlock(report, kRbBlockText);
    text.text = "x";
    section.blocks.push_back(text);
    section.blocks.push_back(block);
    double height = 0.0;
    for (const RbFlowElement& e : RbBuildFlow(report, scene, {})) {
        if (e.block_id == block.id) height += e.gap + e.height;
    }
    return height - kRbBlockGap;
}

// Blocks of every kind from well below the height that goes whole beside a heading, 684 - (24 + 26.5 + 8) =
// 625.5, to above a page's 684 - 8 = 676, each opening its section at the top of a page and lower down on
// one. Below 625.5 the block goes whole beside its heading; above, it starts beside it all the same: a text
// at a line, a table at a row, frames at a row, a single frame scaled to fit.
TEST(RbPageBreaks, AHeadingStandsWithTheStartOfItsBlockAtAnyHeight) {
    struct Kind {
        const char* what;
        std::vector<int> sizes;
        std::function<RbBlock(RbReport&, RbSceneData&, int)> make;
    };
    const Kind kinds[] = {
        {"text of n lines",
         {30, 38, 39, 40, 41, 42, 45},
         [](RbReport& report, RbSceneData&, int n) {
             RbBlock block = RbNewBlock(report, kRbBlockText);
             block.text = Lines(n);
             return block;
         }},
        {"table of n projectors",
         {24, 28, 29, 30, 31, 32, 36},
         [](RbReport& report, RbSceneData& scene, int n) {
             scene = Projectors(static_cast<std::size_t>(n), 1920, 1080);
             RbBlock block = RbNewBlock(report, kRbBlockTable);
             block.table_kind = kRbTableSurfaces;
             return block;
         }},
        {"a frame n high",
         {560, 618, 622, 640, 672, 676, 700, 900},
         [](RbReport& report, RbSceneData& scene, int n) {
             scene = Projectors(1, 472, n);
             RbBlock block = RbNewBlock(report, kRbBlockFrames);
             block.frame_sources = {scene.projectors[0].key};
             return block;
         }},
        {"a captioned frame n high",
         {560, 608, 612, 640, 662, 700},
         [](RbReport& report, RbSceneData& scene, int n) {
             scene = Projectors(1, 472, n);
             RbBlock block = RbNewBlock(report, kRbBlockFrames);
             block.frame_sources = {scene.projectors[0].key};
             block.caption = "From the projector.";
             return block;
         }},
        {"two rows of tiles n high",
         {280, 300, 308, 312, 330, 334, 340},
         [](RbReport& report, RbSceneData& scene, int n) {
             scene = Projectors(2, 472, n);
             RbBlock block = RbNewBlock(report, kRbBlockAllViews);
             block.frames_per_row = 1;
             block.caption.clear();
             return block;
         }},
    };
    for (const Kind& kind : kinds) {
        int beside = 0;  // sizes that fit a page but not beside the heading
        for (const int size : kind.sizes) {
            for (const int filler : {0, 10, 30, 37, 38}) {
                RbReport report;
                report.header_shown = false;
                RbSceneData scene;
                if (filler > 0) {
                    RbBlock text = RbNewBlock(report, kRbBlockText);
                    text.text = Lines(filler);
                    AddSection(report, "Before").blocks.push_back(text);
                }
                const RbBlock block = kind.make(report, scene, size);
                AddSection(report, "Surfaces").blocks.push_back(block);
                const std::string what = std::string(kind.what) + ", n " + std::to_string(size) + " after " +
                                         std::to_string(filler) + " lines";
                const RbFlow flow = RbBuildFlow(report, scene, {});
                ExpectKeptTogetherInsideTheBody(flow, what);

                const double alone = HeightAlone(block, scene);
                if (filler == 0 && alone > 684 - kHeading - 8 + kEps && alone <= 676) ++beside;
                // Whole beside the heading exactly when it fits there.
                const std::size_t heading = filler > 0 ? 2 : 0;
                ASSERT_GT(flow.size(), heading + 1) << what;
                EXPECT_TRUE(flow[heading].keep_with_next) << what;
                const double first = flow[heading + 1].height;
                if (alone <= 684 - kHeading - 8 + kEps) {
                    EXPECT_EQ(flow.size(), heading + 2) << what;
                    EXPECT_NEAR(first, alone, kEps) << what;
                } else {
                    EXPECT_LE(kHeading + 8 + first, 684 + kEps) << what;
                }
            }
        }
        EXPECT_GE(beside, 2) << kind.what << ": the sizes reach the band between 625.5 and 676";
    }
}

// A block of the chain: when a heading and a table's header fit the room left but the header's first row
// does not, the three go to the next page together.
TEST(RbPageBreaks, AHeadingKeepsWithATablesHeaderAndItsFirstRow) {
    RbReport report;
    report.header_shown = false;
    RbSceneData scene = Projectors(40, 1920, 1080);  // a table taller than a page
    RbBlock text = RbNewBlock(report, kRbBlockText);
    AddSection(report, "Before").blocks.push_back(text);
    RbBlock table = RbNewBlock(report, kRbBlockTable);
    table.table_kind = kRbTableSurfaces;
    AddSection(report, "Surfaces").blocks.push_back(table);
    const RbFlow probe = RbBuildFlow(report, scene, {});
    ASSERT_TRUE(probe[3].keep_with_next) << "the table's header";
    ASSERT_EQ(probe[4].repeat_element, 3);
    // Lines enough that the heading and the header fit below them, and the header's first row does not.
    const double header = kHeading + 8 + probe[3].height;
    const int lines = static_cast<int>((684 - (kHeading + 8) - header) / 16.275);
    ASSERT_GT(kHeading + 8 + 16.275 * lines + header + probe[4].height, 684);
    report.sections[0].blocks[0].text = Lines(lines);
    const RbFlow flow = RbBuildFlow(report, scene, {});
    ExpectKeptTogetherInsideTheBody(flow, "a heading over a table's header");
    const RbPagePlan plan = RbPaginate(flow);
    ASSERT_GE(plan.pages.size(), 2u);
    EXPECT_EQ(plan.page_starts[2], 2) << Outline(flow, plan);
}

// A single portrait frame opening its section after the cover: the heading and the frame share the page,
// the frame scaled (keeping its shape) so that the heading, its gap, the block's gap, the frame, the
// caption's gap and the caption fill the body; and the frame is rendered at that size.
TEST(RbPageBreaks, APortraitFrameOpeningItsSectionIsScaledToStandBesideTheHeading) {
    RbSceneData scene = Projectors(1, 1080, 1920);
    for (const Int32 kind : {kRbBlockFrames, kRbBlockAllViews}) {
        RbReport report = RbNewReport(scene);
        report.header.title = "Portrait";
        RbBlock block = RbNewBlock(report, kind);
        block.frame_sources = {scene.projectors[0].key};
        block.frames_per_row = 1;
        block.caption = "From the portrait projector.";
        AddSection(report, "Portrait").blocks.push_back(block);
        const RbPageList pages = RbLayoutPages(report, scene, [](Int32, Int32) { return 2; });
        ASSERT_EQ(pages.size(), 2u) << kind << ": the cover, then the heading with its frame";
        const double k = RbPointsPerUnit;
        ASSERT_NE(FindText(pages[1], "Portrait"), nullptr);
        const std::vector<const RbPageItem*> pictures = OfKind(pages[1], kRbItemPicture);
        ASSERT_EQ(pictures.size(), 1u) << kind;
        const RbPageItem& picture = *pictures[0];
        EXPECT_NEAR(picture.h / k, 684 - kHeading - 8 - 4 - 13.95, 1e-6) << kind;
        EXPECT_NEAR(picture.w / picture.h, 1080.0 / 1920.0, 1e-9) << kind;
        EXPECT_NEAR(picture.y / k, 44 + kHeading - 24 + 8, 1e-6) << kind;
        const RbPageItem* caption = FindText(pages[1], "From the portrait projector.");
        ASSERT_NE(caption, nullptr);
        // The heading's gap, dropped at the top of the page, still counts against it (as every gap does).
        EXPECT_NEAR(caption->y / k, 728 - 24 - 13.95 + 9.945, 1e-6) << kind;
        // The render is made at the size shown.
        const std::vector<RbFrameRect> rendered =
            RbLayoutFrames(block, scene, RbHeadingBeside(report, block.id));
        ASSERT_EQ(rendered.size(), 1u);
        EXPECT_NEAR(rendered[0].h, picture.h, 1e-9) << kind;
        EXPECT_NEAR(rendered[0].w, picture.w, 1e-9) << kind;

        // Behind a text block of its section the frame goes to the top of a page of its own, as tall as the
        // body leaves it beside its caption.
        RbBlock text = RbNewBlock(report, kRbBlockText);
        text.text = "Seen from the balcony.";
        report.sections[0].blocks.insert(report.sections[0].blocks.begin(), text);
        EXPECT_EQ(RbHeadingBeside(report, block.id), 0.0);
        EXPECT_NEAR(RbHeadingBeside(report, text.id), kHeading, kEps);
        const RbPageList later = RbLayoutPages(report, scene, [](Int32, Int32) { return 2; });
        ASSERT_EQ(later.size(), 2u);
        ASSERT_EQ(OfKind(later[1], kRbItemPicture).size(), 1u);
        EXPECT_NEAR(OfKind(later[1], kRbItemPicture)[0]->y / k, 44, 1e-6) << kind;
        EXPECT_NEAR(OfKind(later[1], kRbItemPicture)[0]->h / k, 684 - 4 - 13.95, 1e-6) << kind;
    }
}

// Distinct words ("w1 w2 ...") enough for the caption to wrap into `lines` lines across the body.
std::string CaptionOfLines(std::size_t lines) {
    std::string caption = "w1";
    for (int w = 2;; ++w) {
        std::string longer = caption + " w" + std::to_string(w);
        if (RbWrap(longer, 9.0, false, 472).size() > lines) return caption;
        caption = std::move(longer);
    }
}

// A caption of 30 or 60 lines under a single frame and under rows of tiles, the block lower on its page:
// every word is on a page once, every line inside the body, and the caption's first line shares the page of
// the frames above it.
TEST(RbPageBreaks, ACaptionLongerThanTheRoomLeftRunsOnToTheNextPage) {
    for (const std::size_t lines : {30u, 60u}) {
        const std::string caption = CaptionOfLines(lines);
        ASSERT_EQ(RbWrap(caption, 9.0, false, 472).size(), lines);
        for (const Int32 kind : {kRbBlockFrames, kRbBlockAllViews}) {
            const RbSceneData scene = Projectors(kind == kRbBlockFrames ? 1 : 9, 1920, 1200);
            RbReport report;
            report.header_shown = false;
            RbSection& section = AddSection(report, "Views");
            RbBlock text = RbNewBlock(report, kRbBlockText);
            text.text = Lines(8);
            section.blocks.push_back(text);
            RbBlock block = RbNewBlock(report, kind);
            block.frame_sources = {scene.projectors[0].key};
            block.caption = caption;
            section.blocks.push_back(block);
            const std::string what =
                std::to_string(lines) + " lines under block kind " + std::to_string(kind);
            ExpectKeptTogetherInsideTheBody(RbBuildFlow(report, scene, {}), what);

            const RbPageList pages = RbLayoutPages(report, scene, [](Int32, Int32) { return 2; });
            std::map<std::string, int> words;
            std::size_t last_frame_page = 0;
            std::size_t first_caption_page = pages.size();
            const double k = RbPointsPerUnit;
            for (std::size_t p = 0; p < pages.size(); ++p) {
                for (const RbPageItem& item : pages[p]) {
                    if (item.kind == kRbItemPicture) {
                        last_frame_page = p;
                        EXPECT_LE(item.y + item.h, 728 * k + kEps) << what;
                    }
                    if (item.kind != kRbItemText || item.text.rfind("w", 0) != 0) continue;
                    first_caption_page = std::min(first_caption_page, p);
                    EXPECT_GE(item.y, 44 * k) << what << " " << item.text;
                    EXPECT_LE(item.y, 728 * k) << what << " " << item.text;
                    std::istringstream in(item.text);
                    for (std::string word; in >> word;) ++words[word];
                }
            }
            std::size_t expected = 0;
            std::istringstream in(caption);
            for (std::string word; in >> word; ++expected) EXPECT_EQ(words[word], 1) << what << " " << word;
            EXPECT_EQ(words.size(), expected) << what;
            EXPECT_EQ(first_caption_page, last_frame_page) << what;
        }
    }
}

class RbPageBreaksAtVenueScale : public ReportVenueTest {};

// The outdoor facade with 29 to 31 projectors, whose surfaces table no longer fits beside its heading (at
// 30 projectors the window test's report had a page with "03 Projection surfaces" and nothing else): in the
// demo report and the window test's, every heading stands with its block's start.
TEST_F(RbPageBreaksAtVenueScale, EveryHeadingOfAFacadeWithThirtyProjectorsStandsWithItsBlock) {
    const auto venue = nlohmann::json::parse(std::ifstream(Venue("outdoor_facade.json")));
    for (const int n : {29, 30, 31}) {
        const fs::path copy = folder_ / ("facade_" + std::to_string(n) + ".json");
        std::ofstream(copy) << halyx_test::FacadeWith(venue, n).dump();
        BaseDocument* document = Open(copy);
        ASSERT_NE(document, nullptr);
        const RbSceneData scene = RbCaptureScene(document);
        ASSERT_EQ(scene.projectors.size(), static_cast<std::size_t>(n));
        ExpectKeptTogetherInsideTheBody(RbBuildFlow(RbDemoReport(scene), scene, {}),
                                        std::to_string(n) + " projectors, demo");
        ExpectKeptTogetherInsideTheBody(RbBuildFlow(RbWindowTestReport(scene), scene, {}),
                                        std::to_string(n) + " projectors, window test");
        ResetDocuments();
    }
}

}  // namespace
}  // namespace cinema
