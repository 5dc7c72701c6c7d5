// One draw of the projector manager's rows area (500 x 480) holding 200 projectors in four groups, beside a
// blit of a bitmap of the area's size into a clip map, the floor of any draw of that size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "ratio_reporter.h"
#include "ui/manager/manager_areas.h"

namespace {

using namespace cinema;

constexpr Int32 kWidth = 500;
constexpr Int32 kHeight = 480;

// Builds the list in display order: each group's header comes first and its 50 members follow, so
// four groups give 4 x 51 = 204 rows. The header's count of 50 is written by hand and has to agree
// with the inner loop's bound.
std::vector<ManagerRow> Rows() {
    std::vector<ManagerRow> rows;
    for (int g = 0; g < 4; ++g) {
        ManagerRow header;
        header.kind = kManagerGroupRow;
        header.name = "Facade group " + std::to_string(g + 1);
        header.memberCount = 50;
        header.activeState = g % 2 == 0 ? kGroupStateAll : kGroupStateSome;
        header.lampState = kGroupStateSome;
        rows.push_back(header);
        for (int i = 0; i < 50; ++i) {
            ManagerRow row;
            // Numbers run on across the groups: g = 2 and i = 0 give "Facade 101", and the last
            // row is "Facade 200".
            row.name = "Facade " + std::to_string(g * 50 + i + 1);
            row.detail = " \xE2\x80\x93 Aldrion Vexa 12 \xE2\x80\x93 Standard zoom";
            row.inGroup = true;
            row.lastInGroup = i == 49;
            // The remainders of i vary the flags from row to row, so a draw meets different
            // combinations; row 0 is inactive, locked and has banking disabled.
            row.active = i % 3 != 0;
            row.lock = i % 7 == 0;
            row.solo = i == 5;
            row.bankingDisabled = i % 5 == 0;
            rows.push_back(row);
        }
    }
    return rows;
}

// The rows and the size are set before the first redraw, and that redraw stays outside the timed
// loop, so the loop measures repeated draws of unchanged content.
void BM_DrawManagerRows(benchmark::State& state) {
    ManagerRowsArea area;
    area.rows = Rows();
    area.SetSize(kWidth, kHeight);
    area.RedrawArea();  // the icons are made once per size
    for (auto _ : state) {
        if (!area.RedrawArea()) state.SkipWithError("no surface");
        benchmark::DoNotOptimize(area.GetBitmap().GetBw());
    }
}
BENCHMARK(BM_DrawManagerRows)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_BlitAreaSizedBitmap(benchmark::State& state) {
    BaseBitmap bitmap;
    bitmap.Init(kWidth, kHeight, 24);
    // Red and green wrap at 256 to stay within a byte: x = 300 gives 44.
    for (Int32 y = 0; y < kHeight; ++y)
        for (Int32 x = 0; x < kWidth; ++x) bitmap.SetPixel(x, y, x % 256, y % 256, 128);
    GeClipMap map;
    map.Init(kWidth, kHeight);
    // The bitmap and the map are prepared once, so only the draw bracket and the full-size copy
    // are timed.
    for (auto _ : state) {
        map.BeginDraw();
        map.Blit(bitmap, 0, 0, kWidth, kHeight);
        map.EndDraw();
        benchmark::DoNotOptimize(map.GetBw());
    }
}
BENCHMARK(BM_BlitAreaSizedBitmap)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    // Results are looked up by their registered names, so renaming a benchmark function means
    // changing these strings too. The ratio's 0.0 sets no goal; the time limit is in seconds, 4e-3
    // being 4 ms.
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Manager rows draw / blit of a bitmap of the area's size", "BM_DrawManagerRows", "BM_BlitAreaSizedBitmap",
          0.0}},
        {{"Manager rows area 500 x 480, 200 projectors in four groups", "BM_DrawManagerRows", 4e-3}});
}
