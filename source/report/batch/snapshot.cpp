/*
 * Paints one report the way the editor, the page preview and the PDF export each do, and saves all
 * three results. The pages and the page map are laid out once from the same report, scene and
 * frame states, then shared by the painting and the PDF. The editor holds pointers to these local
 * values, so they must stay alive and in place until it has painted. Writer and canvases come from
 * the caller or are made for this call, and image caches on the canvases are cleared first.
 */
#include "report/batch/snapshot.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "host/string.h"
#include "report/batch/pdf_structure_check.h"
#include "report/batch/progress_log.h"
#include "report/editor/rb_editor.h"
#include "report/rb_canvas.h"
#include "report/rb_pagination.h"
#include "report/rb_pdf_fonts.h"
#include "report/rb_pdf_writer.h"

namespace cinema {

namespace {

constexpr Int32 kEditorWidth = 1332;
constexpr Int32 kEditorHeight = 1212;
// 560 x 792 keeps the proportions of A4: 560 x 841.89 / 595.276 is about 792.
constexpr Int32 kPageWidth = 560;
constexpr Int32 kPageHeight = 792;
constexpr double kPagePoints = 595.276;

// The editor's host while a snapshot paints: every notice, action and focus request does nothing.
class SilentEditorHost : public RbEditorHost {
public:
    void ReportChanged(Int32) override {}
    void Action(Int32, Int32) override {}
    void FocusEditor() override {}
    Int32 ShowPopupMenu(const BaseContainer&) override { return 0; }
    void ShowMessage(const std::string&) override {}
};

// Binary mode keeps the PDF's bytes and offsets unchanged on Windows. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void Snapshot(const std::filesystem::path& folder, const std::string& name, RbReport report,
              const RbSceneData& scene, RbRenderCache& render_cache, double sheet_scroll,
              double continuous_scroll, TestLog& log, PictureWriter* picture_writer,
              SnapshotCanvases* canvases) {
    // The optionals stay empty when the caller passes its own objects; otherwise they keep the
    // local ones alive until the function returns.
    std::optional<PictureWriter> own_writer;
    PictureWriter& writer = picture_writer ? *picture_writer : own_writer.emplace();
    std::optional<SnapshotCanvases> own_canvases;
    SnapshotCanvases& painted = canvases ? *canvases : own_canvases.emplace();
    // Pictures are cached by their address, which another report's pictures may take after these are gone.
    painted.editor.ClearImageCache();
    for (RbCanvas& sheet : painted.pages) sheet.ClearImageCache();
    // The editor takes pointers to a model it may change, so it works on this copy and on the
    // report passed by value, not on the caller's data.
    RbSceneData scene_copy = scene;
    SilentEditorHost host;
    RbEditor editor;
    editor.SetModel(&report, &scene_copy, &render_cache, &host);  // the cache is only read
    const RbImageSource pictures = [&render_cache](Int32 block_id, Int32 frame_index) {
        return render_cache.Find(block_id, frame_index);
    };
    editor.frame_images = pictures;
    const RbFrameStateFn state = [&render_cache](Int32 block_id, Int32 frame_index) {
        return render_cache.FrameState(block_id, frame_index);
    };
    const RbPageList pages = RbLayoutPages(report, scene_copy, state);
    const RbPageMap page_map = RbContinuousLayout(report, scene_copy, state);
    editor.SetLayout(&pages, &page_map);

    RbCanvas& canvas = painted.editor;
    // The first paint uses the editor's initial scroll positions, the second the requested ones.
    // The picture is saved after the loop, so it shows the second paint.
    for (int paint = 0; paint < 2; ++paint) {
        if (paint == 1) editor.scroll = {sheet_scroll, continuous_scroll};
        // Ends the whole snapshot: neither page pictures nor a PDF follow.
        if (!canvas.Begin(kEditorWidth, kEditorHeight)) {
            log.Check(false, name + ": canvas");
            return;
        }
        editor.Paint(canvas, kEditorWidth, kEditorHeight, 1.0);
        canvas.End();
    }
    writer.Save(canvas.Bitmap(), folder / (name + ".png"), &log, name + ".png written");

    for (std::size_t page = 0; page < pages.size(); ++page) {
        for (int s = 1; s <= 2; ++s) {
            RbCanvas& sheet = painted.pages[static_cast<std::size_t>(s - 1)];
            // A page canvas that cannot begin is skipped without a log line, and the other scale
            // and the PDF still follow.
            if (!sheet.Begin(kPageWidth * s, kPageHeight * s)) continue;
            // A page paints over what the canvas holds: the black of a new canvas first.
            sheet.FillRect(0.0, 0.0, kPageWidth * s, kPageHeight * s, RbColour{});
            // Pages are laid out in points, so the scale is pixels per point: 560 / 595.276, about
            // 0.941, at 1x and about 1.881 at 2x.
            sheet.PaintPage(pages[page], 0.0, 0.0, s * kPageWidth / kPagePoints, pictures);
            sheet.End();
            const std::string stem = name + "_page" + std::to_string(page + 1) + (s == 2 ? "@2x" : "");
            writer.Save(sheet.Bitmap(), folder / (stem + ".png"));
        }
    }

    const std::filesystem::path pdf = folder / (name + ".pdf");
    std::string error;
    const bool written = RbWritePdf(Filename::FromPath(pdf), pages, report, pictures, error);
    log.Check(written, name + ".pdf written " + error);
    PdfStructureCheck check;
    // Without a written file nothing is read, and the next check logs the result of a default-made
    // PdfStructureCheck, so both PDF lines appear either way.
    if (written) check = CheckPdfStructure(ReadBytes(pdf));
    log.Check(check.passed, name + ".pdf well formed " + check.reason);
    log.Note(name + ": " + std::to_string(pages.size()) + " page(s)");
    for (const std::string& note : RbPdfMissingGlyphNotes(pages)) log.Note(name + ".pdf: " + note);
}

}  // namespace cinema
