/*
** windows/menubar/popup_menus.h
** Context menus: a toolkit menu converted to the form this platform's
** pop-up shows (the "native" menu: item texts cut at "<end>", no key
** equivalents, plain items only), shown at the pointer and waited for in
** the nested run loop, with the toolkit's event-context depth at 0 while
** the menu tracks. A responder (tests) may choose in the user's place.
** Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" {

/* A new menu of the toolkit menu's items, owned by the caller. */
juce::PopupMenu *cocoa_utils_convert_juce_to_nsmenu(const juce::PopupMenu &menu);
/* Shows the converted menu for the view (its component; null: none) at
   the pointer; x and y are not used. The chosen item's id and its 1-based
   place in its own menu (separators and headers counted), 0 and 0 when
   nothing was chosen. */
void cocoa_utils_popup(juce::PopupMenu *menu, juce::Component *view, long x, long y, long *index,
                       long *command);

} // extern "C"

namespace qor {

/* Answers the result number of the item chosen in the menu as shown (each
   item the user can choose numbered from 1 in order, submenus included),
   0 for none. */
using PopupMenuResponder = int (*)(void *context, const juce::PopupMenu &shown);
struct PopupMenuResponderSlot {
    PopupMenuResponder responder;
    void *context;
};
/* Installs a responder and returns the one it replaces; null: menus show
   to the user again. */
PopupMenuResponderSlot popupmenu_setresponder(PopupMenuResponder responder, void *context);

/* Shows the menu with the options and waits in the nested run loop until
   it is dismissed, the toolkit's event-context depth 0 meanwhile; the
   chosen item id, 0 for none or when nothing can be shown here. */
int popupmenu_track(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options);

} // namespace qor
