// The application's look and feel in numbers: sizes of menu items, scroll
// bars and tabs, fonts and window flags, the colours it starts with, the
// components it makes (caret, slider text box, the toolbar's overflow
// button) and the faces it finds for components' own fonts.
#include "graphics/lookandfeel/dummy_button.h"
#include "graphics/lookandfeel/qor_caret_component.h"
#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/text/font_resolver.h"

#include "look_test_theme.h"

#include "qor/help.h"

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace qor::test {
namespace {

// The menu's own fields, set as a derived look sets them.
struct MenuLook : QorLookAndFeel {
    MenuLook(int style, int margin) {
        menu_style_ = style;
        left_margin_ = margin;
    }
};

juce::Font menu_font(float height) { return resolved_font(systemfontsym(), height, true, false); }

TEST_F(LookTest, FixedSizesAndFlags) {
    QorLookAndFeel look;
    juce::ScrollBar bar(true);
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 15);
    EXPECT_EQ(look.getScrollbarButtonSize(bar), 0);
    EXPECT_EQ(look.getScrollbarEffect(), nullptr);
    EXPECT_EQ(look.getScrollbarFadeOutTime(), 0);
    EXPECT_EQ(look.getPopupMenuBorderSize(), 1);
    EXPECT_EQ(look.getTabButtonOverlap(24), 0);
    EXPECT_EQ(look.getTabButtonSpaceAroundImage(), 0);
    const struct {
        int style, flags;
    } windows[] = {
        {1, (1 << 30) | 256}, // semi-transparent with a drop shadow
        {0, (1 << 30) | 256},
        {2, 1 << 30}, // the square style has no shadow
    };
    for (const auto &w : windows)
        EXPECT_EQ(MenuLook(w.style, 0).getMenuWindowFlags(), w.flags) << "style " << w.style;
}

TEST_F(LookTest, StartingColoursAndFonts) {
    QorLookAndFeel look;
    EXPECT_EQ(look.findColour(0x1000601), juce::Colours::grey);
    EXPECT_EQ(look.findColour(0x1000700), juce::Colours::transparentBlack);
    EXPECT_TRUE(near(look.findColour(0x2740001), juce::Colour(198, 198, 198).withAlpha(0.95f), 1));
    const juce::Font menu = look.getPopupMenuFont();
    EXPECT_FLOAT_EQ(menu.getHeight(), 14.0f);
    EXPECT_TRUE(menu.isBold());
    const juce::Font tip = look.getTooltipFont();
    EXPECT_FLOAT_EQ(tip.getHeight(), 13.0f);
    EXPECT_FALSE(tip.isBold());
    EXPECT_FALSE(tip.isItalic());
    // The interface font, resolved to its installed face.
    EXPECT_EQ(menu.getTypefaceName(), resolve_font_name(systemfontsym()->name).family);
}

TEST_F(LookTest, IdealMenuItemSizes) {
    const juce::String text = "Open Recent";
    const struct {
        const char *what;
        bool separator;
        int standard, margin, width, height;
    } cases[] = {
        {"separator without a standard height", true, 0, 0, 50, 10},
        {"separator, negative standard height", true, -4, 0, 50, 10},
        {"separator, half the standard height", true, 22, 0, 50, 11},
        {"separator, odd standard height", true, 23, 7, 50, 11},
        {"item without a standard height: 14 x 1.5", false, 0, 0,
         2 * 21 + menu_font(14).getStringWidth(text), 21},
        {"item, taller standard height keeps the font", false, 30, 0,
         2 * 30 + menu_font(14).getStringWidth(text), 30},
        {"item, short standard height shrinks the font to 18 / 1.5", false, 18, 0,
         2 * 18 + menu_font(12).getStringWidth(text), 18},
        {"item with a left margin", false, 0, 7, 2 * 7 + menu_font(14).getStringWidth(text), 21},
    };
    for (const auto &c : cases) {
        MenuLook look(1, c.margin);
        int w = -1, h = -1;
        look.getIdealPopupMenuItemSize(text, c.separator, c.standard, w, h);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
    }
}

TEST_F(LookTest, TabBestWidths) {
    QorLookAndFeel look;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&look);
    const juce::Font measure("Lucida Grande", 13.6f, juce::Font::bold);
    const struct {
        const char *title;
        int width;
    } cases[] = {
        {"i", measure.getStringWidth("i") + 30},     // one narrow character: under 60
        {"  i  ", measure.getStringWidth("i") + 30}, // trimmed first
        {"ii", 60},                                  // two characters: at least 60
        {"A much longer title", measure.getStringWidth("A much longer title") + 30},
    };
    for (const auto &c : cases) {
        bar.clearTabs();
        bar.addTab(c.title, juce::Colours::white, -1);
        EXPECT_EQ(look.getTabButtonBestWidth(*bar.getTabButton(0), 24), c.width) << c.title;
    }
    EXPECT_LT(cases[0].width, 60);
    EXPECT_GT(cases[3].width, 60);
    bar.clearTabs();
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookTest, CaretIsOneUnitWide) {
    QorLookAndFeel look;
    juce::Component owner;
    std::unique_ptr<juce::CaretComponent> caret(look.createCaretComponent(&owner));
    ASSERT_NE(dynamic_cast<QorCaretComponent *>(caret.get()), nullptr);
    caret->setCaretPosition({10, 20, 6, 14});
    EXPECT_EQ(caret->getBounds(), juce::Rectangle<int>(10, 20, 1, 14));
    caret->setCaretPosition({3, 4, 0, 9});
    EXPECT_EQ(caret->getBounds(), juce::Rectangle<int>(3, 4, 1, 9));
}

TEST_F(LookTest, SliderTextBoxTakesTheSlidersColours) {
    QorLookAndFeel look;
    const juce::Colour background(10, 20, 30), text(40, 50, 60), outline(70, 80, 90);
    const struct {
        juce::Slider::SliderStyle style;
        juce::Colour label_background;
        float editor_alpha;
    } cases[] = {
        {juce::Slider::LinearBar, juce::Colours::transparentBlack, 0.7f},
        {juce::Slider::LinearHorizontal, background, 1.0f},
        {juce::Slider::RotaryVerticalDrag, background, 1.0f},
    };
    for (const auto &c : cases) {
        juce::Slider slider(c.style, juce::Slider::TextBoxBelow);
        slider.setColour(juce::Slider::textBoxBackgroundColourId, background);
        slider.setColour(juce::Slider::textBoxTextColourId, text);
        slider.setColour(juce::Slider::textBoxOutlineColourId, outline);
        std::unique_ptr<juce::Label> label(look.createSliderTextBox(slider));
        SCOPED_TRACE(int(c.style));
        EXPECT_EQ(label->getName(), "n");
        EXPECT_TRUE(label->getText().isEmpty());
        EXPECT_EQ(label->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ(label->getFont().getTypefaceName(), "Arial");
        EXPECT_FLOAT_EQ(label->getFont().getHeight(), 14.0f);
        EXPECT_FALSE(label->getFont().isBold());
        EXPECT_EQ(label->findColour(juce::Label::textColourId), text);
        EXPECT_EQ(label->findColour(juce::TextEditor::textColourId), text);
        EXPECT_EQ(label->findColour(juce::Label::backgroundColourId), c.label_background);
        EXPECT_EQ(label->findColour(juce::Label::outlineColourId), outline);
        EXPECT_EQ(label->findColour(juce::TextEditor::outlineColourId), outline);
        EXPECT_EQ(label->findColour(juce::TextEditor::backgroundColourId),
                  background.withAlpha(c.editor_alpha));
    }
}

// The toolbar's overflow button is never seen or used: a click asked for
// in code does nothing and it paints nothing.
TEST_F(LookTest, ToolbarOverflowButtonDoesNothing) {
    QorLookAndFeel look;
    juce::Toolbar toolbar;
    std::unique_ptr<juce::Button> button(look.createToolbarMissingItemsButton(toolbar));
    ASSERT_NE(dynamic_cast<DummyButton *>(button.get()), nullptr);
    EXPECT_EQ(button->getName(), "DummyToolbarMissingItemsButton");
    EXPECT_FALSE(button->getWantsKeyboardFocus());
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    button->setBounds(0, 0, 20, 20);
    button->triggerClick();
    while (juce::dispatchNextMessageOnSystemQueue(true)) // the click's message, and any other
        ;
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->getState(), juce::Button::buttonNormal);
    const juce::Image painted = button->createComponentSnapshot(button->getLocalBounds());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(painted.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

// With the look as the toolkit's default, a component's own font finds the
// face a jfont of that name would, instead of the toolkit's empty face.
TEST_F(LookTest, ComponentsFontsResolveAsJfontsDo) {
    QorLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    juce::Typeface::clearTypefaceCache();
    const struct {
        const char *name;
        const char *family;
        const char *style;
    } cases[] = {
        {"Arial", "Liberation Sans", "Regular"},
        {"Courier New", "Liberation Mono", "Regular"},
        {"Lato Heavy Italic", "Lato", "Heavy Italic"},
    };
    for (const auto &c : cases) {
        auto face = juce::Font(c.name, 20.0f, juce::Font::plain).getTypefacePtr();
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->getName(), c.family) << c.name;
        EXPECT_EQ(face->getStyle(), c.style) << c.name;
    }
    // A style of the font's own wins over the name's.
    auto bold = juce::Font("Arial", 20.0f, juce::Font::bold).getTypefacePtr();
    EXPECT_EQ(bold->getName(), "Liberation Sans");
    EXPECT_EQ(bold->getStyle(), "Bold");
    // "Sans Serif" is the toolkit's default sans-serif face.
    auto sans = juce::Font("Sans Serif", 20.0f, juce::Font::plain).getTypefacePtr();
    auto placeholder =
        juce::Font(juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain)
            .getTypefacePtr();
    EXPECT_EQ(sans->getName(), placeholder->getName());
    // A jfont made while the toolkit asks this look for faces (the
    // resolver's first use of a name) does not wait on itself.
    const juce::Font made = resolved_font(gensym("Liberation Serif Bold"), 12, false, false);
    EXPECT_EQ(made.getTypefacePtr()->getName(), "Liberation Serif");
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    juce::Typeface::clearTypefaceCache();
}

// An italic font is drawn in its family's slanted face, whether the family
// calls it "Italic" or "Oblique"; the toolkit alone falls back to the
// family's first face, upright, when no style has the name it asks for.
TEST_F(LookTest, ItalicFontsTakeTheFamilysSlantedFace) {
    QorLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    juce::Typeface::clearTypefaceCache();
    const struct {
        const char *name;
        int flags;
        const char *family;
        const char *style;
    } cases[] = {
        {"Lato Regular", juce::Font::italic, "Lato", "Italic"},
        {"Arial", juce::Font::bold | juce::Font::italic, "Liberation Sans", "Bold Italic"},
        {"DejaVu Sans", juce::Font::italic, "DejaVu Sans", "Oblique"},
        {"DejaVu Sans", juce::Font::bold | juce::Font::italic, "DejaVu Sans", "Bold Oblique"},
        {"DejaVu Sans Mono", juce::Font::italic, "DejaVu Sans Mono", "Oblique"},
    };
    for (const auto &c : cases) {
        // A family installed without its slanted faces keeps upright ones.
        if (!juce::Font::findAllTypefaceStyles(c.family).contains(c.style))
            continue;
        auto face = juce::Font(c.name, 20.0f, c.flags).getTypefacePtr();
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->getName(), c.family) << c.name;
        EXPECT_EQ(face->getStyle(), c.style) << c.name << " " << c.flags;
    }
    // The toolkit's placeholder names its default family first.
    auto sans = juce::Font(juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain).getTypefacePtr();
    const juce::String slanted = italic_style(sans->getName(), false);
    auto italic = juce::Font("Sans Serif", 20.0f, juce::Font::italic).getTypefacePtr();
    EXPECT_EQ(italic->getName(), sans->getName());
    EXPECT_EQ(italic->getStyle(), slanted.isNotEmpty() ? slanted : sans->getStyle());
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    juce::Typeface::clearTypefaceCache();
}

} // namespace
} // namespace qor::test
