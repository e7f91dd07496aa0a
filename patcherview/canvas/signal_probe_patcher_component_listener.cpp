/*
** patcherview/canvas/signal_probe_patcher_component_listener.cpp
** The signal probe: the line asked to start probing, a bubble of its
** channels at the pointer, and everything undone on leaving the line.
*/
#include "patcherview/canvas/signal_probe_patcher_component_listener.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patchline_component.h"

#include "boxes/lines/patchline_types.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/patchline.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>

namespace {

constexpr int kRefresh = 100;
// Put into the startprobe argument beforehand: if it is still there afterwards, the source gave no
// value.
constexpr int kNotProbed = -1;

PatchlineComponent *line_component(juce::Component *c) {
    return dynamic_cast<PatchlineComponent *>(c);
}

// Null for a null component, for one that is not a patch line, and for a line component without a
// line object, so callers test only the result.
object *line_object(juce::Component *c) {
    auto *line = line_component(c);
    return line ? line->getPatchline() : nullptr;
}

bool probing_on() { return preferences_getlong("probeenable") != 0; }

bool is_multichannel(object *line) {
    return jpatchline_istype(line, gensym("multichannelsignal")) != 0;
}

} // namespace

SignalProbePatcherComponentListener::SignalProbePatcherComponentListener(PatcherComponent *canvas)
    : canvas_(canvas) {}

// dropBubble also takes the bubble off its key host, which may outlive this listener.
SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener() {
    stopTimer();
    dropBubble();
}

// Lines split into two kinds here. Those of neither signal type are told about the probe whatever
// the preference says, and get no bubble; signal and multichannel lines need the preference on and
// a positive channel count.
void SignalProbePatcherComponentListener::mouseEnterLine(PatcherComponent *pc) {
    juce::Component *c = pc->getMouseNearComponent();
    object *line = line_object(c);
    if (!line)
        return;
    if (pc->getLocked() && is_multichannel(line))
        line_component(c)->updateTemporaryBadge(true);
    if (!jpatchline_istype(line, gensym("signal")) && !is_multichannel(line)) {
        started_ = 1;
        bubble_ = nullptr;
        // Remembered from the start: a probe begun is ended on leaving,
        // whatever the source answered.
        line_ = c;
        qlong value = kNotProbed;
        object_method(line, gensym("startprobe"), &value);
        if (value == kNotProbed)
            return;
        qlong argc = 0;
        atom *argv = nullptr;
        // The value goes inside the pointer-sized argument itself, not by address. The atoms
        // handed back belong to this caller and are freed at once.
        object_method(line, gensym("getprobevalue"), reinterpret_cast<void *>(intptr_t(value)),
                      &argc, &argv);
        if (argc && argv)
            sysmem_freeptr(argv);
        return;
    }
    if (!probing_on())
        return;
    qlong count = 0;
    object_method(line, gensym("startprobe"), &count);
    if (count <= 0)
        return;
    // Takes any earlier bubble off its key host before bubble_ and key_host_ are overwritten.
    dropBubble();
    line_ = c;
    auto *bubble = new SignalBubbleComponent(int(count));
    // Comes before the bubble is shown, so the engine knows the visualizer and channels by the
    // first paint.
    bubble->activateVisualizer();
    bubble->setFadeTimes(250, 250);
    bubble->setRound(6);
    bubble->setMargins(7, 7, 0);
    bubble->setMinimumWidth(90);
    bubble->addToDesktop(MyBubbleComponent::kDesktopFlags);
    bubble_ = bubble;
    bubble->showContentAt(juce::Rectangle<int>(8, 8).withCentre(juce::Desktop::getMousePosition()));
    // The bubble listens on the focused component instead of taking the focus; the canvas stands
    // in when nothing has it. The host is remembered because the focus may have moved by the time
    // the listener is removed.
    juce::Component *host = juce::Component::getCurrentlyFocusedComponent();
    if (!host)
        host = pc;
    host->addKeyListener(bubble);
    key_host_ = host;
    startTimer(kRefresh);
}

// Can be called at any time, with or without a bubble. The listener is removed before the fade
// starts, so no key reaches a bubble about to be deleted, and bubble_ is cleared so the timer and
// getBubble ignore the one fading out. The host may be gone already, hence its safe pointer.
void SignalProbePatcherComponentListener::dropBubble() {
    SignalBubbleComponent *bubble = bubble_.getComponent();
    if (!bubble)
        return;
    if (juce::Component *host = key_host_.getComponent())
        host->removeKeyListener(bubble);
    key_host_ = nullptr;
    bubble_ = nullptr;
    bubble->fadeOutAndDelete();
}

void SignalProbePatcherComponentListener::mouseExitLine(PatcherComponent *pc) {
    stopTimer();
    object *line = line_object(line_);
    if (line && !probing_on()) {
        char changed = 0;
        // The line reports through the flag whether its look changed, and is redrawn only then.
        object_method(line, gensym("exitprobe"), &changed);
        if (changed)
            line_->repaint();
    }
    // Must come before dropBubble and the reset of started_: these two are the record that a probe
    // was begun on this line and has to be ended.
    if (line && (bubble_ || started_))
        object_method(line, gensym("endprobe"));
    dropBubble();
    started_ = 0;
    if (pc->getLocked())
        if (PatchlineComponent *near = line_component(pc->getMouseNearComponent()))
            if (object *l = near->getPatchline(); l && is_multichannel(l))
                near->updateTemporaryBadge(false);
    line_ = nullptr;
}

// line_ is a plain pointer, so it has to be let go while the component still exists; the probe is
// ended through the usual exit path. Other lines being freed change nothing.
void SignalProbePatcherComponentListener::freeingLine(PatcherComponent *pc, juce::Component *line) {
    if (!line || line != line_)
        return;
    mouseExitLine(pc);
    line_ = nullptr;
}

void SignalProbePatcherComponentListener::timerCallback() {
    // One count for every probe in the process: bubbles on two canvases
    // tick together.
    static int counter = 0;
    SignalBubbleComponent *bubble = bubble_.getComponent();
    // The preference is read on each call: switched off during a probe, it stops the redrawing,
    // while the bubble stays until the pointer leaves the line.
    if (!probing_on() || !bubble)
        return;
    // With one bubble up the count runs 1, 2, 0, so a tick comes every 300 ms, and the next
    // paintContent clears it.
    counter = (counter + 1) % 3;
    if (counter == 0)
        bubble->setTick(true);
    bubble->repaint();
}
