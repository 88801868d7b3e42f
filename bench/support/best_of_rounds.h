#pragma once

// What the benchmarks built on Google Benchmark share: each runs in rounds, the rounds of all
// benchmarks interleaved, and the best round of each makes the closing comparison, since on a
// shared machine the slower rounds only add noise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kf::bench {

inline double Best(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// Times in milliseconds, `rounds` rounds, and a "best" aggregate.
inline benchmark::internal::Benchmark* BestOfRounds(benchmark::internal::Benchmark* benchmark,
                                                    int rounds) {
    return benchmark->Unit(benchmark::kMillisecond)
        ->Repetitions(rounds)
        ->ComputeStatistics("best", Best);
}

// Keeps the best round of each benchmark, in seconds of real or of processor time.
class BestReporter : public benchmark::ConsoleReporter {
  public:
    enum class Time { Real, Processor };
    explicit BestReporter(Time time) : time_(time) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "best") continue;
            const double ms =
                time_ == Time::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            best[run.run_name.function_name] = ms * 1e-3;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> best;

  private:
    Time time_;
};

// Initializes the library from the command line, with the rounds of the benchmarks run in
// random order, so that a slow moment of the machine does not fall on one figure alone.
inline void InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

}  // namespace kf::bench
