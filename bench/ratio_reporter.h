// Side-by-side runs of ours and a reference: every benchmark runs five repetitions, interleaved at random
// with the others of the binary (so that a loaded machine slows both alike), and the ratios of the medians
// are printed at the end, each with its goal, beside the machine's load before and after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halyx_bench {

inline constexpr int kRepetitions = 5;

struct Ratio {
    std::string label;
    std::string ours;
    std::string reference;
    double goal;  // the largest ratio that meets the goal; 0 for a ratio shown without one
};

// A goal on the time of one iteration, for figures that have no reference to compare with.
struct TimeGoal {
    std::string label;
    std::string name;
    double seconds;
};

// Keeps the median time (seconds per iteration) of every benchmark, or its single run when it has no
// repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& args = run.run_name.args;
            const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                medians_[name] = seconds;
                for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<Ratio>& ratios) const {
        std::printf("\nratios of the medians (goal in brackets):\n");
        for (const Ratio& r : ratios) {
            const auto n = medians_.find(r.ours);
            const auto d = medians_.find(r.reference);
            if (n == medians_.end() || d == medians_.end() || d->second <= 0) {
                std::printf("  %-52s not measured\n", r.label.c_str());
                continue;
            }
            const double ratio = n->second / d->second;
            if (r.goal <= 0) {
                std::printf("  %-52s %8.3g\n", r.label.c_str(), ratio);
            } else {
                std::printf("  %-52s %8.3g  (<= %.3g) %s\n", r.label.c_str(), ratio, r.goal,
                            ratio <= r.goal ? "met" : "MISSED");
            }
        }
    }

    // Each median against its goal in seconds per iteration.
    void PrintTimeGoals(const std::vector<TimeGoal>& goals) const {
        if (goals.empty()) return;
        std::printf("\nmedians against their goals:\n");
        for (const TimeGoal& g : goals) {
            const auto n = medians_.find(g.name);
            if (n == medians_.end()) {
                std::printf("  %-52s not measured\n", g.label.c_str());
                continue;
            }
            std::printf("  %-52s %8.3g us  (<= %.3g us) %s\n", g.label.c_str(), n->second * 1e6,
                        g.seconds * 1e6, n->second <= g.seconds ? "met" : "MISSED");
        }
    }

    // The median seconds per iteration of a benchmark, and the median of one of its counters.
    std::optional<double> Median(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::optional<double> Counter(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name);
        if (it == counters_.end()) return std::nullopt;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? std::nullopt : std::optional<double>(c->second);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// The machine's load averages over 1, 5 and 15 minutes and its cores, printed beside the figures of a shared
// machine (`when` says when they were taken, if given).
inline void PrintMachineLoad(const char* when = nullptr) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return;
    std::printf("machine load%s%s: %.2f %.2f %.2f on %u cores\n", when ? " " : "", when ? when : "", load[0],
                load[1], load[2], std::thread::hardware_concurrency());
}

// A figure with a goal, printed as met or missed.
inline void PrintGoal(const char* label, std::optional<double> value, double goal, const char* unit) {
    if (!value) {
        std::printf("  %-52s not measured\n", label);
        return;
    }
    std::printf("  %-52s %8.3g %s  (<= %.3g %s) %s\n", label, *value, unit, goal, unit,
                *value <= goal ? "met" : "MISSED");
}

// Runs the benchmarks of the binary with the repetitions interleaved (unless the command line says otherwise)
// and prints the ratios, the time goals, what `more` prints from the medians, and the machine's load.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const std::vector<TimeGoal>& goals = {},
                         const std::function<void(const RatioReporter&)>& more = {}) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random", 0) == 0;
    if (!given) args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    PrintMachineLoad("before the runs");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(ratios);
    reporter.PrintTimeGoals(goals);
    if (more) more(reporter);
    std::printf("\n");
    PrintMachineLoad("after the runs");
    benchmark::Shutdown();
    return 0;
}

}  // namespace halyx_bench
