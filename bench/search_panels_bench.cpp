// Two frames of the search window's panels on the 1 000-model catalogue: one step of a panel-edge drag (the
// guide lines worked out and the results table, datasheet list and lens list redrawn with them) and a
// draw of the comparison sheet with 8 pinned models, each beside a plain fill of the same areas, the floor of
// any drawing of their size. Each must fit one 16 ms frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "large_catalogue.h"
#include "ratio_reporter.h"
#include "ui/search/pins_and_panels.h"
#include "ui/search/search_command.h"
#include "ui/search/search_window.h"

namespace {

using namespace cinema;

constexpr Int32 kTableWidth = 640;
constexpr Int32 kSpecWidth = 240;
constexpr Int32 kLensWidth = 360;
constexpr Int32 kPanelHeight = 560;
constexpr Int32 kSheetWidth = 1200;
constexpr Int32 kSheetHeight = 640;

// A plain area: the same fill every drawing starts with, and nothing else.
class PlainArea : public SearchUserArea {
public:
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        BeginDraw(false);
        FillArea(palette.base);
    }
};

// The window's record on the large catalogue after its first query, the first model selected, with the
// panels and the sheet at the sizes of a 1240 x 860 window.
struct SearchWindow {
    SearchDialog dialog;

    SearchWindow() {
        dialog.state.database = halyx_bench::LoadedCatalogue();
        dialog.state.databaseAvailable = true;
        dialog.resultsArea.SetSize(kTableWidth, kPanelHeight);
        dialog.specListArea.SetSize(kSpecWidth, kPanelHeight);
        dialog.lensListArea.SetSize(kLensWidth, kPanelHeight);
        dialog.compareSheetArea.SetSize(kSheetWidth, kSheetHeight);
        RunSearchQuery(dialog);
    }
    // What an area's action message carries to the command handler.
    bool Action(Int32 gadget, Int32 action, Int32 value, Int32 value2) {
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(kAreaActionCode, action);
        msg.SetInt32(kAreaActionValue, value);
        msg.SetInt32(kAreaActionValue2, value2);
        return dialog.Command(gadget, msg);
    }
};

void BM_PanelEdgeDragStep(benchmark::State& bench) {
    SearchWindow window;
    SearchDialog& d = window.dialog;
    if (d.state.selectedModelId == 0) bench.SkipWithError("no model selected");
    // The drag under way: the datasheet list's own guide stands.
    window.Action(kSearchSpecListArea, kActionPanelEdgeMove, kPanelEdgeRight, kSpecWidth - 40);
    Int32 step = 0;
    for (auto _ : bench) {
        // The right edge moved back and forth by 40 pixels: every step moves the guides of the datasheet
        // and lens lists, which the action redraws; the table, whose guide stays, is painted for the frame.
        const Int32 width = kSpecWidth + (step++ % 2 == 0 ? 40 : -40);
        const Int32 before = d.specListArea.RedrawRequests() + d.lensListArea.RedrawRequests();
        window.Action(kSearchSpecListArea, kActionPanelEdgeMove, kPanelEdgeRight, width);
        if (d.specListArea.RedrawRequests() + d.lensListArea.RedrawRequests() != before + 2)
            bench.SkipWithError("the guides did not move");
        if (!d.resultsArea.RedrawArea()) bench.SkipWithError("no surface");
    }
}
BENCHMARK(BM_PanelEdgeDragStep)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_PlainFillOfThePanels(benchmark::State& bench) {
    PlainArea table, spec, lens;
    table.SetSize(kTableWidth, kPanelHeight);
    spec.SetSize(kSpecWidth, kPanelHeight);
    lens.SetSize(kLensWidth, kPanelHeight);
    for (auto _ : bench) {
        bool drawn = table.RedrawArea();
        drawn = spec.RedrawArea() && drawn;
        drawn = lens.RedrawArea() && drawn;
        if (!drawn) bench.SkipWithError("no surface");
    }
}
BENCHMARK(BM_PlainFillOfThePanels)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_CompareSheetEightPins(benchmark::State& bench) {
    SearchWindow window;
    SearchDialog& d = window.dialog;
    for (std::size_t i = 0; i < 8; ++i) {
        window.Action(kSearchResultsArea, kActionPinDot, d.state.database->Projectors()[i * 97].IdProjector,
                      0);
    }
    if (d.compareSheetArea.pins.size() != 8) bench.SkipWithError("not 8 pins");
    for (auto _ : bench) {
        if (!d.compareSheetArea.RedrawArea()) bench.SkipWithError("no surface");
    }
}
BENCHMARK(BM_CompareSheetEightPins)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_PlainFillOfTheSheet(benchmark::State& bench) {
    PlainArea sheet;
    sheet.SetSize(kSheetWidth, kSheetHeight);
    for (auto _ : bench) {
        if (!sheet.RedrawArea()) bench.SkipWithError("no surface");
    }
}
BENCHMARK(BM_PlainFillOfTheSheet)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Panel-edge drag step / plain fill of the three areas", "BM_PanelEdgeDragStep",
          "BM_PlainFillOfThePanels", 0.0},
         {"Comparison sheet, 8 pins / plain fill of the sheet", "BM_CompareSheetEightPins",
          "BM_PlainFillOfTheSheet", 0.0}},
        {{"Panel-edge drag step: three areas redrawn", "BM_PanelEdgeDragStep", 16e-3},
         {"Comparison sheet 1200 x 640 with 8 pins", "BM_CompareSheetEightPins", 16e-3}},
        [](const halyx_bench::RatioReporter& r) {
            // What the drawing adds to the host's fill of the same pixels, against the same frame.
            std::printf("\ndrawing beyond the plain fill of the same areas:\n");
            auto beyond = [&](const char* ours, const char* floor) -> std::optional<double> {
                const auto a = r.Median(ours);
                const auto b = r.Median(floor);
                if (!a || !b) return std::nullopt;
                return (*a - *b) * 1e3;
            };
            halyx_bench::PrintGoal("Panel-edge drag step",
                                   beyond("BM_PanelEdgeDragStep", "BM_PlainFillOfThePanels"), 16.0, "ms");
            halyx_bench::PrintGoal("Comparison sheet, 8 pins",
                                   beyond("BM_CompareSheetEightPins", "BM_PlainFillOfTheSheet"), 16.0, "ms");
        });
}
