// Side-by-side runs of ours and a reference: every benchmark runs five repetitions, interleaved at random
// with the others of the binary (so that a loaded machine slows both alike), and the ratios of the medians
// are printed at the end, each with its goal, beside the machine's load before and after the runs. Runs on
// several threads are held on their CPU time, which follows the code, beside their wall time, which follows
// the cores the machine has free (ThreadedGoal, TimeGoal::threaded).
// A figure that cannot be made (a run stopped with an error, a ratio or goal whose runs are missing) is
// printed with the reason and makes the program exit with 1; a missed goal is a figure and exits 0.
// With HALYX_BENCH_BRIEF set (the test kind's CTest entries) each benchmark runs once, one iteration at its
// smallest size, and no goal is checked: the run only shows that every figure can still be made.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halyx_bench {

inline constexpr int kRepetitions = 5;

// A brief run: HALYX_BENCH_BRIEF set to anything but "" or "0".
inline bool Brief() {
    static const bool brief = [] {
        const char* value = std::getenv("HALYX_BENCH_BRIEF");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return brief;
}

// The repetitions of a benchmark: `count`, one in a brief run.
inline int Repetitions(int count = kRepetitions) {
    return Brief() ? 1 : count;
}

// A size of a benchmark: `full`, or `brief` in a brief run.
template <typename T>
T Sized(T full, T brief) {
    return Brief() ? brief : full;
}

// Adds the arguments to the benchmark, only the first (the smallest) in a brief run.
inline benchmark::internal::Benchmark* Args(benchmark::internal::Benchmark* b,
                                            std::initializer_list<std::int64_t> args) {
    for (const std::int64_t a : args) {
        b->Arg(a);
        if (Brief()) break;
    }
    return b;
}

// The figures of this process that could not be made, each with its reason; any makes the program fail.
inline std::vector<std::string>& Unmeasured() {
    static std::vector<std::string> reasons;
    return reasons;
}
inline void NoteUnmeasured(const std::string& reason) {
    Unmeasured().push_back(reason);
}

// Whether the command line picks some benchmarks (--benchmark_filter): figures of those not run are left out
// then, not counted as figures that cannot be made.
inline bool& Filtered() {
    static bool filtered = false;
    return filtered;
}

// A figure whose runs are missing: left out in a filtered run, else printed and noted as not made.
inline void NoteMissing(const std::string& label, const std::string& missing) {
    if (Filtered()) {
        std::printf("  %-52s not run (%s filtered out)\n", label.c_str(), missing.c_str());
        return;
    }
    std::printf("  %-52s cannot be made: %s has no time\n", label.c_str(), missing.c_str());
    NoteUnmeasured(label + ": " + missing + " has no time");
}

// The verdict on a figure against its goal: "met", "MISSED", or none in a brief run.
inline const char* Verdict(bool met) {
    return Brief() ? "(goal not checked in a brief run)" : met ? "met" : "MISSED";
}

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
    // A run on several threads, whose wall time follows the cores the machine has free: its CPU time (every
    // thread's: MeasureProcessCPUTime) and the load are printed beside it.
    bool threaded = false;
};

// A threaded run against the same work on one core. Its wall-time speed-up follows the cores the machine has
// free, so it is printed as a figure (beside the speed-up free cores give); the goal is held on what the code
// decides, the work the threads add: the threaded run's CPU time at most `cpu_goal` x the one-core run's.
// Both runs measure the CPU time of every thread of the process (MeasureProcessCPUTime).
struct ThreadedGoal {
    std::string label;
    std::string threaded;
    std::string one_core;
    double free_speedup;    // the wall-time speed-up on free cores, shown beside the one measured (0: none)
    double cpu_goal = 1.2;  // the largest CPU-time ratio that meets the goal
};

// The machine's load average over the last minute; -1 when it cannot be read.
inline double LoadNow() {
    double load = -1.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

// Keeps the median time and CPU time (seconds per iteration) of every benchmark, or of its single run when it
// has no repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& args = run.run_name.args;
            const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            if (run.error_occurred) {
                NoteUnmeasured(name + ": " + run.error_message);
                continue;
            }
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                medians_[name] = seconds;
                cpu_medians_[name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<Ratio>& ratios) const {
        if (ratios.empty()) return;
        std::printf("\nratios of the medians (goal in brackets):\n");
        for (const Ratio& r : ratios) {
            const auto n = medians_.find(r.ours);
            const auto d = medians_.find(r.reference);
            if (n == medians_.end() || d == medians_.end() || d->second <= 0) {
                NoteMissing(r.label, n == medians_.end() ? r.ours : r.reference);
                continue;
            }
            const double ratio = n->second / d->second;
            if (r.goal <= 0) {
                std::printf("  %-52s %8.3g\n", r.label.c_str(), ratio);
            } else {
                std::printf("  %-52s %8.3g  (<= %.3g) %s\n", r.label.c_str(), ratio, r.goal,
                            Verdict(ratio <= r.goal));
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
                NoteMissing(g.label, g.name);
                continue;
            }
            std::printf("  %-52s %8.3g us  (<= %.3g us) %s", g.label.c_str(), n->second * 1e6,
                        g.seconds * 1e6, Verdict(n->second <= g.seconds));
            const auto cpu = CpuMedian(g.name);
            if (g.threaded && cpu) std::printf("; CPU %.3g us, at a load of %.2f", *cpu * 1e6, LoadNow());
            std::printf("\n");
        }
    }

    // Each threaded run's CPU time against its one-core run's, with the wall-time speed-up, the wall and CPU
    // times of both runs and the machine's load beside it.
    void PrintThreadedGoals(const std::vector<ThreadedGoal>& goals) const {
        if (goals.empty()) return;
        std::printf(
            "\nthreaded runs against one core (CPU time of every thread; the wall time follows the free "
            "cores, at a load of %.2f on %u cores):\n",
            LoadNow(), std::thread::hardware_concurrency());
        for (const ThreadedGoal& g : goals) {
            const auto cpu = CpuMedian(g.threaded), cpu1 = CpuMedian(g.one_core);
            const auto wall = Median(g.threaded), wall1 = Median(g.one_core);
            if (!cpu || !cpu1 || !wall || !wall1) {
                NoteMissing(g.label, cpu ? g.one_core : g.threaded);
                continue;
            }
            if (*cpu1 <= 0 || *wall <= 0) {
                const std::string why = (*cpu1 <= 0 ? g.one_core : g.threaded) + " measured no time";
                std::printf("  %-52s cannot be made: %s\n", g.label.c_str(), why.c_str());
                NoteUnmeasured(g.label + ": " + why);
                continue;
            }
            const double ratio = *cpu / *cpu1;
            std::printf("  %-52s %8.3g  (<= %.3g) %s\n", (g.label + ", CPU time").c_str(), ratio, g.cpu_goal,
                        Verdict(ratio <= g.cpu_goal));
            std::printf("      wall-time speed-up %.3g x", *wall1 / *wall);
            if (g.free_speedup > 0) std::printf(" (%.3g x on free cores)", g.free_speedup);
            std::printf("; wall %.4g / %.4g ms, CPU %.4g / %.4g ms\n", *wall * 1e3, *wall1 * 1e3, *cpu * 1e3,
                        *cpu1 * 1e3);
        }
    }

    // The median seconds per iteration of a benchmark, and the median of one of its counters.
    std::optional<double> Median(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? std::nullopt : std::optional<double>(it->second);
    }
    // The median CPU seconds per iteration (every thread's with MeasureProcessCPUTime, else the main
    // thread's).
    std::optional<double> CpuMedian(const std::string& name) const {
        const auto it = cpu_medians_.find(name);
        return it == cpu_medians_.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::optional<double> Counter(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name);
        if (it == counters_.end()) return std::nullopt;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? std::nullopt : std::optional<double>(c->second);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> cpu_medians_;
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

// A figure with a goal, printed as met or missed; one without a value is noted as not made.
inline void PrintGoal(const char* label, std::optional<double> value, double goal, const char* unit) {
    if (!value) {
        NoteMissing(label, "a run it needs");
        return;
    }
    std::printf("  %-52s %8.3g %s  (<= %.3g %s) %s\n", label, *value, unit, goal, unit,
                Verdict(*value <= goal));
}

// Prints every figure that could not be made and answers the program's exit code: 1 when there is one.
inline int ReportUnmeasured() {
    if (Unmeasured().empty()) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%zu figure(s) could not be made:\n", Unmeasured().size());
    for (const std::string& reason : Unmeasured()) std::fprintf(stderr, "  %s\n", reason.c_str());
    return 1;
}

// The command line with the flags of a brief run put first (a flag given later wins): one iteration of
// each benchmark, in their order. `interleave` adds the random interleaving of a full run.
inline std::vector<char*> BenchArguments(int argc, char** argv, bool interleave) {
    static std::string one_iteration = "--benchmark_min_time=0";
    static std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random", 0) == 0;
        Filtered() = Filtered() || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    }
    if (Brief()) {
        args.insert(args.begin() + 1, one_iteration.data());
    } else if (interleave && !given) {
        args.insert(args.begin() + 1, interleaving.data());
    }
    return args;
}

// Runs the benchmarks of the binary with the repetitions interleaved (unless the command line says otherwise)
// and prints the ratios, the time goals, what `more` prints from the medians, and the machine's load.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const std::vector<TimeGoal>& goals = {},
                         const std::function<void(const RatioReporter&)>& more = {}) {
    std::vector<char*> args = BenchArguments(argc, argv, true);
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
    return ReportUnmeasured();
}

// Runs the benchmarks of the binary in their order (each a process of its own is timed, so no interleaving),
// then `after`, which prints the goals from what the runs kept, and the machine's load.
inline int RunInOrder(int argc, char** argv, const std::function<void()>& after) {
    std::vector<char*> args = BenchArguments(argc, argv, false);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    PrintMachineLoad("before the runs");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    after();
    PrintMachineLoad("after the runs");
    benchmark::Shutdown();
    return ReportUnmeasured();
}

}  // namespace halyx_bench
