/*
** patcherview/components/watchpoint_display_component.cpp
** The watchpoint bubble of a line.
*/
#include "patcherview/components/watchpoint_display_component.h"
#include "platform/system/juce_text.h"

#include "patcherview/components/patchline_badge_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_watch.h"

#include "qor/attrprops.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

// Shows a line's last watchpoint message in a bubble that appears at once, stays for a while and
// fades out. The line's watch is looked up anew on each call to show(), so the text is the message
// held at that moment, and the bubble is placed at the badge or, without one, at the line. The
// line pointer is used unchecked, so the line must be alive whenever show() runs.
WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent *line) : line_(line) {
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, juce::Colour(255, 230, 128), juce::Colour(153, 153, 153), false);
    setFadeTimes(0, fade_out_time);
    setDuration(stay_time);
}

WatchpointDisplayComponent::~WatchpointDisplayComponent() = default;

juce::String WatchpointDisplayComponent::lastMessageOf(object *line) {
    const PatchlineWatch watch = patchline_watch(line);
    if (!watch.wiretap)
        return {};
    qlong size = 0;
    char *text = nullptr;
    object_attr_gettext(watch.wiretap, gensym("lastmessage"), &size, &text);
    // The text is copied into the string before its buffer, which this function must free, is
    // released.
    juce::String s = text ? qor::juce_text(text) : juce::String();
    if (size > 0 && text)
        sysmem_freeptr(text);
    return s;
}

void WatchpointDisplayComponent::show() {
    if (!patchline_watch(line_->getPatchline()).present)
        return;
    const juce::String text = lastMessageOf(line_->getPatchline());
    if (text.isEmpty())
        return;
    // A bubble still on the desktop keeps its window and only gets new text and a new place.
    if (!isOnDesktop())
        addToDesktop(window_flags);
    PatchlineBadgeComponent *badge = line_->getBadge();
    const juce::Rectangle<int> target =
        badge ? badge->getScreenBounds() : line_->getScreenBounds();
    showAt(target, text);
}
