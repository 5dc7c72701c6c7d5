/*
 * Renders small pictures of the first projector's view and of the top view, logs how each went and
 * passes the pictures to a PictureWriter. The renders go through one replaceable renderer, so a
 * test can stand in for the real one. Most results are only notes; the comparison of test pattern
 * and content is the check that can fail the render probes. The window test comes separately: it
 * makes the document the host's active one before opening the report window, then starts a test
 * that reports to files of its own.
 */
#include "report/batch/probes.h"

#include <memory>
#include <optional>
#include <utility>

#include "host/bitmap.h"
#include "host/jobs.h"
#include "json/host_handles.h"
#include "report/rb_frame_renderer.h"
#include "report/rb_numbers.h"
#include "report/report_builder_command.h"
#include "report/report_window_holder.h"

namespace cinema {

namespace {

// Passed to the renderer as the budget of each single render, not of the whole set.
constexpr double kProbeBudgetSeconds = 45.0;
constexpr Int32 kProbeWidth = 320;
constexpr Int32 kProbeHeight = 200;
constexpr Int32 kTopWidth = 480;
constexpr Int32 kTopHeight = 300;

// One row of the probe table: the name used in the logs and the renderer arguments that differ
// between rows.
struct ProbeRow {
    const char* name;
    Int32 quality;
    Int32 engine_override;
    bool test_pattern;
};

constexpr ProbeRow kProbes[] = {
    {"standard renderer, content", 1, 0, false},
    {"viewport renderer, content", 0, -1, false},
    {"standard renderer, test pattern", 1, 0, true},
    {"viewport renderer, test pattern", 0, -1, true},
};

using Picture = BitmapHandle;

// The renderer in use, returned by reference so that SetProbeRendererForTesting can replace it. No
// lock guards it, so it must not be swapped while probes run.
RbProbeRenderer& Renderer() {
    static RbProbeRenderer renderer = &RbRenderFrame;
    return renderer;
}

// Wraps the renderer's raw pointer in a handle at once, so the picture is freed on every path, and
// fills in the arguments all probes share: the time budget and an empty solo key.
Picture RenderProbe(BaseDocument* document, const std::string& key, Int32 width, Int32 height, Int32 quality,
                    const std::vector<std::string>& pattern_keys, std::string& message, Int32 engine_override,
                    const std::vector<std::string>& content_keys) {
    return Picture(Renderer()(document, key, width, height, quality, pattern_keys, message,
                              kProbeBudgetSeconds, engine_override, std::string(), content_keys));
}

const char* Outcome(const Picture& picture) {
    return picture ? "picture" : "no picture";
}

}  // namespace

void SetProbeRendererForTesting(RbProbeRenderer renderer) {
    Renderer() = renderer ? std::move(renderer) : RbProbeRenderer(&RbRenderFrame);
}

// A missing picture does not stop the run: each probe logs its outcome and the next one follows.
// The writer gets no log here, so a failed save adds no check.
void RunRenderProbes(BaseDocument* document, const RbSceneData& scene, const std::filesystem::path& folder,
                     TestLog& log, ProgressLog& progress, PictureWriter* pictures) {
    if (scene.projectors.empty()) return;
    std::optional<PictureWriter> own_writer;
    // A writer made here finishes in its destructor, so without a caller's writer the pictures are
    // written or have failed by the time this function returns.
    PictureWriter& writer = pictures ? *pictures : own_writer.emplace();
    const std::string& key = scene.projectors.front().key;
    const std::string& label = scene.projectors.front().label;

    for (std::size_t n = 0; n < std::size(kProbes); ++n) {
        const ProbeRow& row = kProbes[n];
        progress.Line(std::string("probe ") + row.name + " from " + label);
        std::string message;
        const double before = GeGetMilliSeconds();
        // Rows with the test pattern name the projector's key in pattern_keys; the others pass an
        // empty list.
        const Picture picture =
            RenderProbe(document, key, kProbeWidth, kProbeHeight, row.quality,
                        row.test_pattern ? std::vector<std::string>{key} : std::vector<std::string>{},
                        message, row.engine_override, {});
        const std::string took = std::string(Outcome(picture)) + " in " +
                                 RbFixed((GeGetMilliSeconds() - before) / 1000.0, 2) + " s";
        progress.Line("  " + took + (message.empty() ? "" : " -- " + message));
        log.Note(std::string("probe ") + row.name + ": " + took +
                 (message.empty() ? "" : " (" + message + ")"));
        // Files are numbered from 1 in table order, so reordering kProbes changes what probe_1.png
        // to probe_4.png show.
        if (picture) writer.Save(picture.get(), folder / ("probe_" + std::to_string(n + 1) + ".png"));
    }

    progress.Line("probe test pattern on / off from " + label);
    std::string message;
    // Both renders use the same size, quality and engine override. The key moves from pattern_keys
    // to content_keys, so a difference between the pictures comes from that switch.
    const Picture card = RenderProbe(document, key, kProbeWidth, kProbeHeight, 0, {key}, message, -1, {});
    const Picture content = RenderProbe(document, key, kProbeWidth, kProbeHeight, 0, {}, message, -1, {key});
    // Without both pictures there is nothing to compare: the line says so, with the renderer's reason.
    const bool both = card && content;
    // Both pictures are required because PictureHash gives a missing one its start value, which
    // would differ from a real picture's hash and pass the check wrongly.
    log.Check(
        both && PictureHash(card.get()) != PictureHash(content.get()),
        std::string("renders: 'Show test pattern' changes the picture (card vs content)") +
            (both ? "" : ": the frame could not be rendered" + (message.empty() ? "" : ": " + message)));
    if (card) writer.Save(card.get(), folder / "probe_card.png");
    if (content) writer.Save(content.get(), folder / "probe_content.png");
    progress.Line(card && content ? std::string("  two pictures") : "  missing picture -- " + message);

    progress.Line("probe top view");
    std::string top_message;
    const Picture top = RenderProbe(document, "top", kTopWidth, kTopHeight, 0, {}, top_message, -1, {});
    // Read right after the top view's render, so that the text belongs to this probe.
    const std::string text = RbLastTopViewLog();
    progress.Line(std::string("  ") + Outcome(top) + " -- " + text +
                  (top_message.empty() ? "" : " -- " + top_message));
    log.Note("probe top view: " + text);
    if (top) writer.Save(top.get(), folder / "probe_top.png");
}

bool OpenWindowTest(BaseDocument* document, const std::filesystem::path& folder, TestLog& log,
                    ProgressLog& progress) {
    progress.Line("opening the Report Builder window");
    // Ownership passes to the host here, before the window opens, so the caller must not free the
    // document even when this function returns false. With no document the window is still tried.
    if (document) {
        InsertBaseDocument(document);
        SetActiveDocument(document);
    }
    ReportBuilderDialog* window = MakeHeldReportWindow();
    if (window) window->openForTest = true;  // its first paint shows the test's report
    // The order matters: a null window ends the test before Open is called, and IsOpen is asked
    // only after Open has succeeded.
    const bool opened = window &&
                        window->Open(DLG_TYPE::ASYNC, kReportBuilderCommandId, -1, -1, kReportTestWindowWidth,
                                     kReportTestWindowHeight) &&
                        window->IsOpen();
    log.Check(opened, "window: the Report Builder opens on the scene");
    // Started only on an open window. Its results are not part of the returned value, which tells
    // only whether the window opened.
    if (opened) window->StartWindowTest(folder);
    log.Note("renders run in the window: see dialog_test.txt and dialog_progress.txt");
    return opened;
}

}  // namespace cinema
