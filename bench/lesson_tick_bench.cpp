// The lesson window's idle tick against one "getplaystate" of its movie box
// in one run: a paused movie lesson whose shown time and play state do not
// change, so the tick's main-thread half asks the movie once and touches
// nothing else.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_window.h"
#include "docs/markup/markup.h"
#include "files/search/path_cache.h"
#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/view/patcherview_object.h"
#include "platform/movie/movie_player.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include "support/nobox_patcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const size_t kTicks = qor::bench::sized<size_t>(20000, 200);

// A folder with a one-second movie and a lesson of one step over it.
std::string make_lesson_folder() {
    char name[] = "/tmp/qor_lesson_bench_XXXXXX";
    if (!mkdtemp(name) || !qor::movie_platform_init())
        return {};
    qor::movie_set_audio_sink("fakesink");
    const std::string dir = name;
    const std::string line = "gst-launch-1.0 -q videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,"
                             "framerate=30/1 ! theoraenc ! oggmux ! filesink location=" +
                             dir + "/m.ogg > /dev/null 2>&1";
    if (std::system(line.c_str()) != 0)
        return {};
    std::ofstream(dir + "/b.qorlesson") << R"({"files": {"start_patcher": "s.qorpat", "movie": "m.ogg"},
        "steps": [{"start": 0}]})";
    return dir;
}

void BM_LessonIdleTick(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    jpatcher_initclass();
    patcherview_initclass();
    objects_interfaceclasses();
    comment_initclass();
    markup_initclass();
    lessonwindow_initclass();
    const std::string dir = make_lesson_folder();
    int16_t folder = 0;
    if (dir.empty() || path_frompathname((dir + "/").c_str(), &folder, nullptr) != QERR_NONE) {
        state.SkipWithError("no movie could be made for the lesson");
        return;
    }
    _lesson *lesson = lesson_open("b.qorlesson", folder, 0);
    object *work = qor::test::nobox_patcher(0, 0, 800, 600);
    object *owner = work ? qor::patcherview_make(work, nullptr, 1) : nullptr;
    if (lesson)
        qor::lesson_hold(lesson);
    object *window = lesson && owner ? qor::lessonwindow_new(lesson, owner) : nullptr;
    auto *x = reinterpret_cast<_lessonwindow *>(window);
    if (!x || !x->content) {
        state.SkipWithError("no lesson window");
        return;
    }
    sched_dequeue();
    qor::lessonwindow_update(x); // everything shown once: later ticks change nothing
    symbol *getplaystate = gensym("getplaystate");
    qor::bench::RatioTimer timer(state, double(kTicks), "tick", "getplaystate");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (size_t i = 0; i < kTicks; ++i)
                qor::lessonwindow_qfn(x);
        });
        const double theirs = qor::bench::seconds([&] {
            for (size_t i = 0; i < kTicks; ++i) {
                qlong playing = 0, unused = 0;
                double position = 0;
                object_method(x->content, getplaystate, &playing, &position, &unused);
                benchmark::DoNotOptimize(position);
            }
        });
        timer.add(ours, theirs);
    }
    object_free(work); // the window ends with its work patcher
    qor::lesson_letgo(lesson);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_LessonIdleTick)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
