/*
** runtime/events/nested_wait.cpp
** The modal wait in the run-loop object's nested "run".
*/
#include "runtime/events/nested_wait.h"

#include "qor/eventpump.h"
#include "qor/symbol.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

namespace {

object *run_loop() {
    if (object *loop = gensym("qorapplication")->thing)
        return loop;
    // A host that never started the application still waits in the same
    // loop the application would have run.
    return qorapplication_init();
}

} // namespace

namespace qor {

int nested_wait(const std::function<void(NestedAnswer)> &start, const std::function<void()> &stop) {
    object *loop = run_loop();
    struct Wait {
        bool done = false;
        bool waiting = false;
        int result = 0;
        object *loop = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    wait->loop = loop;
    start([wait](int r) {
        if (wait->done)
            return;
        wait->result = r;
        wait->done = true;
        if (wait->waiting && wait->loop)
            qorapplication_quit(wait->loop, 0);
    });
    if (!loop)
        return 0;
    wait->waiting = true;
    while (!wait->done) {
        qorapplication_run(loop);
        // The loop also ends when the application is quitting.
        auto *mm = juce::MessageManager::getInstanceWithoutCreating();
        if (!wait->done && (!mm || mm->hasStopMessageBeenSent())) {
            stop();
            break;
        }
    }
    wait->waiting = false;
    return wait->done ? wait->result : 0;
}

bool nested_canshow() {
    const char *display = std::getenv("DISPLAY");
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return display && *display && mm && mm->isThisTheMessageThread();
}

} // namespace qor
