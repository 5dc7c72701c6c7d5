// One timer tick of the report window at 1320 x 880 over a report of at least 20 pages: the tick after a
// change, which lays the report out and repaints the editor, beside the idle tick that only polls the
// hover, and the layout alone (the rest of the tick is the editor's repaint). A frame at 60 Hz is 16 ms.
#include <benchmark/benchmark.h>

#include "host/document.h"
#include "host/jobs.h"
#include "long_report.h"
#include "ratio_reporter.h"
#include "report/report_builder_dialog.h"

namespace cinema {
namespace {

constexpr Int32 kWidth = 1320;
constexpr Int32 kHeight = 880;

// The window bound to a document that holds the long report, its area sized and painted once.
struct BenchWindow {
    ReportBuilderDialog window;

    BenchWindow() {
        maxon::SetMainThread();
        BaseDocument* document = BaseDocument::Alloc();
        document->SetDocumentName(Filename("bench hall.json"));
        static const LongReport long_report;
        RbSaveReport(document, long_report.report);
        SetActiveDocument(document);
        window.editorArea.SetSize(kWidth, kHeight);
        window.InitValues();
        window.editorArea.editor.scroll = {700, 0};
        window.editorArea.RedrawArea();
    }
};

void BM_TickWithRelayout(benchmark::State& state) {
    BenchWindow bench;
    ReportBuilderDialog& window = bench.window;
    for (auto _ : state) {
        // As after a key 100 ms ago: the tick lays out and repaints.
        window.relayoutPending = true;
        window.lastChangeMs = static_cast<double>(maxon::ClockMilliseconds()) - 100.0;
        window.Timer(BaseContainer());
        benchmark::ClobberMemory();
    }
    state.counters["pages"] = static_cast<double>(window.pages.size());
}

// The layout part of that tick alone: the page list and the editor's column.
void BM_RelayoutOnly(benchmark::State& state) {
    BenchWindow bench;
    for (auto _ : state) {
        bench.window.Relayout();
        benchmark::ClobberMemory();
    }
}

void BM_IdleTick(benchmark::State& state) {
    BenchWindow bench;
    ReportBuilderDialog& window = bench.window;
    for (auto _ : state) {
        window.Timer(BaseContainer());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_TickWithRelayout)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOnly)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleTick)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cinema

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"tick with layout and repaint / idle tick", "BM_TickWithRelayout", "BM_IdleTick", 0},
         {"tick with layout and repaint / the layout alone", "BM_TickWithRelayout", "BM_RelayoutOnly", 0}},
        {{"tick with layout and repaint, 20 pages, 1320 x 880", "BM_TickWithRelayout", 0.016}});
}
