/*
** patcherview/components/watchpoint_display_component.h
** The bubble at a line's badge showing the last message its watchpoint
** saw; it owns itself, so the line keeps only a weak reference.
*/
#pragma once

#include "graphics/bubbles/my_bubble_message_component.h"

#include "qor/types.h"

class PatchlineComponent;

class WatchpointDisplayComponent : public MyBubbleMessageComponent {
public:
    static constexpr int fade_out_time = 250;
    static constexpr int stay_time = 1500;
    // Desktop window flags: temporary, ignoring key presses.
    static constexpr int window_flags = 1026;

    explicit WatchpointDisplayComponent(PatchlineComponent *line);
    ~WatchpointDisplayComponent() override;

    // Nothing without a watchpoint or when its last message reads empty.
    void show();
    void paintExtraContent(juce::Graphics &) override {}

    // The watchpoint's "lastmessage" as text; empty without a watchpoint.
    static juce::String lastMessageOf(object *line);

private:
    PatchlineComponent *line_;
};
