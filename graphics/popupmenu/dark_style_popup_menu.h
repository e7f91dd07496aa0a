/*
** graphics/popupmenu/dark_style_popup_menu.h
** A toolkit pop-up menu in the theme's menu colours, for components that
** build their menus on the toolkit directly. It owns its look; assigning
** another toolkit menu copies that menu's items and keeps this look.
** Main thread only.
*/
#pragma once

#include "graphics/popupmenu/jpopupmenu_look_and_feel.h"

#include "qor/geometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DarkStylePopupMenu : public juce::PopupMenu {
public:
    // The system font in bold at fontSize (10.5 when 0); the header text
    // in headerColour when given, else the theme's "menu_headertext".
    explicit DarkStylePopupMenu(double fontSize = 0, const jrgba *headerColour = nullptr);
    ~DarkStylePopupMenu();
    DarkStylePopupMenu(const DarkStylePopupMenu &) = delete;
    DarkStylePopupMenu &operator=(const DarkStylePopupMenu &other);
    DarkStylePopupMenu &operator=(const juce::PopupMenu &other);

    JPopupMenuLookAndFeel &getLook() { return *look_; }

private:
    std::unique_ptr<JPopupMenuLookAndFeel> look_;
};
