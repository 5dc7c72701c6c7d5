/*
 * Runs the in-window self test: it swaps in a test report, renders its frames through the window's
 * normal timer, then checks the pictures, a painted image and a PDF. StartWindowTest resets the
 * test's state and queues the frames; Timer then calls SelfTestTick until the queue is empty and
 * no layout is pending. That last tick writes the result file, sets exit code 1 on a failure and
 * closes the window. The scene must already be captured when the test starts, since the report is
 * built from it.
 */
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
// picture stays unchanged until then.
std::future<bool> SaveInBackground(const BaseBitmap* bitmap, std::filesystem::path path) {
    // Captures the pointer and not the pixels, so the bitmap must stay alive as well as unchanged.
    auto save = [bitmap, path = std::move(path)] { return SavePng(bitmap, path); };
    try {
        // std::async takes a copy of the callable, which leaves `save` intact for the fallback.
        return std::async(std::launch::async, save);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, save);
    }
}

}  // namespace

void ReportBuilderDialog::LogProgress(const std::string& text) {
    if (!testProgress || !testProgress->Line(text)) unwritableFiles.insert(kProgressFile);
}

void ReportBuilderDialog::StartWindowTest(const std::filesystem::path& folder) {
    testFolder = folder;
    // Reset so that later loads repaint the window again.
    openForTest = false;
    std::error_code ec;
    // An error is not reported here; if the folder is missing, the later writes into it fail.
    std::filesystem::create_directories(folder, ec);
    unwritableFiles.clear();
    // From here on CoreMessage no longer follows the active document, which would replace the test
    // report.
    selfTestRunning = true;
    // Both times start equal, so the first progress line measures from the start of the test.
    testStartMs = lastProgressMs = GeGetMilliSeconds();
    testProgress.emplace(folder / kProgressFile, testStartMs);
    testFramesTotal = 0;
    LogProgress("window open on " + scene.document_name + ", " + std::to_string(scene.projectors.size()) +
                " projector(s)");
    report = RbWindowTestReport(scene);
    editorArea.editor.SetModel(&report, &scene, &renderCache, this);
    // Must come before the loop below, because Clear also drops queued frames.
    renderCache.Clear();
    editorArea.canvas.ClearImageCache();
    for (RbSection& section : report.sections) {
        for (RbBlock& block : section.blocks) {
            if (!RendersFrames(block)) continue;
            // Set in the window's own report before the block is queued, so the rendering works
            // with this quality.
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
    // Counted per block of the current report instead of taking the size of the whole queue.
    Int32 queued = 0;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) queued += renderCache.QueuedCount(block.id);
    }
    // Logs only when the queue has shrunk: with 12 frames in total and 9 still queued, the line
    // reads "frame 3/12".
    if (queued < testFramesLeft) {
        const double now = GeGetMilliSeconds();
        const std::string suffix = renderMessages.empty() ? "" : " -- last error: " + renderMessages.back();
        LogProgress("frame " + std::to_string(testFramesTotal - queued) + "/" +
                    std::to_string(testFramesTotal) + " in " + RbFixed((now - lastProgressMs) / 1000.0, 2) +
                    " s" + suffix);
        lastProgressMs = now;
        testFramesLeft = queued;
    }
    // A pending layout also delays the end, so the checks do not run on outdated pages.
    if (queued >= 1 || relayoutPending) return;

    // Timer calls this method only while the flag is set, so the closing part below runs once per
    // test.
    selfTestRunning = false;
    TestLog log;
    Int32 pictures = 0;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) {
            const Int32 frames = block.FrameCount(scene);
            // A frame that left the queue without a picture is not counted: 11 pictures for 12
            // frames fail the check below.
            for (Int32 i = 0; i < frames; ++i) pictures += renderCache.Find(block.id, i) ? 1 : 0;
        }
    }
    const std::string total = std::to_string(testFramesTotal);
    // Without this check, a report with no frames would pass the next one with 0 equal to 0.
    log.Check(testFramesTotal > 0, "window: frames were queued (" + total + ")");
    log.Check(pictures == testFramesTotal,
              "window: every frame produced a picture (" + std::to_string(pictures) + "/" + total + ")");
    for (const std::string& message : renderMessages) log.text += "      render error: " + message + "\n";
    Relayout();
    // The picture is saved while the pages are laid out and the PDF is written.
    RbCanvas& canvas = editorArea.canvas;
    // The fixed size and the scale of 1.0 make the picture independent of the window's size and
    // the interface font.
    const bool painted = canvas.Begin(kReportTestWindowWidth, kReportTestWindowHeight);
    std::future<bool> saved;
    if (painted) {
        editorArea.editor.Paint(canvas, kReportTestWindowWidth, kReportTestWindowHeight, 1.0);
        canvas.End();
        // Another thread may read the canvas's bitmap from here until get() below, so nothing may
        // paint on the canvas in between.
        saved = SaveInBackground(canvas.Bitmap(), testFolder / kPictureFile);
    }

    // Uses the same page layout as a normal export, so the test covers what a user would print.
    const RbPageList final_pages = PrintedPages();
    Int32 placed = 0;
    for (const RbPageItems& page : final_pages) {
        for (const RbPageItem& item : page) placed += item.kind == kRbItemPicture ? 1 : 0;
    }
    std::string error;
    const bool pdf =
        RbWritePdf(Filename::FromPath(testFolder / kPdfFile), final_pages, report, Pictures(), error);
    // Waits for the save to finish; without a successful Begin the future has no state, and get()
    // must not be called.
    if (painted) log.Check(saved.get(), "window: painted to dialog.png");
    // Compared with the pictures that exist and not with the frames queued, so a failed render is
    // not reported a second time as a placement error.
    log.Check(placed == pictures,
              "window: every picture is placed on a page (" + std::to_string(placed) + ")");
    log.Check(pdf, "window: dialog.pdf written with its pictures ");
    for (const std::string& note : RbPdfMissingGlyphNotes(final_pages)) log.Note("dialog.pdf: " + note);
    LogProgress("done");
    for (const std::string& file : unwritableFiles)
        log.Check(false, "window: " + file + " could not be written");

    log.text += "      elapsed " + RbFixed((GeGetMilliSeconds() - testStartMs) / 1000.0, 1) + " s\n";
    const std::string failure = WriteResultFile(log, testFolder / kResultFile);
    // An empty string from WriteResultFile means success; otherwise its text goes into the console
    // message.
    const bool written = failure.empty();
    if (!written) maxon::ApplicationOutput("Installation report: the self test could not write @", failure);
    if (written && log.failures != 0) {
        maxon::ApplicationOutput("Installation report: the window test has @ FAILURE(S): see @", log.failures,
                                 (testFolder / kResultFile).string());
    }
    // The host reads the exit code after the window has closed.
    if (!written || log.failures != 0) SetProgramExitCode(1);
    Close();
}

}  // namespace cinema
