/*
 * Carries out the actions the editor asks for: demo content, a fresh scene capture, queueing
 * frames and exporting the PDF. Action picks the work by its kind, and block_id matters only when
 * a single block is rendered. Export asks for a target, rejects the open scene's own file, lays
 * out the pages anew, writes them and offers to open the result. It does not wait for queued
 * frames, which are printed empty.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "host/dialogs.h"
#include "host/open_file.h"
#include "report/rb_pdf_writer.h"
#include "report/report_builder_dialog.h"

namespace cinema {

namespace {

constexpr const char* kDemoQuestion = "Replace the report with the demo content?";
constexpr const char* kExportFailed = "The PDF could not be exported.\n";
constexpr const char* kOpenScene = "That file is the open scene; choose another name.";

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    // Resolves links in the part of the path that exists, so it also serves a PDF not yet written;
    // on an error the path is only made absolute and normalised.
    std::filesystem::path absolute = std::filesystem::weakly_canonical(path, ec);
    if (ec) absolute = std::filesystem::absolute(path, ec).lexically_normal();
    return absolute;
}

}  // namespace

std::string RbDefaultPdfName(const std::string& document_name) {
    std::string name = document_name;
    const std::size_t dot = name.rfind('.');
    // "hall.v2.c4d" becomes "hall.v2_report.pdf", while ".c4d" keeps its leading dot and becomes
    // ".c4d_report.pdf".
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    if (name.empty()) name = "installation";
    return name + "_report.pdf";
}

bool RbSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
        const bool same = std::filesystem::equivalent(a, b, ec);
        // If the comparison itself fails, the decision falls to the paths below.
        if (!ec) return same;
    }
    return Absolute(a) == Absolute(b);
}

void ReportBuilderDialog::Action(Int32 kind, Int32 block_id) {
    switch (kind) {
        case kRbActionDemo:
            // A report without sections is replaced without asking.
            if (!report.sections.empty() &&
                QuestionDialog(DialogKind::YesNo, kDemoQuestion) != DialogAnswer::Yes) {
                return;
            }
            report = RbDemoReport(scene);
            editorArea.editor.SetModel(&report, &scene, &renderCache, this);
            // Pictures of the replaced report could otherwise turn up in demo blocks that have the
            // same ids.
            renderCache.Clear();
            editorArea.canvas.ClearImageCache();
            // With -1 no single block is forgotten, as the caches are already empty; the call
            // marks the new report for layout and saving.
            ReportChanged(-1);
            return;
        case kRbActionReload:
            editorArea.editor.EndEdit();
            // Only the scene is captured again; the report and its rendered pictures stay, so
            // nothing is marked for saving.
            scene = RbCaptureScene(IsDocumentOpen() ? document : nullptr);
            Relayout();
            Redraw();
            return;
        case kRbActionRenderAll:
            QueueBlocks(true, 0);
            return;
        case kRbActionExport:
            Export();
            return;
        case kRbActionRenderBlock:
            QueueBlocks(false, block_id);
            return;
        default:
            return;
    }
}

void ReportBuilderDialog::QueueBlocks(bool all, Int32 block_id) {
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) {
            const bool frames = block.kind == kRbBlockFrames || block.kind == kRbBlockAllViews;
            // For all blocks the kind decides; for one block only the id does, whatever its kind.
            if (all ? frames : block.id == block_id) renderCache.QueueBlock(block, scene);
        }
    }
    Relayout();
    Redraw();
}

RbPageList ReportBuilderDialog::PrintedPages() const {
    return RbLayoutPages(report, scene, [this](Int32 block_id, Int32 frame_index) {
        // 2 stands for a frame with a picture and 0 for an empty one. The cache's own FrameState
        // is not used here, so a queued frame prints like one never requested.
        return renderCache.Find(block_id, frame_index) ? 2 : 0;
    });
}

RbImageSource ReportBuilderDialog::Pictures() const {
    // The cache is searched at each call, so the source follows later renders; it holds `this` and
    // must not outlive the dialog.
    return [this](Int32 block_id, Int32 frame_index) { return renderCache.Find(block_id, frame_index); };
}

void ReportBuilderDialog::Export() {
    editorArea.editor.EndEdit();
    // The document's folder, when it has one, and the default name in it.
    const bool open = IsDocumentOpen();
    Filename target = Filename(RbDefaultPdfName(scene.document_name));
    // A document without a folder leaves the bare file name as the suggestion.
    if (open && document->GetDocumentPath().IsPopulated()) target = document->GetDocumentPath() + target;
    // Cancelling the file dialog ends the export without a message.
    if (!FileSelectDialog(target, FileSelectMode::Save, "Export PDF", "pdf")) return;

    // The open scene file, however it is spelled, is never overwritten by the PDF.
    if (open && document->GetDocumentName().IsPopulated()) {
        const Filename scene_file = document->GetDocumentPath() + document->GetDocumentName();
        if (RbSameFile(target.ToPath(), scene_file.ToPath())) {
            MessageDialog(std::string(kExportFailed) + kOpenScene);
            return;
        }
    }

    // Laid out separately from `pages`, which reflects the cache's live frame states.
    const RbPageList export_pages = PrintedPages();
    std::string error;
    if (!RbWritePdf(target, export_pages, report, Pictures(), error)) {
        MessageDialog(std::string(kExportFailed) + error);
        return;
    }
    const std::string question =
        "PDF exported (" + std::to_string(export_pages.size()) + " pages).\n\nOpen it now?";
    if (QuestionDialog(DialogKind::YesNo, question) == DialogAnswer::Yes) GeExecuteFile(target);
}

}  // namespace cinema
