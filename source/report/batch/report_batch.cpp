#include "report/batch/report_batch.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "host/document.h"
#include "host/module.h"
#include "host/output.h"
#include "json/host_handles.h"
#include "projector/illumination/scene_sync.h"
#include "projector/object/lookups.h"
#include "report/batch/fixture_scene.h"
#include "report/batch/picture_writer.h"
#include "report/batch/probes.h"
#include "report/batch/progress_log.h"
#include "report/batch/scene_checks.h"
#include "report/batch/snapshot.h"
#include "report/batch/unit_checks.h"
#include "report/rb_canvas.h"
#include "report/rb_render_cache.h"
#include "report/report_builder_command.h"

namespace cinema {

namespace {

constexpr const char* kResultFile = "report_test.txt";
// The window test's result of an earlier run; this run's window writes it anew, later.
constexpr const char* kWindowResultFile = "dialog_test.txt";
constexpr const char* kProgressFile = "report_progress.txt";
// The demo report's version line in the snapshots (UTF-8, with an em dash).
constexpr const char* kSnapshotVersion = "v1.2 \xE2\x80\x94 13 Sept 2026";

ReportBatchFn& BatchForTesting() {
    static ReportBatchFn batch;
    return batch;
}

// The offline phase's second half, after the unit checks: the font report, then the four snapshots of the
// fixture scene's reports.
void RunSnapshotHalf(const std::filesystem::path& folder, const RbSceneData& fixture, TestLog& log,
                     PictureWriter& pictures) {
    SnapshotCanvases canvases;  // the font report is the editor canvas's
    if (canvases.editor.Begin(4, 4)) canvases.editor.End();
    log.text += canvases.editor.FontLog();
    RbRenderCache cache;
    RbReport demo = RbDemoReport(fixture);
    demo.header.version = kSnapshotVersion;
    Snapshot(folder, "default", RbNewReport(fixture), fixture, cache, 0.0, 0.0, log, &pictures, &canvases);
    Snapshot(folder, "demo", demo, fixture, cache, 0.0, 0.0, log, &pictures, &canvases);
    Snapshot(folder, "demo_scrolled", demo, fixture, cache, 700.0, 860.0, log, &pictures, &canvases);
    RbReport all_views = demo;
    RbBlock block = RbNewBlock(all_views, kRbBlockAllViews);
    if (!all_views.sections.empty()) all_views.sections.front().blocks.push_back(std::move(block));
    Snapshot(folder, "demo_allvps", std::move(all_views), fixture, cache, 520.0, 0.0, log, &pictures,
             &canvases);
}

// Runs one phase into its own log on a thread of its own, joined when the returned thread goes; where no
// thread can be started, at once on this one.
std::jthread RunPhaseBeside(TestLog& log, const std::string& phase, std::function<void()> body) {
    auto run = [&log, phase, body = std::move(body)] {
        try {
            RunBatchPhase(log, phase, body);
        } catch (...) {
            // Only the failure line itself could not be logged; nothing leaves the thread.
        }
    };
    try {
        return std::jthread(run);
    } catch (const std::system_error&) {
        run();
        return std::jthread();
    }
}

void Append(TestLog& log, const TestLog& part) {
    log.text += part.text;
    log.failures += part.failures;
}

// The host brings camera mapping in line only for its active document, after an evaluation; a loaded scene
// that was not saved from the host carries none, and its renders would show no slide. One synchronisation as
// the active document gets, repeated while it still changes the scene (at most a few passes).
void SyncCameraMapping(BaseDocument* document) {
    if (!IsCameraMappingEnabled()) return;
    SceneSyncState state;
    for (int pass = 0; pass < 4 && SyncProjectorScene(state, document); ++pass)
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
}

void RunScenePhase(const std::filesystem::path& folder, const std::string& scene_name, bool render,
                   TestLog& log, PictureWriter& pictures) {
    SceneCheckResult checked = RunSceneChecks(folder, scene_name, log);
    DocumentHandle document(checked.document);  // freed unless handed to the host
    if (document.get() == nullptr) return;
    ProgressLog progress = checked.progress ? *checked.progress : ProgressLog(folder / kProgressFile);
    const RbReport demo = RbDemoReport(checked.scene);
    RbRenderCache cache;
    if (!render) {
        progress.Line("snapshot");
        Snapshot(folder, "scene", demo, checked.scene, cache, 0.0, 0.0, log, &pictures);
        return;  // the document is freed here, before the result is written
    }
    SyncCameraMapping(document.get());
    RunRenderProbes(document.get(), checked.scene, folder, log, progress,
                    &pictures);  // nothing without projectors
    // From here the host owns the document.
    OpenWindowTest(document.release(), folder, log, progress);
}

// Makes the result folder with its parents; why it cannot be made (the system's reason), else empty.
std::string MakeResultFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return "no folder is named";
    std::error_code looked;
    const std::filesystem::file_status status = std::filesystem::status(folder, looked);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        return "it is not a folder";
    if (!std::filesystem::exists(status)) {
        // The folder, or a folder above it, is a link whose target is missing: nothing is made through it.
        for (std::filesystem::path p = folder; !p.empty() && p != p.parent_path(); p = p.parent_path()) {
            if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, looked)) ||
                std::filesystem::exists(p, looked))
                continue;
            const std::filesystem::path target = std::filesystem::read_symlink(p, looked);
            return (p == folder ? std::string("it") : maxon::QuotedPrintable(p.string())) +
                   " is a link to a missing path" +
                   (looked ? std::string() : " (" + maxon::QuotedPrintable(target.string()) + ")");
        }
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (std::filesystem::is_directory(folder, looked)) return {};
    return error ? error.message() : std::string("it was not made");
}

}  // namespace

void RunBatchPhase(TestLog& log, const std::string& phase, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        log.Check(false, "batch: " + phase + " stopped: " + e.what());
    } catch (...) {
        log.Check(false, "batch: " + phase + " stopped: an unknown error");
    }
}

void SetReportBatchForTesting(ReportBatchFn batch) {
    BatchForTesting() = std::move(batch);
}

void RunReportBatch(const std::string& test_path, const std::string& scene_name, bool render) {
    bool written = false;
    TestLog log;
    std::filesystem::path result;
    try {
        const std::filesystem::path folder(std::u8string(test_path.begin(), test_path.end()));
        if (const std::string why = MakeResultFolder(folder); !why.empty()) {
            maxon::ApplicationOutput("Report batch: cannot make the result folder @: @",
                                     maxon::QuotedPrintable(test_path), why);
            SetProgramExitCode(1);
            return;
        }
        result = folder / kResultFile;
        // A stale "ALL PASSED" of an earlier run is never read as this run's.
        std::error_code ignored;
        std::filesystem::remove(result, ignored);
        std::filesystem::remove(folder / kWindowResultFile, ignored);

        // The pictures are written while the checks go on and are all on disk before the result. The
        // offline phase does not depend on the scene: its two halves run beside the scene phase, each into
        // its own log, and their lines come first.
        PictureWriter pictures;
        TestLog unit_log, snapshot_log, scene_log;
        {
            const RbSceneData fixture = MakeFixtureScene();
            std::jthread units =
                RunPhaseBeside(unit_log, "offline phase", [&] { RunReportUnitChecks(unit_log, fixture); });
            std::jthread snapshots = RunPhaseBeside(snapshot_log, "offline phase", [&] {
                RunSnapshotHalf(folder, fixture, snapshot_log, pictures);
            });
            if (!scene_name.empty())
                RunBatchPhase(scene_log, "scene phase",
                              [&] { RunScenePhase(folder, scene_name, render, scene_log, pictures); });
        }  // both halves joined
        pictures.Finish();
        for (const TestLog* part : {&unit_log, &snapshot_log, &scene_log}) Append(log, *part);
        const std::string why = WriteResultFile(log, result);
        written = why.empty();
        if (!written) maxon::ApplicationOutput("Report batch: cannot write the result: @", why);
    } catch (const std::exception& e) {
        written = false;  // never into the host's message handler
        maxon::ApplicationOutput("Report batch: stopped: @", std::string(e.what()));
    } catch (...) {
        written = false;
        maxon::ApplicationOutput("Report batch: stopped on an unknown error");
    }
    if (written && log.failures != 0) {
        maxon::ApplicationOutput("Report batch: @ FAILURE(S): see @", log.failures,
                                 maxon::QuotedPrintable(result.string()));
    }
    if (!written || log.failures != 0) SetProgramExitCode(1);
}

void RunReportSelfTest() {
    ReportTestSwitches& switches = GetReportTestSwitches();
    switches.startupReached = true;
    if (switches.testPath.empty()) return;
    // Taken before the run: a switch message during the run starts nothing twice.
    const std::string test_path = std::exchange(switches.testPath, std::string());
    const std::string scene_name = switches.sceneName;
    const bool render = switches.render;
    if (const ReportBatchFn& batch = BatchForTesting()) {
        batch(test_path, scene_name, render);
    } else {
        RunReportBatch(test_path, scene_name, render);
    }
}

}  // namespace cinema
