// Benchmarks run against a booted run time, like the application.
#include "support/boot.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    qor::test::boot();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
