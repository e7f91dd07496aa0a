/*
** patcherview/canvas/assistance_patcher_component_listener.cpp
** A first inlet or outlet waits 750 ms before its assistance shows; the
** next one of the same box, soon after, only 200 ms, so running along a
** box's outlets reads them one after the other.
*/
#include "patcherview/canvas/assistance_patcher_component_listener.h"

#include "patcherview/canvas/assistance_component.h"
#include "patcherview/canvas/canvas_clue.h"
#include "patcherview/canvas/patcher_component.h"

#include "qor/systime.h"
#include "qor/translation.h"

namespace {
// Times the assistance as the pointer enters and leaves inlets and outlets. Entering writes a
// connection hint to the clue window at once and starts a one-shot timer; when that fires, an
// AssistanceComponent is made on the pending canvas and works out for itself what to show. Leaving
// an area, or beginning or ending a connection, drops the component. The connecting state set by
// the latter two also selects the hint's wording.
constexpr int kFirstDelay = 750, kNextDelay = 200;
// Measured from the previous entry, not from when its bubble appeared: outlets entered at 0 and
// 900 ms show at 750 and 1100.
constexpr uint32_t kOutletWindow = 1000, kInletWindow = 2000;

bool command_held() { return juce::ModifierKeys::currentModifiers.isCommandDown(); }
} // namespace

AssistancePatcherComponentListener::AssistancePatcherComponentListener() = default;

AssistancePatcherComponentListener::~AssistancePatcherComponentListener() { stopTimer(); }

void AssistancePatcherComponentListener::enter(PatcherComponent *pc, bool outlet) {
    if (command_held())
        return;
    juce::Component *box = pc->getMouseNearComponent();
    const uint32_t now = systime_ms();
    const uint32_t window = outlet ? kOutletWindow : kInletWindow;
    // The unsigned difference stays right when the millisecond counter wraps, and entered_ keeps
    // the unset time of a first entry out of it. The box is compared by address only.
    const bool soon = entered_ && box == last_box_ && now - last_time_ < window;
    pending_ = pc;
    // Starting a running timer restarts its count, so passing quickly over several outlets shows
    // only the last.
    startTimer(soon ? kNextDelay : kFirstDelay);
    last_box_ = box;
    last_time_ = now;
    entered_ = true;
    const bool button = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    const char *hint;
    if (outlet)
        hint = !connecting_ ? "Click and drag to connect from the outlet"
               : button     ? "Release mouse button to connect to highlighted outlet"
                            : "Click and drag to connect to highlighted outlet";
    else
        hint = !connecting_ ? "Drag to connect from this inlet"
               : button     ? "Release mouse button to connect to highlighted inlet"
                            : "Click to connect to highlighted inlet";
    canvas_clue_write("connect", str_tr(hint));
}

// Deleting the component also lets its bubble go and clears any clue text it wrote.
void AssistancePatcherComponentListener::freeAssistance() { assistance_.reset(); }

void AssistancePatcherComponentListener::mouseEnterOutletArea(PatcherComponent *pc) {
    enter(pc, true);
}

void AssistancePatcherComponentListener::mouseEnterInletArea(PatcherComponent *pc) {
    enter(pc, false);
}

void AssistancePatcherComponentListener::mouseExitOutletArea(PatcherComponent *) {
    freeAssistance();
    canvas_clue_clear();
}

void AssistancePatcherComponentListener::mouseExitInletArea(PatcherComponent *) {
    freeAssistance();
    canvas_clue_clear();
    // A timer still running then finds no canvas and does nothing but stop.
    pending_ = nullptr;
}

void AssistancePatcherComponentListener::mouseConnectBegin(PatcherComponent *) {
    connecting_ = true;
    freeAssistance();
}

void AssistancePatcherComponentListener::mouseConnectEnd(PatcherComponent *) {
    connecting_ = false;
    freeAssistance();
}

void AssistancePatcherComponentListener::timerCallback() {
    // A JUCE timer repeats until stopped.
    stopTimer();
    if (pending_)
        makeAssistanceComponent(pending_);
}

void AssistancePatcherComponentListener::makeAssistanceComponent(PatcherComponent *pc) {
    // Done before the test, so old assistance goes even when presentation mode allows no new one.
    freeAssistance();
    if (!pc || pc->getPresentation())
        return;
    assistance_ = std::make_unique<AssistanceComponent>(pc);
    pc->addChildComponent(assistance_.get());
    assistance_->show();
}
