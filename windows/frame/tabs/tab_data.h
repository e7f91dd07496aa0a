/*
** windows/frame/tabs/tab_data.h
** One tab of a patcher window: the entry of the patcher's tab list it
** stands for, the view it shows and that view's canvas, the component
** inside it that last had the keyboard focus, and the mark a rebuild of
** the tabs sets on records it may drop.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

/* A tab showing the window's own patcher shows the window's own view;
   any other tab makes a view of its own in the window and frees it with
   the record. */
struct TabData {
    TabData(object *ownerView, object *entry);
    ~TabData();
    TabData(const TabData &) = delete;
    TabData &operator=(const TabData &) = delete;

    object *ownerview;          /* the window's view; not owned */
    object *tabentry;           /* the entry of the patcher's tab list */
    object *view;               /* shown in the tab; owned unless the owner view */
    juce::Component *component; /* the view's canvas, the tab's content */
    juce::WeakReference<juce::Component> lastfocused;
    bool pendingfree = false;
};
