// A snapshot of one report as the window and the export show it: the editor's picture, every laid-out page
// at two scales and the PDF file, written into the self-test folder, with the PDF's structure checked.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "report/batch/picture_writer.h"
#include "report/rb_canvas.h"
#include "report/rb_model.h"
#include "report/rb_render_cache.h"
#include "report/test_log.h"

namespace cinema {

// The canvases consecutive snapshots paint on: kept from one to the next, their fonts are picked and their
// pixels allocated once.
struct SnapshotCanvases {
    RbCanvas editor;
    std::array<RbCanvas, 2> pages;  // at 1x and 2x
};

// Writes NAME.png (1332 x 1212, the editor scrolled by `sheet_scroll` in its page view and by
// `continuous_scroll` in its continuous view), NAME_pageN.png (560 x 792) and NAME_pageN@2x.png for every
// page, and NAME.pdf, and logs "NAME.png written", "NAME.pdf written <error>", "NAME.pdf well formed
// <reason>", "NAME: <pages> page(s)" and a "NAME.pdf: " note per character no installed font holds (drawn
// as the missing glyph). A canvas that cannot begin for the editor ends it with
// "NAME: canvas". The render cache is only read. The pictures go to `picture_writer`, whose Finish settles
// "NAME.png written"; without one they are written before the call returns. Without `canvases` the snapshot
// paints on canvases of its own.
void Snapshot(const std::filesystem::path& folder, const std::string& name, RbReport report,
              const RbSceneData& scene, RbRenderCache& render_cache, double sheet_scroll,
              double continuous_scroll, TestLog& log, PictureWriter* picture_writer = nullptr,
              SnapshotCanvases* canvases = nullptr);

}  // namespace cinema
