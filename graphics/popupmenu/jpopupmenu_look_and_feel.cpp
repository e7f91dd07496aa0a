/*
** graphics/popupmenu/jpopupmenu_look_and_feel.cpp
** The look of one pop-up menu.
*/
#include "graphics/popupmenu/jpopupmenu_look_and_feel.h"

#include "graphics/context/jfont_record.h"

#include "qor/help.h"
#include "qor/symbol.h"

// The base's version is named outright because the override returns item_font_, the very member
// being initialised here.
JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : item_font_(QorLookAndFeel::getPopupMenuFont()) {}

JPopupMenuLookAndFeel::~JPopupMenuLookAndFeel() = default;

juce::Font JPopupMenuLookAndFeel::getPopupMenuFont() { return item_font_; }

void JPopupMenuLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                                      int standardMenuItemHeight, int &idealWidth,
                                                      int &idealHeight) {
    QorLookAndFeel::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth,
                                              idealHeight);
    // Height is left alone, and separators are widened like other items. A minimum of 0 skips the
    // test.
    if (minimum_item_width_ && idealWidth < minimum_item_width_)
        idealWidth = minimum_item_width_;
}

namespace qor {

juce::Font popupmenu_system_font(double points) {
    t_jfont *f = jfont_create(systemfontsym()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                              JGRAPHICS_FONT_WEIGHT_BOLD, points == 0 ? 10.5 : points);
    // The font must be copied before the handle is destroyed on the next line; without a handle
    // the toolkit's default font stands in.
    juce::Font font = f ? f->font : juce::Font();
    jfont_destroy(f);
    return font;
}

} // namespace qor
