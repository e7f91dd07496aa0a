/*
** graphics/lookandfeel/qor_look_and_feel_menus.cpp
** Pop-up menus of the application's look: a light translucent panel,
** rounded or (menu style 2) square and outlined, items in the bold
** interface font.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/system_font.h"

namespace {

// Measures and paints pop-up menus, with style 2 choosing a square outlined panel over a rounded
// one. JUCE asks for the font, border and ideal item sizes first, then paints the background and
// each item at the size it settled on. Measuring and painting apply the same margin rule, where a
// left_margin_ of 0 means the row height, so a change to one must be made in the other. The style
// also decides the window's shadow and whether ticks are drawn.
constexpr int square_style = 2;

// The font shrunk to `most` when it is taller.
juce::Font at_most(juce::Font font, float most) {
    if (font.getHeight() > most)
        font.setHeight(most);
    return font;
}

void draw_separator(juce::Graphics &g, float w, float h) {
    const float y = h / 2;
    // The casts select the 0 to 255 overload of withAlpha, not the one taking a fraction: 0x33 is
    // 20 percent and 0x66 is 40. The light line one pixel below the dark one gives an engraved
    // look.
    g.setColour(juce::Colours::black.withAlpha(juce::uint8(0x33)));
    g.drawLine(5.5f, y, w - 5.5f, y, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(juce::uint8(0x66)));
    g.drawLine(5.5f, y + 1, w - 5.5f, y + 1, 1.0f);
}

// The icon in one colour: drawn into its own image, whose coverage then
// fills with the colour.
void draw_icon(juce::Graphics &g, const juce::Drawable &icon, juce::Rectangle<float> box,
               juce::Colour colour) {
    const juce::Rectangle<int> area = box.getSmallestIntegerContainer();
    // A row 4 high leaves an icon box of size 0, for which no image can be made.
    if (area.isEmpty())
        return;
    juce::Image mask(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        // The inner scope ends this Graphics before the mask is read, so that its drawing is
        // complete by then.
        juce::Graphics m(mask);
        // The box is shifted so that the corner of its whole-pixel area falls on the mask's
        // origin; any fraction of a pixel is kept. Icons smaller than the box are centred, not
        // enlarged.
        icon.drawWithin(m, box.translated(float(-area.getX()), float(-area.getY())),
                        juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                        1.0f);
    }
    g.setColour(colour);
    g.drawImageAt(mask, area.getX(), area.getY(), true);
}

void draw_submenu_arrow(juce::Graphics &g, const juce::Font &font, float w, float h) {
    // The arrow takes whatever colour is current, so the caller must set it first. With w 120, h
    // 20 and an ascent of 10, it runs from x 108 to 111.6 and from y 7 to 13.
    const float a = font.getAscent() * 0.6f;
    const float x = w - 0.6f * h;
    juce::Path arrow;
    arrow.addTriangle(x, h / 2 - a / 2, x + 0.6f * a, h / 2, x, h / 2 + a / 2);
    g.fillPath(arrow);
}

} // namespace

juce::Font QorLookAndFeel::getPopupMenuFont() { return qor::system_font(14.0f, true); }

// One pixel keeps the items off the outline that the square style draws just inside the edge.
int QorLookAndFeel::getPopupMenuBorderSize() { return 1; }

int QorLookAndFeel::getMenuWindowFlags() {
    // Without a semi-transparent window the corners outside the rounded panel could not show what
    // lies behind the menu.
    int flags = juce::ComponentPeer::windowIsSemiTransparent;
    if (menu_style_ != square_style)
        flags |= juce::ComponentPeer::windowHasDropShadow;
    return flags;
}

void QorLookAndFeel::drawPopupMenuBackground(juce::Graphics &g, int width, int height) {
    const juce::Rectangle<float> area{float(width), float(height)};
    g.setColour(findColour(popupMenuFillColourId));
    if (menu_style_ != square_style) {
        g.fillRoundedRectangle(area, 3.0f);
        return;
    }
    g.fillRect(area);
    g.setColour(findColour(juce::PopupMenu::textColourId));
    g.drawRect(area, 1.0f);
}

void QorLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                               int standardMenuItemHeight, int &idealWidth,
                                               int &idealHeight) {
    if (isSeparator) {
        idealWidth = 50;
        // A separator takes half a standard row, so 24 gives 12, or 10 when no standard height is
        // set.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standardMenuItemHeight > 0) {
        // A standard height of 18 caps the font at 12, so the 14 point face shrinks, while at 24
        // the cap is 16 and it stays.
        font = at_most(font, float(standardMenuItemHeight) / 1.5f);
        idealHeight = standardMenuItemHeight;
    } else {
        idealHeight = juce::roundToInt(font.getHeight() * item_height_factor_);
    }
    // Room is kept for a margin on both sides of the text: with no set margin, a row 20 high adds
    // 40 to the text's width.
    idealWidth = 2 * (left_margin_ ? left_margin_ : idealHeight) + font.getStringWidth(text);
}

void QorLookAndFeel::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area,
                                       bool isSeparator, bool isActive, bool isHighlighted,
                                       bool isTicked, bool hasSubMenu, const juce::String &text,
                                       const juce::String &shortcutKeyText,
                                       const juce::Drawable *icon, const juce::Colour *textColour) {
    // Restores the origin, colour and font on leaving, including the early return for separators.
    juce::Graphics::ScopedSaveState saved(g);
    g.setOrigin(area.getPosition());
    const int w = area.getWidth(), h = area.getHeight();
    const float fw = float(w), fh = float(h);
    if (isSeparator) {
        draw_separator(g, fw, fh);
        return;
    }
    juce::Colour colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(1, 1, w - 2, h - 2);
        // The highlight's text colour replaces even a colour given for this item.
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // The layer opens after the highlight is filled, so just the item's contents fade to 30
    // percent. It must be closed below, so no return may be added in between.
    if (!isActive)
        g.beginTransparencyLayer(0.3f);
    const juce::Font font = at_most(getPopupMenuFont(), fh / 1.3f);
    const int m = left_margin_ ? left_margin_ : h;
    if (icon) {
        const float x0 = menu_style_ == square_style ? float(m) : 2.0f;
        draw_icon(g, *icon, {x0, 2.0f, fh - 4, fh - 4}, colour);
    } else if (isTicked && menu_style_ != square_style) {
        // A tick shares the left margin with the icon and so gives way to it. It is scaled in
        // proportion into a box as high as the font's ascent, centred on the row.
        const float ascent = font.getAscent();
        const juce::Rectangle<float> box(2.0f, fh / 2 - ascent / 2, float(m - 4), ascent);
        const juce::Path tick = getTickShape(1.0f);
        g.setColour(colour);
        g.fillPath(tick, tick.getTransformToScaleToFit(box, true));
    }
    g.setColour(colour);
    g.setFont(font);
    // For w 200 and a margin of 20 the name gets 176 and ends at 196; the shortcut below is
    // right-aligned to end at 192.
    g.drawFittedText(text, m, 0, w - 4 - m, h, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty()) {
        // Scaled from the already capped font, so it shrinks with the row: 14 gives 10.5.
        juce::Font small(font);
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, m, 0, w - 8 - m, h, juce::Justification::centredRight, true);
    }
    if (hasSubMenu)
        draw_submenu_arrow(g, font, fw, fh);
    if (!isActive)
        g.endTransparencyLayer();
}
