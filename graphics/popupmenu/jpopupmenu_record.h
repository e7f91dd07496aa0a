/*
** graphics/popupmenu/jpopupmenu_record.h
** The pop-up menu handle: the toolkit menu itself, followed by its own
** look, to which it is attached from birth. A toolkit copy of the menu
** refers to the same look and must not outlive the handle. The toolkit
** side for components written against the toolkit.
*/
#pragma once

#include "graphics/popupmenu/jpopupmenu_look_and_feel.h"

#include "qor/jpopupmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct _jpopupmenu : public juce::PopupMenu {
    _jpopupmenu() { setLookAndFeel(&look); }
    // The look goes first; the toolkit menu must not refer to it then.
    ~_jpopupmenu() { setLookAndFeel(nullptr); }
    JPopupMenuLookAndFeel look;
};

/* The handle as the toolkit menu it is. */
juce::PopupMenu *jpopupmenu_getjucemenu(t_jpopupmenu *menu);
/* A toolkit copy of the items, keeping the handle's look. */
juce::PopupMenu jpopupmenu_copyjucemenu(t_jpopupmenu *menu);

namespace qor {

/* The options every showing passes: the hover listener, the target, the
   direction, and the default item kept in sight when above 0. */
juce::PopupMenu::Options popupmenu_options(juce::Rectangle<int> target,
                                           juce::PopupMenu::Options::PopupDirection direction,
                                           long defitem);
/* Shows the menu and waits in the nested run loop for its answer: the
   chosen id, 0 when dismissed or when nothing can be shown here. */
int popupmenu_show(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options);

} // namespace qor
