/*
** graphics/lookandfeel/qor_look_and_feel_tabs.cpp
** Tab bars of the application's look: square tabs side by side, the front
** one lighter, each between a top and a bottom line, the others parted by
** a short separator; the bar behind them draws nothing.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/tab_bar_extras_button.h"
#include "graphics/lookandfeel/theme_colour.h"

// Sizes and paints the tabs of a JUCE tab bar. The bar asks for widths and overlap when it lays
// out, and later has each tab painted in three steps: the shape, its fill and lines, then the
// title. Tabs do not overlap, so each one draws inside its own rectangle and parts itself from the
// next. Titles on vertical bars are laid out as if horizontal and turned by a transform.
int QorLookAndFeel::getTabButtonSpaceAroundImage() { return 0; }

int QorLookAndFeel::getTabButtonOverlap(int) { return 0; }

// Measured in the face the tabs were tuned with; a title of two or more
// characters never makes a tab too narrow to hit.
int QorLookAndFeel::getTabButtonBestWidth(juce::TabBarButton &button, int tabDepth) {
    const juce::String text = button.getButtonText().trim();
    const juce::Font font("Lucida Grande", 13.6f, juce::Font::bold);
    // The 30 is padding shared by both sides of the title.
    const int width = font.getStringWidth(text) + 2 * getTabButtonOverlap(tabDepth) + 30;
    // A title 20 wide gives 50 and is raised to 60; a single character 9 wide keeps its 39.
    return text.length() > 1 ? juce::jmax(60, width) : width;
}

// The fill covers the whole tab, so the title must come last. The path made first also carries the
// tab's bounds to the fill step.
void QorLookAndFeel::drawTabButton(juce::TabBarButton &button, juce::Graphics &g,
                                   bool isMouseOver, bool isMouseDown) {
    juce::Path shape;
    createTabButtonShape(button, shape, isMouseOver, isMouseDown);
    fillTabButtonShape(button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

// The tab bar takes ownership of the new button.
juce::Button *QorLookAndFeel::createTabBarExtrasButton() { return new TabBarExtrasButton; }

void QorLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int,
                                                  int) {}

void QorLookAndFeel::createTabButtonShape(juce::TabBarButton &button, juce::Path &path, bool,
                                          bool) {
    // Local bounds start at 0, 0, so the shape is the whole button whichever side the bar is on.
    path.addRectangle(button.getLocalBounds());
}

void QorLookAndFeel::fillTabButtonShape(juce::TabBarButton &button, juce::Graphics &g,
                                        const juce::Path &path, bool, bool) {
    const bool front = button.isFrontTab();
    const juce::Rectangle<float> r = path.getBounds();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour(qor::theme_colour(front ? "patcher_active_tab" : "patcher_inactive_tab"));
    g.fillPath(path);
    g.setColour(qor::theme_colour("patcher_tab_top_line"));
    g.drawLine(x, y + 1, x + w, y + 1, 1.0f);
    // Drawn before the colour changes, so the separator matches the top line. It stops 3 short of
    // both ends: in a tab 24 high it runs from 3 to 21. The front tab draws none at its right, but
    // the tab before it still draws the one between them.
    if (!front)
        g.drawLine(x + w, y + 3, x + w, y + h - 3, 1.0f);
    g.setColour(qor::theme_colour("patcher_tab_bottom_line"));
    g.drawLine(x, y + h - 1, x + w, y + h - 1, 1.0f);
}

namespace {

// Text along the bar: turned a quarter for bars at the left or right.
juce::AffineTransform text_turn(juce::TabbedButtonBar::Orientation o, float width, float height) {
    switch (o) {
    // Reads from bottom to top. In a button 24 wide and 80 high the text's origin goes to (0, 80)
    // and its far corner (80, 24) to (24, 0), so the turned box covers the button exactly.
    case juce::TabbedButtonBar::TabsAtLeft:
        return juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
            .translated(0.0f, height);
    // Reads from top to bottom: in the same button the origin goes to (24, 0) and the far corner
    // to (0, 80).
    case juce::TabbedButtonBar::TabsAtRight:
        return juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
            .translated(width, 0.0f);
    // Bars at the top or bottom get the identity transform.
    default:
        return {};
    }
}

} // namespace

void QorLookAndFeel::drawTabButtonText(juce::TabBarButton &button, juce::Graphics &g,
                                       bool isMouseOver, bool isMouseDown) {
    const juce::TabbedButtonBar &bar = button.getTabbedButtonBar();
    // length runs along the text and depth across it, so they trade places on a vertical bar to
    // give the box before it is turned.
    float length = float(button.getWidth()), depth = float(button.getHeight());
    if (bar.isVertical())
        std::swap(length, depth);
    juce::Font font = qor::system_font(12.6f, true);
    // The underline shows keyboard focus; false asks about this button alone and not its children.
    font.setUnderline(button.hasKeyboardFocus(false));
    juce::Colour colour = qor::theme_colour("patcher_tab_text_active");
    // Hover and press brighten the tabs behind; the front tab keeps its one colour.
    if (!button.isFrontTab()) {
        colour = qor::theme_colour("patcher_tab_text_inactive");
        if (isMouseOver || isMouseDown)
            colour = colour.brighter(0.37f);
    }
    juce::Graphics::ScopedSaveState saved(g);
    // Takes the button's real width and height, not the swapped pair, because the shift happens in
    // the button's own coordinates after the turn.
    g.addTransform(text_turn(bar.getOrientation(), float(button.getWidth()),
                             float(button.getHeight())));
    g.setColour(colour);
    g.setFont(font);
    // One line is allowed for every 12 pixels of depth, so 24 permits two, and jmax keeps one line
    // for a tab shallower than 12.
    g.drawFittedText(button.getButtonText().trim(), 0, 0, int(length), int(depth),
                     juce::Justification::centred, juce::jmax(1, int(depth) / 12));
}
