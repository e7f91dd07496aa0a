// Benchmarks run against a booted run time, like the application.
#include "core/memory/sysmem_heap_policy.h"
#include "support/boot.h"
#include "support/window_manager_atoms.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char **argv) {
    qor::sysmem_heap_policy_apply();
    // A benchmark that shows a window needs the atoms a window manager
    // would have made, before the display is first opened.
    qor::test::WindowManagerAtoms atoms;
    qor::test::boot();
    // Components are made, painted and shown on this thread, as on the
    // application's message thread; the toolkit's shared objects (typeface
    // and glyph caches) go when it ends, as at the application's shut-down.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
