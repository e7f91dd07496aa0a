/*
** windows/dialogs/dialog_modal.cpp
** The modal wait shared by every dialog, the responder that may answer in
** the user's place, and the one suppression flag.
*/
#include "windows/dialogs/dialog_modal.h"

#include "runtime/events/nested_wait.h"
#include "qor/symbol.h"
#include "runtime/application/application_record.h"

namespace qor {
namespace {

// It starts with no responder, so dialogs are shown to the user until dialog_setresponder installs
// one.
DialogResponderSlot g_slot{nullptr, nullptr};

} // namespace

DialogResponderSlot dialog_setresponder(DialogResponder responder, void *context) {
    const DialogResponderSlot old = g_slot;
    // A null responder also drops its context, so a cleared slot never keeps a pointer to a
    // caller's old data. The returned slot lets the caller put the previous responder back
    // afterwards.
    g_slot = {responder, responder ? context : nullptr};
    return old;
}

bool dialog_respond(const char *kind, juce::Component &content, int &result) {
    // Without a responder, result stays as the caller set it, so it may be read only after a true
    // return.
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

bool dialog_canshow() { return nested_canshow(); }

int dialog_wait(const std::function<void(DialogAnswer)> &start, const std::function<void()> &stop) {
    return nested_wait(start, stop);
}

int dialog_runmodal(juce::Component &window) {
    return dialog_wait(
        [&window](DialogAnswer answer) {
            // The final false keeps the toolkit from deleting the window when it leaves the modal
            // state: it is held here by reference and stays the caller's.
            window.enterModalState(true, juce::ModalCallbackFunction::create(std::move(answer)),
                                   false);
        },
        [&window] { window.exitModalState(0); });
}

} // namespace qor
