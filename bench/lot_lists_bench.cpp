// Lot inputs with long lists, at 10 000 and at 100 000 items, each case's whole answer as the runner gives it
// (the lot called by name on the case's JSON input, the answer written out as text): lot "L8"
// "BuildBrandCatalogue" with every model in a series of its own (the catalogue's groups, by series, and the
// group each model opens), and lot "L7" "ResolveAccessories" with that many accessory links (written into the
// case's scratch copy of the catalogue, read back, resolved) and a third as many hand accessory ids. Goal:
// ten times the items within fifteen times the time for each (sorts and look-ups: n log n, where a square
// would be a hundred). The machine's load is printed with the figures, since it is shared.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "function_catalogue/lot_l7.h"
#include "function_catalogue/lot_l8.h"
#include "plugin_start.h"
#include "ratio_reporter.h"

namespace {

using nlohmann::json;

// 10 000 and 100 000 items; 100 and 1 000 in a brief run.
const int kFew = halyx_bench::Sized(10000, 100);
const int kMany = halyx_bench::Sized(100000, 1000);

json DistinctSeries(int n) {
    json items = json::array();
    for (int i = 0; i < n; ++i) {
        items.push_back({{"ref", i + 1},
                         {"name", "Model " + std::to_string(i)},
                         {"series", "Series " + std::to_string(i)},
                         {"lumens", 1000.0 + i % 97}});
    }
    return {{"items", std::move(items)}};
}

void BM_BrandCatalogue(benchmark::State& state) {
    halyx_bench::StartPlugin();
    const int n = static_cast<int>(state.range(0));
    const json input = DistinctSeries(n);
    for (auto _ : state) {
        const json out = cinema::ParityLotL8("BuildBrandCatalogue", input);
        const std::string text = out.dump();
        if (out.at("groups").size() != static_cast<std::size_t>(n) + 1 ||
            out.at("group_of").size() != static_cast<std::size_t>(n))
            state.SkipWithError("not one group per series, or not every model's group");
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_BrandCatalogue)
    ->Arg(kFew)
    ->Arg(kMany)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions(3));

json AccessoryLinks(int n) {
    json links = json::array();
    const char* types[] = {"Hood", "Cap", "Filter"};
    for (int i = 0; i < n; ++i) {
        json link = {{"id_accessory", i + 2},
                     {"label", "Part " + std::to_string(i)},
                     {"ref", "P" + std::to_string(i)}};
        if (i % 5 == 0) {
            link["is_frame"] = true;
            link["frame_type_label"] = "Stack frame";
        } else {
            link["type_label"] = types[i % 3];
        }
        links.push_back(std::move(link));
    }
    // A third as many hand ids: every third link's id, so hoods, caps, filters and frames are all asked.
    json hand_ids = json::array({0, -1});
    for (int i = 0; i < n; i += 3) hand_ids.push_back(i + 2);
    return {{"links", std::move(links)}, {"frame_choice", 1002}, {"hand_ids", std::move(hand_ids)}};
}

void BM_ResolveAccessories(benchmark::State& state) {
    halyx_bench::StartPlugin();
    const json input = AccessoryLinks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const json out = cinema::ParityLotL7("ResolveAccessories", input);
        const std::string text = out.dump();
        // Hoods and filters fit by hand (two of every three links that are not frames).
        if (out.at("hand").empty() || !out.at("frame").at("valid").get<bool>())
            state.SkipWithError("no hand accessory fitted or no frame resolved");
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_ResolveAccessories)
    ->Arg(kFew)
    ->Arg(kMany)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions(3));

}  // namespace

int main(int argc, char** argv) {
    const std::string few = std::to_string(kFew), many = std::to_string(kMany);
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"BuildBrandCatalogue " + many + " / " + few + " series", "BM_BrandCatalogue/" + many,
          "BM_BrandCatalogue/" + few, 15.0},
         {"ResolveAccessories " + many + " / " + few + " links", "BM_ResolveAccessories/" + many,
          "BM_ResolveAccessories/" + few, 15.0}});
}
