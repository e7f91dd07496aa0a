/*
** graphics/popupmenu/jpopupmenu_callback.h
** The hover listener every menu of this module is shown with: one
** instance for the process, made on first need and never freed, passing
** each newly highlighted item to the hover function installed last (the
** circular box menu's). Main thread only.
*/
#pragma once

#include "qor/jpopupmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

class JPopupMenuCallback : public juce::PopupMenu::Callback {
public:
    ~JPopupMenuCallback() override;
    void mouseOverMenuItem(const juce::String &text, int itemID, bool isEnabled, bool isTicked,
                           bool isSeparator, juce::Component *itemComponent) override;

    // True while the hover function runs: the menu that called it is in
    // the middle of its own event then, and must not be closed under it.
    static bool isDispatching() { return depth > 0; }

    // Made when first asked for.
    static JPopupMenuCallback &get();
    static JPopupMenuCallback *instance;

    t_jpopupmenu_itemcallback function = nullptr;
    void *data = nullptr;

private:
    static inline int depth = 0;
};
