/*
** patcherview/view/patcherview_event_context_listener.h
** Turns every event the toolkit dispatches into a user-interface event
** context of the system, carrying the object its window set as the
** context parameter, so that whatever runs for the event knows its
** cause.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherviewEventContextListener : public juce::EventContextListener {
public:
    ~PatcherviewEventContextListener() override;
    void eventContextBegin(int type, void *param, int depth) override;
    void eventContextEnd(int depth) override;
};

/* The variant of a user-interface context for a toolkit event type: 512
   pointer, 768 key, 256 command, 770 paint, 771 window; 0 for any other. */
qlong patcherview_eventcontext_variant(int type);

/* The window object a peer's events carry, kept on the peer's component
   so that a peer the window makes anew carries it too; null for none. */
void patcherview_set_eventcontextparam(juce::ComponentPeer *peer, object *window);
object *patcherview_get_eventcontextparam(juce::ComponentPeer *peer);
