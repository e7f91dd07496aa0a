// Benchmarks run against a booted run time, like the application.
#include "core/memory/sysmem_heap_policy.h"
#include "support/boot.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main(int argc, char **argv) {
    qor::sysmem_heap_policy_apply();
    qor::test::boot();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The toolkit's shared objects (typeface and glyph caches) go here, as
    // the application's shut-down would let them go.
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
