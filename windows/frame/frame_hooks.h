/*
** windows/frame/frame_hooks.h
** What a patcher window's frame and its drawer ask of the folders above
** windows/: the save-by-name field laid over the frame, and the views the
** drawer shows in its info, console, mappings and search tabs. A null
** slot is a service not built yet; the frame then does as noted.
*/
#pragma once

#include "qor/types.h"

namespace juce {
class Component;
} // namespace juce

namespace qor {

struct FrameHooks {
    // The save-by-name field of a frame, owned by the frame, which places
    // itself. Null, or a null answer: no field, and asking to show it
    // does nothing.
    juce::Component *(*savebyname_new)(juce::Component *frame);
    // Gives the field the object that saves, then shows and focuses it.
    void (*savebyname_show)(juce::Component *field, object *owner);
    // Opens the side info window for a view's selection (edit-name flag,
    // sidebar flag) and answers its view. Null: no view for that tab.
    object *(*inspectorcontroller_open)(object *view, long editname, long sidebar);
    // Makes the console's drawer view. Null: no view for that tab.
    object *(*qorwindowcontroller_drawer)();
    // The mappings object of a patcher's parameters, which answers
    // "makepatcherview". Null: no view for that tab.
    object *(*parameter_map_showmappings)(object *patcher);
    // The view of a new sidebar search. Null: no view for that tab.
    object *(*sidebarsearch_create_and_make_view)();
    // Shows the snapshot window in the drawer of the view. Null: no view
    // for that tab.
    void (*snapshotwindow_showsidebar)(object *view);
};

FrameHooks &frame_hooks();

} // namespace qor
