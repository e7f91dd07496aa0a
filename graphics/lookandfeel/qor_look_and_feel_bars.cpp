/*
** graphics/lookandfeel/qor_look_and_feel_bars.cpp
** Table headers and toolbars of the application's look: the toolbar
** colour with faint column rules, a sort triangle, bold column names; bars
** in the inactive tab colour between two lines, with no overflow button.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/dummy_button.h"
#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"

// Paints table headers and toolbars through the hooks JUCE calls on its look and feel. A header's
// background goes down first and each visible column is then painted over it in that column's own
// coordinates, with the sort triangle placed before the name because it decides how far the name
// may run. Toolbars share one bar painter. Colours are looked up by theme name on each call, so
// nothing is kept between paints.
void QorLookAndFeel::drawTableHeaderBackground(juce::Graphics &g,
                                               juce::TableHeaderComponent &header) {
    const int w = header.getWidth(), h = header.getHeight();
    g.setColour(qor::theme_colour("toolbar_background_active"));
    g.fillRect(0, 0, w, h);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.fillRect(0, h - 1, w, 1);
    // Counting visible columns alone matches the index that getColumnPosition expects. The rules
    // stop at h - 1 so that the translucent white does not land twice on the bottom line and show
    // brighter dots there.
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, h - 1);
}

namespace {

using Flags = juce::TableHeaderComponent::ColumnPropertyFlags;

// The sort triangle right of the name; answers where the name must end.
float draw_sort_mark(juce::Graphics &g, float usable, float h, bool forwards) {
    // With usable 94 and h 20, t is 6 and x is 86.5, so the mark spans 86.5 to 92.5 and leaves 1.5
    // free at its right.
    const float t = 0.3f * h;
    const float x = usable - 1.25f * t;
    // Swapping the two heights flips the triangle: at h 20 forwards has its apex at 8 above a base
    // at 12 and points up, backwards points down.
    const float apex = forwards ? 0.4f * h : 0.6f * h;
    const float base = forwards ? 0.6f * h : 0.4f * h;
    juce::Path mark;
    mark.addTriangle(x, base, x + t / 2, apex, x + t, base);
    g.setColour(qor::theme_colour("toolbar_enabled_on"));
    g.fillPath(mark);
    return x;
}

} // namespace

void QorLookAndFeel::drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &,
                                           const juce::String &columnName, int, int width,
                                           int height, bool, bool isMouseDown, int columnFlags) {
    if (isMouseDown) {
        g.setColour(qor::theme_colour("toolbar_background_active"));
        g.fillRect(0, 0, width, height);
    }
    float usable = float(width - 6);
    // The mark is drawn before the test for an empty name, so a sorted column without a title
    // still shows its direction.
    if (columnFlags & (Flags::sortedForwards | Flags::sortedBackwards))
        usable = draw_sort_mark(g, usable, float(height), columnFlags & Flags::sortedForwards);
    if (columnName.isEmpty())
        return;
    g.setFont(qor::system_font(14.0f, true));
    g.setColour(qor::theme_colour("qorwindow_posttext"));
    // The text starts at 8, hence the subtraction: an unsorted column 100 wide gets 86 and ends at
    // 94, while a sorted one 20 high gets 78 and ends at 86.
    g.drawFittedText(columnName, 8, 0, int(usable) - 8, height, juce::Justification::centredLeft, 1);
}

void QorLookAndFeel::paintBarBackground(juce::Graphics &g, int width, int height) {
    // drawLine centres its stroke on the coordinate, so height - 1 keeps the whole bottom line
    // inside the bar.
    const float w = float(width), bottom = float(height - 1);
    g.setColour(qor::theme_colour("patcher_inactive_tab"));
    g.fillRect(0, 0, width, height);
    g.setColour(qor::theme_colour("patcher_tab_top_line"));
    g.drawLine(0.0f, 1.0f, w, 1.0f, 1.0f);
    g.setColour(qor::theme_colour("patcher_tab_bottom_line"));
    g.drawLine(0.0f, bottom, w, bottom, 1.0f);
}

void QorLookAndFeel::paintToolbarBackground(juce::Graphics &g, int width, int height,
                                            juce::Toolbar &) {
    paintBarBackground(g, width, height);
}

// The toolbar takes ownership of the button and uses it at once, so this must return a new object
// and not null.
juce::Button *QorLookAndFeel::createToolbarMissingItemsButton(juce::Toolbar &) {
    auto *button = new DummyButton("DummyToolbarMissingItemsButton");
    button->setWantsKeyboardFocus(false);
    return button;
}

// Left empty so that hover and press add no background behind an item; the bar's own colour stays
// visible.
void QorLookAndFeel::paintToolbarButtonBackground(juce::Graphics &, int, int, bool, bool,
                                                  juce::ToolbarItemComponent &) {}
