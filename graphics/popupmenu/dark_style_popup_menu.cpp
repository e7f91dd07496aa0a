/*
** graphics/popupmenu/dark_style_popup_menu.cpp
** The toolkit pop-up menu in the theme's menu colours.
*/
#include "graphics/popupmenu/dark_style_popup_menu.h"

#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/colors.h"
#include "qor/symbol.h"

namespace {

// The theme's colour when it has one of that name (bytes truncated, alpha
// as opacity); else unchanged.
void theme(JPopupMenuLookAndFeel &look, int id, const char *name) {
    jrgba c{0, 0, 0, 0};
    // The lookup only tells whether the name exists; the value in c is dropped and the colour set
    // comes from qor::theme_colour.
    if (jcolor_getcolor(gensym(name), &c, nullptr) == QERR_NONE)
        look.setColour(id, qor::theme_colour(name));
}

} // namespace

DarkStylePopupMenu::DarkStylePopupMenu(double fontSize, const jrgba *headerColour)
    : look_(std::make_unique<JPopupMenuLookAndFeel>()) {
    theme(*look_, QorLookAndFeel::popupMenuFillColourId, "menu_background");
    theme(*look_, textColourId, "menu_text");
    if (headerColour)
        look_->setColour(headerTextColourId, juce_color_from_jrgba(headerColour));
    else
        theme(*look_, headerTextColourId, "menu_headertext");
    theme(*look_, highlightedBackgroundColourId, "menu_highlighted_background");
    theme(*look_, highlightedTextColourId, "menu_highlighted_text");
    look_->setItemFont(qor::popupmenu_system_font(fontSize));
    // The menu only refers to the look; look_ keeps it alive.
    setLookAndFeel(look_.get());
}

// Members are destroyed before the base class, so the menu must let go of the look before look_
// frees it.
DarkStylePopupMenu::~DarkStylePopupMenu() { setLookAndFeel(nullptr); }

DarkStylePopupMenu &DarkStylePopupMenu::operator=(const DarkStylePopupMenu &other) {
    // The cast picks the overload below, which leaves look_ alone and handles self-assignment.
    return *this = static_cast<const juce::PopupMenu &>(other);
}

DarkStylePopupMenu &DarkStylePopupMenu::operator=(const juce::PopupMenu &other) {
    if (&other == this)
        return *this;
    juce::PopupMenu::operator=(other);
    // The toolkit's assignment also copies the other menu's look, so this menu's own must be set
    // again afterwards.
    setLookAndFeel(look_.get());
    return *this;
}
