/*
** graphics/popupmenu/jpopupmenu_look_and_feel.h
** The look of one pop-up menu: the application's look with an item font
** and a minimum item width of its own, and setters for the menu style,
** item-height factor and padding its base keeps. Main thread only.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"

class JPopupMenuLookAndFeel : public QorLookAndFeel {
public:
    JPopupMenuLookAndFeel();
    ~JPopupMenuLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    // The base's size, widened to the minimum item width.
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                   int standardMenuItemHeight, int &idealWidth,
                                   int &idealHeight) override;

    void setItemFont(const juce::Font &font) { item_font_ = font; }
    const juce::Font &getItemFont() const { return item_font_; }
    // Pixels; 0: none.
    void setMinimumItemWidth(int width) { minimum_item_width_ = width; }
    int getMinimumItemWidth() const { return minimum_item_width_; }
    void setItemHeightFactor(double factor) { item_height_factor_ = factor; }
    double getItemHeightFactor() const { return item_height_factor_; }
    // 0: the item's height serves as padding.
    void setItemPadding(int padding) { left_margin_ = padding; }
    int getItemPadding() const { return left_margin_; }
    // 2: flat, framed, shadowless; any other value: rounded.
    void setMenuStyle(int style) { menu_style_ = style; }
    int getMenuStyle() const { return menu_style_; }

private:
    juce::Font item_font_;
    int minimum_item_width_ = 0;
};

namespace qor {

/* The menus' item font: the system font in bold at the point size (10.5
   when 0), made as jfont_create makes fonts. */
juce::Font popupmenu_system_font(double points);

} // namespace qor
