/*
** patcherview/canvas/event_probe_patcher_component_listener.cpp
** The event probe: 100 ms after the pointer comes onto a message line, a
** bubble with the last message it carried; the line's watchpoint notice
** replaces the text while the pointer stays.
*/
#include "patcherview/canvas/event_probe_patcher_component_listener.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patchline_component.h"

#include "boxes/lines/patchline_types.h"
#include "graphics/bubbles/my_bubble_message_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

namespace {

// Shows the last message of a patch line in a desktop bubble near the pointer. Entering a line
// stores it in line_ and starts the timer; the callback reads the line's data, tells the line that
// probing has started and opens the bubble. While that bubble is up, watchpoint notices for the
// same line rewrite its text. Leaving the line, or the line being freed, stops the timer, tells
// the line to stop and fades the bubble out.
constexpr int kDelay = 100;
constexpr int kCapacity = 10;

object *line_object(juce::Component *c) {
    auto *line = dynamic_cast<PatchlineComponent *>(c);
    return line ? line->getPatchline() : nullptr;
}

bool option_held() { return juce::ModifierKeys::currentModifiers.isAltDown(); }

} // namespace

// The namespace is read once, here. Without a patcher it is null, which never equals the "box"
// symbol, so mouseEnterLine then does nothing.
EventProbePatcherComponentListener::EventProbePatcherComponentListener(PatcherComponent *canvas)
    : canvas_(canvas),
      namespace_(canvas->getPatcher()
                     ? object_attr_getsym(canvas->getPatcher(), gensym("classnamespace"))
                     : nullptr) {}

EventProbePatcherComponentListener::~EventProbePatcherComponentListener() {
    stopTimer();
    if (auto *bubble = getBubble())
        bubble->fadeOutAndDelete();
}

// bubble_ is a weak reference, so this gives null once the bubble has deleted itself.
MyBubbleMessageComponent *EventProbePatcherComponentListener::getBubble() const {
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

void EventProbePatcherComponentListener::mouseEnterLine(PatcherComponent *pc) {
    if (!preferences_getlong("eventprobing") || namespace_ != gensym("box"))
        return;
    juce::Component *c = pc->getMouseNearComponent();
    object *line = line_object(c);
    if (!line || jpatchline_issignaltype(line) || jpatchline_istype(line, gensym("wug_matrix")))
        return;
    // Entering the remembered line again without an exit in between skips the delay and rebuilds
    // the bubble at once.
    if (c == line_) {
        timerCallback();
        return;
    }
    line_ = c;
    startTimer(kDelay);
}

void EventProbePatcherComponentListener::timerCallback() {
    // JUCE timers repeat until stopped; this makes the delay fire once.
    stopTimer();
    object *line = line_object(line_);
    if (!line)
        return;
    juce::String text;
    getProbeValues(line, text);
    object_method(line, gensym("eventprobe_start"));
    // bubble_ is about to be overwritten, so an earlier bubble must be sent away first or nothing
    // here could reach it again.
    if (auto *old = getBubble())
        old->fadeOutAndDelete();
    auto *bubble = new MyBubbleMessageComponent;
    bubble->setFadeTimes(250, 250);
    bubble->setRound(6);
    bubble->setMargins(7, 7, 0);
    bubble->setMinimumWidth(20);
    bubble->addToDesktop(MyBubbleComponent::kDesktopFlags);
    bubble_ = bubble;
    const juce::Point<int> at = juce::Desktop::getMousePosition();
    // An 8 by 8 area around the pointer: at (100, 200) it spans 96 to 104 across and 196 to 204
    // down.
    anchor_ = juce::Rectangle<int>(8, 8).withCentre(at);
    bubble->showAt(anchor_, text);
    if (option_held())
        print(line, text);
}

void EventProbePatcherComponentListener::lineWatchpointGotMessage(PatcherComponent *,
                                                                  juce::Component *line) {
    MyBubbleMessageComponent *bubble = getBubble();
    // Before the delay has passed there is no bubble, so early notices are dropped; the callback
    // reads the line's data itself.
    if (!bubble || !line || line != line_)
        return;
    object *l = line_object(line);
    if (!l)
        return;
    juce::String text;
    getProbeValues(l, text);
    // Empty text, as from a list without atoms, leaves the previous text standing.
    if (text.isEmpty())
        return;
    bubble->setText(text);
    if (option_held())
        print(l, text);
}

void EventProbePatcherComponentListener::mouseExitLine(PatcherComponent *) {
    stopTimer();
    // Must run while line_ still points to a live component, because line_object does a
    // dynamic_cast on it.
    if (object *line = line_object(line_))
        object_method(line, gensym("eventprobe_stop"));
    if (auto *bubble = getBubble())
        bubble->fadeOutAndDelete();
    bubble_ = nullptr;
    line_ = nullptr;
}

// Drops the raw line_ pointer before it can dangle, through the same steps as a normal exit.
void EventProbePatcherComponentListener::freeingLine(PatcherComponent *pc, juce::Component *line) {
    if (line && line == line_)
        mouseExitLine(pc);
}

void EventProbePatcherComponentListener::getProbeValues(object *line, juce::String &text) {
    symbol *selector = nullptr;
    // One atom more than shown: the line's answer says whether a message
    // is cached, not whether it was cut, so an eleventh atom tells.
    qlong count = kCapacity + 1;
    // The line may fill this room or point atoms at memory of its own; in the second case that
    // memory is freed here, on both ways out.
    atom room[kCapacity + 1];
    atom *atoms = room;
    object_method(line, gensym("eventprobe_getdata"), &selector, &count, &atoms);
    // Eleven atoms returned give ten shown and a trailing " ..."; exactly ten give no mark.
    const bool more = count > kCapacity;
    if (more)
        count = kCapacity;
    if (!selector) {
        if (atoms && atoms != room)
            sysmem_freeptr(atoms);
        text = juce::String::fromUTF8(str_tr("no data"));
        return;
    }
    text.clear();
    // A message "set" with 3 and 4 reads "set 3 4", while a list of 3 and 4 reads "3 4".
    if (selector != gensym("int") && selector != gensym("float") && selector != gensym("list")) {
        text << juce::String::fromUTF8(selector->name);
        if (count > 0)
            text << " ";
    }
    if (count > 0) {
        qlong size = 0;
        char *words = nullptr;
        // Starting from size 0 and a null pointer makes atom_gettext allocate the text, which is
        // freed after copying.
        if (atom_gettext(count, atoms, &size, &words, GETTEXT_NO_QUOTES | GETTEXT_PRECISION_LO) ==
                QERR_NONE &&
            words) {
            text << juce::String::fromUTF8(words);
            sysmem_freeptr(words);
        }
    }
    // Freed only after the atoms have been turned into text.
    if (atoms && atoms != room)
        sysmem_freeptr(atoms);
    if (more)
        text << " ...";
}

void EventProbePatcherComponentListener::print(object *line, const juce::String &text) {
    object *box = jpatchline_get_box1(line);
    if (!box)
        return;
    object *o = jbox_get_object(box);
    // Falls back to the box itself when it holds no object.
    object_post(o ? o : box, "%s", text.toRawUTF8());
}
