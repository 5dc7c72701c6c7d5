// Every text the report editor and the page painter draw for the demo reports of both venues has each of
// its glyphs from a face that holds it: the page-break arrow of the section bars and the top bar included,
// none is drawn as the missing-glyph box. The Edit view with a page-break bar is written as PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/missing_glyphs.h"
#include "report/editor/rb_editor.h"
#include "report/rb_pagination.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

constexpr Int32 kWidth = 1332;
constexpr Int32 kHeight = 1212;

std::string Listed(const MissingGlyphs& missing) {
    std::string list;
    for (const MissingGlyph& glyph : missing.first) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(glyph.code_point));
        list += std::string(code) + " in \"" + glyph.text + "\"\n";
    }
    return list;
}

class RbEditorGlyphs : public testing::ReportVenueTest {};

TEST_F(RbEditorGlyphs, NoTextOfTheDemoReportsIsDrawnWithTheMissingGlyphBox) {
    const struct {
        const char* file;
        const char* picture;
    } venues[] = {{"conference_hall.json", "page_break_hall.png"},
                  {"outdoor_facade.json", "page_break_facade.png"}};
    for (const auto& venue : venues) {
        SCOPED_TRACE(venue.file);
        BaseDocument* document = Open(Venue(venue.file));
        ASSERT_NE(document, nullptr);
        RbSceneData scene = RbCaptureScene(document);
        RbReport report = RbDemoReport(scene);
        // A section that starts a page, so that its bar shows the page-break arrow.
        ASSERT_GE(report.sections.size(), 2u);
        report.sections[1].new_page = true;
        const RbPageList pages = RbLayoutPages(report, scene, {});
        const RbPageMap map = RbContinuousLayout(report, scene, {});
        RbEditor editor;
        editor.SetModel(&report, &scene, nullptr, nullptr);
        editor.SetLayout(&pages, &map);
        RbCanvas canvas;
        ASSERT_TRUE(canvas.Begin(kWidth, kHeight));
        TakeMissingGlyphs();
        const auto paint = [&] { editor.Paint(canvas, kWidth, kHeight, 1.0); };
        // Both views scrolled through their whole height, and the Edit view with each block selected (its
        // inspector shown).
        for (const Int32 view : {0, 1}) {
            editor.view = view;
            paint();
            for (double y = 0; y < editor.content_height[view]; y += kHeight / 2) {
                editor.scroll[view] = y;
                paint();
            }
        }
        editor.view = 0;
        editor.scroll[0] = 0;
        for (const RbSection& section : report.sections) {
            for (const RbBlock& block : section.blocks) {
                editor.selected_block = block.id;
                paint();
            }
        }
        const MissingGlyphs missing = TakeMissingGlyphs();
        EXPECT_EQ(missing.count, 0) << Listed(missing);
        // The Edit view at its top, the second section's bar with its arrow, for a person to look at.
        editor.selected_block = 0;
        paint();
        testing::SaveEditorPicture(canvas, venue.picture);
        canvas.End();
    }
}

}  // namespace
}  // namespace cinema
