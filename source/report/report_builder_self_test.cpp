#include <future>
#include <string>
#include <system_error>

#include "host/bitmap.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/output.h"
#include "report/batch/progress_log.h"
#include "report/rb_numbers.h"
#include "report/rb_pdf_fonts.h"
#include "report/rb_pdf_writer.h"
#include "report/report_builder_dialog.h"
#include "report/test_log.h"

namespace cinema {

namespace {

constexpr const char* kProgressFile = "dialog_progress.txt";
constexpr const char* kPictureFile = "dialog.png";
constexpr const char* kPdfFile = "dialog.pdf";
constexpr const char* kResultFile = "dialog_test.txt";

bool RendersFrames(const RbBlock& block) {
    return block.kind == kRbBlockFrames || block.kind == kRbBlockAllViews;
}

// Saves the picture as PNG on a thread of its own (on the caller's at get() when no thread starts); the
// picture stays unchanged until then. Answers why it was not saved, empty when it was.
std::future<std::string> SaveInBackground(const BaseBitmap* bitmap, std::filesystem::path path) {
    auto save = [bitmap, path = std::move(path)] {
        std::string why;
        return SavePng(bitmap, path, &why) ? std::string() : why.empty() ? "not saved" : why;
    };
    try {
        return std::async(std::launch::async, save);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, save);
    }
}

// The name of the projector a frame shows, quoted; the frame's key when the scene has no such projector.
std::string QuotedProjectorName(const RbSceneData& scene, const std::string& key) {
    for (const RbSceneProjector& projector : scene.projectors) {
        if (projector.key == key) return maxon::QuotedPrintable(projector.name);
    }
    return key;
}

// One check per rendered frame that shows a projector's test card, the frame named by its places counted from
// 1 (the block's in the report, the frame's in the block): its picture holds the card's detail, or the frame
// could not be rendered.
void CheckTestCards(const RbReport& report, const RbSceneData& scene, const RbRenderCache& cache,
                    TestLog& log) {
    Int32 place = 0;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) {
            ++place;
            const Int32 frames = RendersFrames(block) ? block.FrameCount(scene) : 0;
            for (Int32 i = 0; i < frames; ++i) {
                if (!block.FrameShowsPattern(scene, i)) continue;
                const std::string frame = "window: frame " + std::to_string(i + 1) + " of block " +
                                          std::to_string(place) + " (" +
                                          QuotedProjectorName(scene, block.FrameSource(scene, i)) + ")";
                const BaseBitmap* picture = cache.Find(block.id, i);
                if (!picture) {
                    // A frame never rendered is the picture check's.
                    const std::string why = cache.LastFailure(block.id, i);
                    if (!why.empty()) log.Check(false, frame + " could not be rendered: " + why);
                    continue;
                }
                const double detail = PictureDetail(picture);
                const bool card = detail > kTestCardDetail;
                log.Check(card, frame + (card ? " shows its test card" : " shows no test card") +
                                    " (detail " + RbFixed(detail, 3) + ")");
            }
        }
    }
}

}  // namespace

void ReportBuilderDialog::LogProgress(const std::string& text) {
    std::string why = "the test has not started";
    if (!testProgress || !testProgress->Line(text, &why)) unwritableFiles[kProgressFile] = why;
}

void ReportBuilderDialog::StartWindowTest(const std::filesystem::path& folder) {
    testFolder = folder;
    openForTest = false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    unwritableFiles.clear();
    selfTestRunning = true;
    testStartMs = lastProgressMs = GeGetMilliSeconds();
    testProgress.emplace(folder / kProgressFile, testStartMs);
    testFramesTotal = 0;
    LogProgress("window open on " + scene.document_name + ", " + std::to_string(scene.projectors.size()) +
                " projector(s)");
    report = RbWindowTestReport(scene);
    editorArea.editor.SetModel(&report, &scene, &renderCache, this);
    renderCache.Clear();
    editorArea.canvas.ClearImageCache();
    for (RbSection& section : report.sections) {
        for (RbBlock& block : section.blocks) {
            if (!RendersFrames(block)) continue;
            block.quality = 0;
            renderCache.QueueBlock(block, scene);
            testFramesTotal += block.FrameCount(scene);
        }
    }
    testFramesLeft = testFramesTotal;
    LogProgress(std::to_string(testFramesTotal) + " frame(s) queued");
    Relayout();
    Redraw();
}

void ReportBuilderDialog::SelfTestTick() {
    Int32 queued = 0;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) queued += renderCache.QueuedCount(block.id);
    }
    if (queued < testFramesLeft) {
        const double now = GeGetMilliSeconds();
        const std::string suffix = renderMessages.empty() ? "" : " -- last error: " + renderMessages.back();
        LogProgress("frame " + std::to_string(testFramesTotal - queued) + "/" +
                    std::to_string(testFramesTotal) + " in " + RbFixed((now - lastProgressMs) / 1000.0, 2) +
                    " s" + suffix);
        lastProgressMs = now;
        testFramesLeft = queued;
    }
    if (queued >= 1 || relayoutPending) return;

    selfTestRunning = false;
    TestLog log;
    Int32 pictures = 0;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) {
            const Int32 frames = block.FrameCount(scene);
            for (Int32 i = 0; i < frames; ++i) pictures += renderCache.Find(block.id, i) ? 1 : 0;
        }
    }
    const std::string total = std::to_string(testFramesTotal);
    log.Check(testFramesTotal > 0, "window: frames were queued (" + total + ")");
    log.Check(pictures == testFramesTotal,
              "window: every frame produced a picture (" + std::to_string(pictures) + "/" + total + ")");
    for (const std::string& message : renderMessages) log.text += "      render error: " + message + "\n";
    CheckTestCards(report, scene, renderCache, log);
    Relayout();
    // The picture is saved while the pages are laid out and the PDF is written.
    RbCanvas& canvas = editorArea.canvas;
    const bool painted = canvas.Begin(kReportTestWindowWidth, kReportTestWindowHeight);
    std::future<std::string> saved;
    if (painted) {
        editorArea.editor.Paint(canvas, kReportTestWindowWidth, kReportTestWindowHeight, 1.0);
        canvas.End();
        saved = SaveInBackground(canvas.Bitmap(), testFolder / kPictureFile);
    }

    const RbPageList final_pages = PrintedPages();
    Int32 placed = 0;
    for (const RbPageItems& page : final_pages) {
        for (const RbPageItem& item : page) placed += item.kind == kRbItemPicture ? 1 : 0;
    }
    std::string error;
    const bool pdf =
        RbWritePdf(Filename::FromPath(testFolder / kPdfFile), final_pages, report, Pictures(), error);
    if (painted) {
        const std::string why = saved.get();
        log.Check(why.empty(), "window: painted to dialog.png" + (why.empty() ? "" : " (" + why + ")"));
    }
    log.Check(placed == pictures,
              "window: every picture is placed on a page (" + std::to_string(placed) + ")");
    log.Check(pdf, "window: dialog.pdf written with its pictures " + error);
    for (const std::string& note : RbPdfMissingGlyphNotes(final_pages)) log.Note("dialog.pdf: " + note);
    LogProgress("done");
    for (const auto& [file, why] : unwritableFiles)
        log.Check(false, "window: " + file + " could not be written (" + why + ")");

    log.text += "      elapsed " + RbFixed((GeGetMilliSeconds() - testStartMs) / 1000.0, 1) + " s\n";
    const std::string failure = WriteResultFile(log, testFolder / kResultFile);
    const bool written = failure.empty();
    if (!written) {
        maxon::ApplicationOutput("Installation report: the self test could not write @: @", kResultFile,
                                 failure);
    }
    if (written && log.failures != 0) {
        maxon::ApplicationOutput("Installation report: the window test has @ FAILURE(S): see @", log.failures,
                                 (testFolder / kResultFile).string());
    }
    // The host reads the exit code after the window has closed.
    if (!written || log.failures != 0) SetProgramExitCode(1);
    Close();
}

}  // namespace cinema
