/*
** graphics/lookandfeel/qor_look_and_feel_rows.cpp
** Rows and section headers of the application's lists (the browser,
** snapshots, the reference bar, object completion): icons, a bold name
** and its description; headers on a bluish gradient with a disclosure
** triangle.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/theme_colour.h"

// Paints list rows and section headers from plain arguments, keeping no state between calls. A row
// is laid out from left to right, each part starting where the previous one ends, and painting
// stops once the width is used up. A header paints its gradient first, then the triangle, the
// title and the text at the right, all in one colour that depends on selection.
void QorLookAndFeel::paintRowItem(juce::Graphics &g, int width, int height, bool, bool,
                                  const juce::Font &font, const juce::Image &icon,
                                  const juce::Image &secondIcon, const juce::String &name,
                                  const juce::String &description, bool useDash) {
    // Fills with whatever colour or brush the caller has set on g, so the caller must choose the
    // row's background before the call.
    g.fillRect(0, 0, width, height);
    g.setColour(qor::theme_colour("qorwindow_posttext"));
    if (icon.isValid())
        g.drawImageAt(icon, 18, 4);
    // The first icon's space is kept even when it is missing, so names line up at 36; a second
    // icon moves the name to 54.
    int start = 36;
    if (secondIcon.isValid()) {
        g.drawImageAt(secondIcon, 36, 4);
        start = 54;
    }
    if (start >= width)
        return;
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(name, start, 0, width - start, height, juce::Justification::centredLeft, true);
    // Measured in the bold font the name was drawn with. A name 80 wide starting at 36 ends at
    // 116, which leaves 84 for the description in a row of 200; a name that fills the row leaves
    // none.
    const int end = start + bold.getStringWidth(name);
    if (end >= width || description.isEmpty())
        return;
    // Plain style also drops any bold or italic in the caller's font, so the description stands
    // apart from the name.
    g.setFont(font.withStyle(juce::Font::plain));
    g.drawText((useDash ? " - " : " ") + description, end, 0, width - end, height,
               juce::Justification::centredLeft, true);
}

void QorLookAndFeel::paintSectionHeader(juce::Graphics &g, int width, int height, bool selected,
                                        const juce::String &title, bool collapsible, bool open,
                                        const juce::Font &font, const juce::String &rightText,
                                        bool bottomLine) {
    fillHeaderBackground(g, width, height, selected, bottomLine);
    const juce::Colour colour =
        qor::theme_colour(selected ? "toolbar_enabled_off" : "toolbar_disabled_active");
    if (collapsible)
        drawDisclosureTriangle(g, colour, height, open);
    // The triangle reaches x 18 at most, so 23 leaves a gap of 5 after it.
    const int x = collapsible ? 23 : 4;
    g.setColour(colour);
    g.setFont(font);
    g.drawText(title, x, 0, width - x, height, juce::Justification::centredLeft, true);
    // The right-hand text belongs to the open state, so a header that cannot collapse needs open
    // set as well to show it.
    if (!open || rightText.isEmpty())
        return;
    const int rightWidth = font.getStringWidth(rightText);
    const int left = width - 5 - rightWidth;
    // The text is left out rather than run into the title. At width 200 and a text of 40, left is
    // 155: a title 100 wide from 23 ends at 123 and the text shows, one of 140 ends at 163 and it
    // does not.
    if (left > x + font.getStringWidth(title))
        g.drawText(rightText, left, 0, rightWidth, height, juce::Justification::centredRight, false);
}

void QorLookAndFeel::fillHeaderBackground(juce::Graphics &g, int width, int height, bool selected,
                                          bool bottomLine) {
    // One function darkens the gradient stops and the edge lines alike, so a selected header keeps
    // the same relief.
    auto shade = [selected](juce::uint8 r, juce::uint8 gr, juce::uint8 b) {
        const juce::Colour c(r, gr, b);
        return selected ? c.darker(0.4f) : c;
    };
    juce::ColourGradient gradient(shade(236, 237, 250), 0.0f, 0.0f, shade(189, 192, 212), 0.0f,
                                  float(height - 1), false);
    // Two stops this close make a visible step at mid-height: for a height of 21 the shade changes
    // between y 10 and 10.2.
    gradient.addColour(0.5, shade(225, 228, 243));
    gradient.addColour(0.51, shade(219, 221, 239));
    g.setGradientFill(gradient);
    g.fillRect(0, 0, width, height);
    g.setColour(shade(153, 153, 153));
    g.fillRect(0, 0, width, 1);
    if (bottomLine)
        g.fillRect(0, height - 1, width, 1);
}

void QorLookAndFeel::drawDisclosureTriangle(juce::Graphics &g, juce::Colour colour, int height,
                                            bool open) {
    // Both shapes are centred on the middle of the row. At height 20 the open one points down to y
    // 14 and the closed one points right to x 17 at y 10.
    const float m = float(height) / 2;
    juce::Path triangle;
    if (open)
        triangle.addTriangle(9.0f, m - 4, 13.5f, m + 4, 18.0f, m - 4);
    else
        triangle.addTriangle(10.0f, m - 4.5f, 17.0f, m, 10.0f, m + 4.5f);
    g.setColour(colour);
    g.fillPath(triangle);
}
