/*
** windows/dialogs/dialog_modal.cpp
** The modal wait shared by every dialog, the responder that may answer in
** the user's place, and the one suppression flag.
*/
#include "windows/dialogs/dialog_modal.h"

#include "qor/eventpump.h"
#include "qor/symbol.h"
#include "runtime/application/application_record.h"

#include <cstdlib>

namespace qor {
namespace {

DialogResponderSlot g_slot{nullptr, nullptr};

object *run_loop() {
    if (object *loop = gensym("qorapplication")->thing)
        return loop;
    // A host that never started the application still waits in the same
    // loop the application would have run.
    return qorapplication_init();
}

} // namespace

DialogResponderSlot dialog_setresponder(DialogResponder responder, void *context) {
    const DialogResponderSlot old = g_slot;
    g_slot = {responder, responder ? context : nullptr};
    return old;
}

bool dialog_respond(const char *kind, juce::Component &content, int &result) {
    if (!g_slot.responder)
        return false;
    result = g_slot.responder(g_slot.context, kind, content);
    return true;
}

bool dialog_suppressed() { return g_qor_testing_dialogsuppress != 0; }

bool dialog_toolkitready() {
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm && mm->isThisTheMessageThread();
}

bool dialog_canshow() {
    const char *display = std::getenv("DISPLAY");
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return display && *display && mm && mm->isThisTheMessageThread();
}

int dialog_wait(const std::function<void(DialogAnswer)> &start, const std::function<void()> &stop) {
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

int dialog_runmodal(juce::Component &window) {
    return dialog_wait(
        [&window](DialogAnswer answer) {
            window.enterModalState(true, juce::ModalCallbackFunction::create(std::move(answer)),
                                   false);
        },
        [&window] { window.exitModalState(0); });
}

} // namespace qor
