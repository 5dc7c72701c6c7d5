// One repaint of the report editor over a report of at least 20 pages at 1332 x 1212, in the Edit view and
// in the Pages view with its page pictures cached, beside the floor of every repaint: one fill of the whole
// canvas and one blit of a 1332 x 1212 picture; and one key typed into a paragraph of 2 000 words (the key
// and the repaint of the Edit view that shows it) beside one repaint without the key. A frame at 60 Hz is
// 16 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host/bitmap.h"
#include "long_report.h"
#include "ratio_reporter.h"
#include "report/editor/rb_editor.h"
#include "report/rb_pagination.h"
#include "ui/gui/inline_text_edit.h"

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

// A report of one section holding a paragraph of 2 000 words, edited with the caret in its middle.
struct ParagraphEdit {
    RbSceneData scene;
    RbReport report;
    RbPageMap map;
    RbCanvas canvas;
    RbEditor editor;
    bool ready = false;

    ParagraphEdit() {
        scene.document_name = "bench hall";
        RbSection& section = report.sections.emplace_back();
        section.id = report.next_id++;
        section.title = "Rigging notes";
        RbBlock block = RbNewBlock(report, kRbBlockText);
        const char* words[] = {"projector", "balcony", "lens", "shift", "stage", "rig", "throw", "screen"};
        for (int i = 0; i < 2000; ++i) block.text += std::string(i ? " " : "") + words[i % 8];
        section.blocks.push_back(block);
        map = RbContinuousLayout(report, scene, {});
        editor.SetModel(&report, &scene, nullptr, nullptr);
        editor.SetLayout(nullptr, &map);
        if (!canvas.Begin(kWidth, kHeight)) return;
        editor.Paint(canvas, kWidth, kHeight, 1.0);
        for (const RbHitArea& hit : editor.hits) {
            if (hit.field.kind != kRbFieldBlockText) continue;
            editor.OnMouse(hit.x + 10, hit.y + 5, false);
            editor.EndDrag();
        }
        if (editor.edit_field.kind != kRbFieldBlockText) return;
        // The caret in the middle of the paragraph, scrolled into view.
        editor.caret = editor.anchor = report.sections[0].blocks[0].text.size() / 2;
        editor.scroll[0] = 400;
        editor.Paint(canvas, kWidth, kHeight, 1.0);
        ready = true;
    }
    ~ParagraphEdit() { canvas.End(); }
};

void BM_KeyInParagraph(benchmark::State& state) {
    ParagraphEdit p;
    if (!p.ready) {
        state.SkipWithError("no edit");
        return;
    }
    bool typed = false;
    for (auto _ : state) {
        // A letter, then Backspace: the paragraph keeps its length.
        if (typed) {
            p.editor.OnKey(kKeyBackspace, 0, "");
        } else {
            p.editor.OnKey('a', 0, "a");
        }
        typed = !typed;
        p.editor.Paint(p.canvas, kWidth, kHeight, 1.0);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(p.report.sections[0].blocks[0].text.size());
}

void BM_ParagraphRepaint(benchmark::State& state) {
    ParagraphEdit p;
    if (!p.ready) {
        state.SkipWithError("no edit");
        return;
    }
    for (auto _ : state) {
        p.editor.Paint(p.canvas, kWidth, kHeight, 1.0);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_KeyInParagraph)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphRepaint)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditViewRepaint)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesViewRepaint)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndBlitFloor)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cinema

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Edit view repaint / one fill and one blit", "BM_EditViewRepaint", "BM_FillAndBlitFloor", 0},
         {"Pages view repaint / one fill and one blit", "BM_PagesViewRepaint", "BM_FillAndBlitFloor", 0},
         {"one key typed into 2 000 words and its repaint / the repaint alone", "BM_KeyInParagraph",
          "BM_ParagraphRepaint", 1.5}},
        {{"Edit view repaint, 20 pages at 1332 x 1212", "BM_EditViewRepaint", 0.016},
         {"Pages view repaint, pictures cached", "BM_PagesViewRepaint", 0.016},
         {"one key typed into 2 000 words and its repaint", "BM_KeyInParagraph", 0.016}});
}
