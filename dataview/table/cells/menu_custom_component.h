/*
** dataview/table/cells/menu_custom_component.h
** The menu cell of a table (kind 5): the current choice beside the arrow
** mark, and a pop-up menu of the client's choices, of fonts (recent ones,
** favourites, the font panel) or of styles. A choice reaches the client as
** begin change, set value, end change.
**
** Flags (data_table_flags.h): 0x1 the value is an index into the choices;
** 0x2 a font menu (0x10 without "Show Fonts", 0x20 with "Clear", 0x80
** fixed-width recent fonts only); 0x40 a style menu; 0x4 the table paints
** the cell. Main thread only.
*/
#pragma once

#include "dataview/table/cells/data_table_component.h"

#include <vector>

class MenuCustomComponent : public DataTableComponent {
public:
    MenuCustomComponent(DataViewComponent &owner, qlong flags, symbol *name);

    void setState() override;
    // Opens the menu; handled.
    int returnKeyPressed() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override {}

    void popupMenu();
    // The items of a font menu for font; the index of the ticked recent
    // font counted over every item above it, -1 when none is ticked.
    // extra becomes 1 when one is.
    int populateFontMenu(juce::PopupMenu &menu, symbol *font, int &extra);
    // The menu popupMenu shows, with its ticked index and extra rows as
    // populateFontMenu counts them; false when nothing is to be shown.
    bool fillMenu(juce::PopupMenu &menu, int &selected, int &extra);
    // The text shown beside the arrow, empty when none.
    juce::String shownText();

    int currentIndex() const { return current_; }

private:
    void choose(int result);

    int current_ = 0;
    std::vector<symbol *> recentFonts_;
    std::vector<symbol *> favoriteFonts_;
    symbol *font_ = nullptr;
    bool styleMenu_ = false;
};
