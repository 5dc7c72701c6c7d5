// One repaint of the report editor over a report of at least 20 pages at 1332 x 1212, in the Edit view and
// in the Pages view with its page pictures cached, beside the floor of every repaint: one fill of the whole
// canvas and one blit of a 1332 x 1212 picture. A frame at 60 Hz is 16 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host/bitmap.h"
#include "long_report.h"
#include "ratio_reporter.h"
#include "report/editor/rb_editor.h"
#include "report/rb_pagination.h"

namespace cinema {
namespace {

constexpr Int32 kWidth = 1332;
constexpr Int32 kHeight = 1212;

LongReport& Report() {
    static LongReport report;
    return report;
}

void Repaint(benchmark::State& state, Int32 view) {
    LongReport& r = Report();
    RbCanvas canvas;
    RbEditor editor;
    editor.SetModel(&r.report, &r.scene, nullptr, nullptr);
    editor.SetLayout(&r.pages, &r.map);
    editor.view = view;
    editor.scroll = {700, 860};
    if (!canvas.Begin(kWidth, kHeight)) {
        state.SkipWithError("no canvas");
        return;
    }
    editor.Paint(canvas, kWidth, kHeight, 1.0);  // warms the fonts, the page pictures and their copies
    editor.Paint(canvas, kWidth, kHeight, 1.0);
    for (auto _ : state) {
        editor.Paint(canvas, kWidth, kHeight, 1.0);
        benchmark::ClobberMemory();
    }
    canvas.End();
    state.counters["pages"] = static_cast<double>(r.pages.size());
    state.counters["hits"] = static_cast<double>(editor.hits.size());
}

void BM_EditViewRepaint(benchmark::State& state) {
    Repaint(state, 0);
}
void BM_PagesViewRepaint(benchmark::State& state) {
    Repaint(state, 1);
}

void BM_FillAndBlitFloor(benchmark::State& state) {
    RbCanvas canvas;
    BaseBitmap picture;
    if (picture.Init(kWidth, kHeight) != ImageResult::Ok || !canvas.Begin(kWidth, kHeight)) {
        state.SkipWithError("no canvas");
        return;
    }
    canvas.DrawImage(&picture, 0, 0, kWidth, kHeight);
    for (auto _ : state) {
        canvas.FillRect(0, 0, kWidth, kHeight, {0.17, 0.17, 0.17});
        canvas.DrawImage(&picture, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    canvas.End();
}

BENCHMARK(BM_EditViewRepaint)->Repetitions(halyx_bench::kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesViewRepaint)->Repetitions(halyx_bench::kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndBlitFloor)->Repetitions(halyx_bench::kRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cinema

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Edit view repaint / one fill and one blit", "BM_EditViewRepaint", "BM_FillAndBlitFloor", 0},
         {"Pages view repaint / one fill and one blit", "BM_PagesViewRepaint", "BM_FillAndBlitFloor", 0}},
        {{"Edit view repaint, 20 pages at 1332 x 1212", "BM_EditViewRepaint", 0.016},
         {"Pages view repaint, pictures cached", "BM_PagesViewRepaint", 0.016}});
}
