#pragma once

// Timing our container against its standard counterpart in one run: the
// framework sees our time; the counters carry both per item and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <time.h>

namespace qor::bench {

template <class F> double seconds(F &&f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time the calling thread spends in f: what a longest-pass
// figure needs, since wall time there mostly measures being preempted on a
// busy machine.
template <class F> double thread_seconds(F &&f) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
}

class RatioTimer {
public:
    // `items` per iteration; the counters are "ns_per_<unit>" and
    // "<baseline>_ns_per_<unit>".
    RatioTimer(benchmark::State &s, double items, std::string unit, std::string baseline)
        : state(s), per_iteration(items), unit(std::move(unit)), baseline(std::move(baseline)) {}
    void add(double ours_seconds, double theirs_seconds) {
        ours += ours_seconds;
        theirs += theirs_seconds;
        state.SetIterationTime(ours_seconds);
    }
    ~RatioTimer() {
        double n = static_cast<double>(state.iterations()) * per_iteration;
        if (n == 0 || theirs == 0)
            return;
        state.counters["ns_per_" + unit] = ours * 1e9 / n;
        state.counters[baseline + "_ns_per_" + unit] = theirs * 1e9 / n;
        state.counters["ratio"] = ours / theirs;
    }
    RatioTimer(const RatioTimer &) = delete;
    RatioTimer &operator=(const RatioTimer &) = delete;

private:
    benchmark::State &state;
    double per_iteration;
    std::string unit, baseline;
    double ours = 0, theirs = 0;
};

// The plain baseline of folder reading: every entry listed and asked
// for its information once.
inline void readdir_and_stat(const std::string &folder) {
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *e = readdir(dir)) {
        struct stat st;
        benchmark::DoNotOptimize(stat((folder + "/" + e->d_name).c_str(), &st));
    }
    closedir(dir);
}

} // namespace qor::bench
