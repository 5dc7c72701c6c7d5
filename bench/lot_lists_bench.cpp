// Lot inputs with long lists, at 10 000 and at 100 000 items: "BuildBrandCatalogue" with every model in a
// series of its own (the catalogue's groups, by series), and lot "L7" "ResolveAccessories" with that many
// accessory links (written into the case's scratch copy of the catalogue, read back, resolved). Goals: ten
// times the items within twenty times the time for the catalogue (it sorts its items and groups: n log n,
// where a square would be a hundred) and fifteen times for the links. The machine's load is printed with the
// figures, since it is shared.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "function_catalogue/lot_l7.h"
#include "math/brand_catalogue.h"
#include "plugin_start.h"
#include "ratio_reporter.h"

namespace {

using nlohmann::json;

// 10 000 and 100 000 items; 100 and 1 000 in a brief run.
const int kFew = halyx_bench::Sized(10000, 100);
const int kMany = halyx_bench::Sized(100000, 1000);

std::vector<common_ketra::BrandCatalogueItem> DistinctSeries(int n) {
    std::vector<common_ketra::BrandCatalogueItem> items;
    items.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        items.push_back(
            {i + 1, "Model " + std::to_string(i), "Series " + std::to_string(i), 1000.0 + i % 97});
    return items;
}

void BM_BrandCatalogue(benchmark::State& state) {
    const auto items = DistinctSeries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const common_ketra::BrandCatalogue catalogue = common_ketra::BuildBrandCatalogue(items);
        if (catalogue.groups.size() != items.size() + 1) state.SkipWithError("not one group per series");
        benchmark::DoNotOptimize(catalogue.groups.size());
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
    return {{"links", std::move(links)}, {"frame_choice", 1002}, {"hand_ids", json::array({2, 0, -1, 7})}};
}

void BM_ResolveAccessories(benchmark::State& state) {
    halyx_bench::StartPlugin();
    const json input = AccessoryLinks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const json out = cinema::ParityLotL7("ResolveAccessories", input);
        benchmark::DoNotOptimize(out.size());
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
          "BM_BrandCatalogue/" + few, 20.0},
         {"ResolveAccessories " + many + " / " + few + " links", "BM_ResolveAccessories/" + many,
          "BM_ResolveAccessories/" + few, 15.0}});
}
