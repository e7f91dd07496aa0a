/*
** graphics/lookandfeel/qor_look_and_feel.cpp
** The application's look and feel: its colours, faces, caret, tooltips,
** slider text boxes and window border. Menus, buttons, scroll bars, tabs,
** headers and rows have files of their own.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "graphics/lookandfeel/qor_caret_component.h"
#include "graphics/lookandfeel/system_font.h"
#include "graphics/text/font_resolver.h"
#include "platform/fonts/font_scan.h"

QorLookAndFeel::QorLookAndFeel() {
    setColour(juce::PopupMenu::headerTextColourId, juce::Colours::grey);
    setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour(popupMenuFillColourId, juce::Colour(198, 198, 198).withAlpha(0.95f));
}

QorLookAndFeel::~QorLookAndFeel() = default;

namespace {

// An italic font takes its family's slanted face under whatever name the
// family gives it, upright only when the family has none. A placeholder
// ("<Sans-Serif>") is first named as the family the toolkit puts for it.
void slant(juce::Font &f) {
    juce::String family = f.getTypefaceName();
    if (family.startsWithChar('<'))
        if (auto face = juce::Font::getDefaultTypefaceForFont(juce::Font(family, 12.0f, juce::Font::plain)))
            family = face->getName();
    if (const juce::String style = qor::italic_style(family, f.isBold()); style.isNotEmpty()) {
        f.setTypefaceName(family);
        f.setTypefaceStyle(style);
    }
}

} // namespace

juce::Typeface::Ptr QorLookAndFeel::getTypefaceForFont(const juce::Font &font) {
    qor::font_scan_wait();
    juce::Font f(font);
    if (font.getTypefaceName() == "Sans Serif") {
        f.setTypefaceName(juce::Font::getDefaultSansSerifFontName());
    } else {
        // The toolkit gives a name it did not scan an empty face; the
        // resolver names the installed family (and style, for "Family
        // Style" names) that jfonts of that name use. A style of the
        // font's own wins.
        const qor::ResolvedFont r = qor::resolve_font_name(font.getTypefaceName());
        f.setTypefaceName(r.family);
        if (r.style.isNotEmpty() && !font.isBold() && !font.isItalic())
            f.setTypefaceStyle(r.style);
    }
    if (font.isItalic())
        slant(f);
    return juce::Font::getDefaultTypefaceForFont(f);
}

void QorLookAndFeel::playAlertSound() {}

juce::CaretComponent *QorLookAndFeel::createCaretComponent(juce::Component *keyFocusOwner) {
    return new QorCaretComponent(keyFocusOwner);
}

juce::Label *QorLookAndFeel::createSliderTextBox(juce::Slider &slider) {
    auto *label = new juce::Label("n", {});
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const juce::Colour background = slider.findColour(juce::Slider::textBoxBackgroundColourId);
    const juce::Colour text = slider.findColour(juce::Slider::textBoxTextColourId);
    const juce::Colour outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
    label->setJustificationType(juce::Justification::centred);
    label->setFont(juce::Font("Arial", 14.0f, juce::Font::plain));
    label->setColour(juce::Label::textColourId, text);
    label->setColour(juce::Label::backgroundColourId,
                     bar ? juce::Colours::transparentBlack : background);
    label->setColour(juce::Label::outlineColourId, outline);
    label->setColour(juce::TextEditor::textColourId, text);
    label->setColour(juce::TextEditor::backgroundColourId, background.withAlpha(bar ? 0.7f : 1.0f));
    label->setColour(juce::TextEditor::outlineColourId, outline);
    return label;
}

juce::Font QorLookAndFeel::getTooltipFont() { return qor::system_font(13.0f, false); }

namespace {

// The toolkit's tooltip layout: centred, balanced lines at most 400 wide.
juce::TextLayout tooltip_layout(const juce::String &text, const juce::Font &font,
                                juce::Colour colour) {
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, font, colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    return layout;
}

} // namespace

// The toolkit's placement (beside the pointer, away from the nearer edges
// of the area) around this look's font.
juce::Rectangle<int> QorLookAndFeel::getTooltipBounds(const juce::String &tipText,
                                                      juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea) {
    const juce::TextLayout layout = tooltip_layout(tipText, getTooltipFont(), juce::Colours::black);
    const int w = int(layout.getWidth() + 14.0f), h = int(layout.getHeight() + 6.0f);
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void QorLookAndFeel::drawTooltip(juce::Graphics &g, const juce::String &text, int width,
                                 int height) {
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    tooltip_layout(text, getTooltipFont(), findColour(juce::TooltipWindow::textColourId))
        .draw(g, juce::Rectangle<float>(float(width), float(height)));
}

void QorLookAndFeel::drawResizableWindowBorder(juce::Graphics &g, int width, int height,
                                               const juce::BorderSize<int> &border,
                                               juce::ResizableWindow &) {
    const float t = float(border.getTop());
    g.setColour(juce::Colours::darkgrey);
    g.drawRoundedRectangle(t / 2, t / 2, float(width) - t, float(height) - t, 15.0f, t);
}
