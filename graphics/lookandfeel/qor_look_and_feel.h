/*
** graphics/lookandfeel/qor_look_and_feel.h
** The application's look and feel: the toolkit's default for every
** component the application makes, and the base of the patcher canvas's
** and the pop-up menus' looks. Pop-up menus, push buttons, scroll bars,
** tab bars, table headers, toolbars, tooltips, slider text boxes and the
** caret, plus the helpers lists and section headers paint their rows with.
** Colours are the theme's named interface colours; the interface font is
** the system font the preferences name. Main thread only.
*/
#pragma once

#include "graphics/lookandfeel/rounded_path.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QorLookAndFeel : public juce::LookAndFeel_V1 {
public:
    // The fill of pop-up menus, a colour of this look's own.
    enum ColourIds { popupMenuFillColourId = 0x2740001 };

    QorLookAndFeel();
    ~QorLookAndFeel() override;

    // Scroll bars: 15 wide, no arrow buttons, no effect; thin rounded thumbs.
    void drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int width, int height,
                             int buttonDirection, bool isScrollbarVertical, bool isHighlighted,
                             bool isDown) override;
    void drawScrollbar(juce::Graphics &, juce::ScrollBar &, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                       bool isMouseOver, bool isMouseDown) override;
    juce::ImageEffectFilter *getScrollbarEffect() override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar &) override;
    // Milliseconds before scroll bars fade out after a scroll; 0 (the
    // default) when they stay. Fading bars get the thinner, themed thumb.
    // The toolkit has no such slot: looks whose scroll bars fade (the
    // patcher canvas's) answer here.
    virtual int getScrollbarFadeOutTime();

    // "Sans Serif" is the toolkit's default sans-serif face; every other
    // name goes through the font resolver first, so components' own fonts
    // find the installed face a jfont of that name would.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &) override;
    // Silent.
    void playAlertSound() override;

    void drawButtonBackground(juce::Graphics &, juce::Button &, const juce::Colour &backgroundColour,
                              bool isHighlighted, bool isDown) override;
    void drawButtonText(juce::Graphics &, juce::TextButton &, bool isHighlighted,
                        bool isDown) override;

    // A one-unit wide caret.
    juce::CaretComponent *createCaretComponent(juce::Component *keyFocusOwner) override;

    void drawPopupMenuBackground(juce::Graphics &, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics &, const juce::Rectangle<int> &area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String &text, const juce::String &shortcutKeyText,
                           const juce::Drawable *icon, const juce::Colour *textColour) override;
    // The system font at 14, bold.
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                   int standardMenuItemHeight, int &idealWidth,
                                   int &idealHeight) override;
    int getMenuWindowFlags() override;
    int getPopupMenuBorderSize() override;

    juce::Label *createSliderTextBox(juce::Slider &) override;

    // The system font at 13, plain. The toolkit lays tooltips out in a
    // fixed font of its own; this look's tooltip bounds and drawing use
    // this one instead, with the toolkit's geometry.
    virtual juce::Font getTooltipFont();
    juce::Rectangle<int> getTooltipBounds(const juce::String &tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics &, const juce::String &text, int width, int height) override;

    void drawResizableWindowBorder(juce::Graphics &, int width, int height,
                                   const juce::BorderSize<int> &border,
                                   juce::ResizableWindow &) override;

    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap(int tabDepth) override;
    int getTabButtonBestWidth(juce::TabBarButton &, int tabDepth) override;
    void drawTabButton(juce::TabBarButton &, juce::Graphics &, bool isMouseOver,
                       bool isMouseDown) override;
    void drawTabButtonText(juce::TabBarButton &, juce::Graphics &, bool isMouseOver,
                           bool isMouseDown) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int width,
                                      int height) override;
    void createTabButtonShape(juce::TabBarButton &, juce::Path &, bool isMouseOver,
                              bool isMouseDown) override;
    void fillTabButtonShape(juce::TabBarButton &, juce::Graphics &, const juce::Path &,
                            bool isMouseOver, bool isMouseDown) override;
    // A TabBarExtrasButton, which the patcher window's tab bar recognises
    // and points at its own menu of the hidden tabs.
    juce::Button *createTabBarExtrasButton() override;

    void drawTableHeaderBackground(juce::Graphics &, juce::TableHeaderComponent &) override;
    void drawTableHeaderColumn(juce::Graphics &, juce::TableHeaderComponent &,
                               const juce::String &columnName, int columnId, int width, int height,
                               bool isMouseOver, bool isMouseDown, int columnFlags) override;

    void paintToolbarBackground(juce::Graphics &, int width, int height, juce::Toolbar &) override;
    // Toolbars never show a visible overflow button.
    juce::Button *createToolbarMissingItemsButton(juce::Toolbar &) override;
    void paintToolbarButtonBackground(juce::Graphics &, int width, int height, bool isMouseOver,
                                      bool isMouseDown, juce::ToolbarItemComponent &) override;

    // The inactive tab colour between a top and a bottom line: toolbars,
    // the find bar and the patcher tab bar.
    static void paintBarBackground(juce::Graphics &, int width, int height);
    // A list row over the fill colour the caller has set (the caller picks
    // selection and stripe colours): up to two icons, the name in bold and
    // the description after it, plain, after " - " or " ". An invalid image
    // is no icon.
    static void paintRowItem(juce::Graphics &, int width, int height, bool selected,
                             bool highlighted, const juce::Font &font, const juce::Image &icon,
                             const juce::Image &secondIcon, const juce::String &name,
                             const juce::String &description, bool useDash);
    // A section header of a list: the header gradient, a disclosure
    // triangle when collapsible, the title, and, while open, a text at the
    // right that never covers the title.
    static void paintSectionHeader(juce::Graphics &, int width, int height, bool selected,
                                   const juce::String &title, bool collapsible, bool open,
                                   const juce::Font &font, const juce::String &rightText,
                                   bool bottomLine);
    static void fillHeaderBackground(juce::Graphics &, int width, int height, bool selected,
                                     bool bottomLine);
    // Pointing down when open, right when closed, in the left 20 units.
    static void drawDisclosureTriangle(juce::Graphics &, juce::Colour colour, int height, bool open);

protected:
    // A menu item's height, without a standard height, as a multiple of the
    // menu font's height.
    double item_height_factor_ = 1.5;
    // Left indent of menu item text and icons; 0 means the item's height.
    int left_margin_ = 0;
    // 2: square, outlined, shadowless menus; any other value: rounded.
    int menu_style_ = 1;
};
