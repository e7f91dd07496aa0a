// Pop-up menus as they are built and styled, before anything is shown:
// items with their colours, icons, ticks and shortcuts, submenus,
// separators and headers, owner-drawn items, the standard styles and the
// colours they take from the theme, widths, and the dark toolkit menu.
#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "support/post_capture.h"
#include "support/test_theme.h"
#include "graphics/context/jfont_record.h"

#include "qor/help.h"

#include "qor/class.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::test {
namespace {

// Channels are bytes from 0 to 255. The entries all differ, so a colour taken from the wrong entry
// shows up in the checks.
const ThemeColour k_theme[] = {
    {"menu_text", 10, 20, 30},
    {"menu_background", 200, 40, 50},
    {"menu_highlighted_text", 1, 2, 3},
    {"menu_highlighted_background", 90, 91, 92},
    {"menu_headertext", 70, 71, 72},
};

// The toolkit font jfont_create makes (sizes in points).
juce::Font jfont_of(const char *family, bool bold, double size) {
    t_jfont *f = jfont_create(family, JGRAPHICS_FONT_SLANT_NORMAL,
                              bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    // Copied out first, because the record that holds the font is destroyed on the next line.
    const juce::Font font = f->font;
    jfont_destroy(f);
    return font;
}

// Expected heights go through the same jfont_create call as any other font, so the tests need no
// conversion from points to toolkit height of their own.
float system_height(double size) { return jfont_of(systemfontsym()->name, true, size).getHeight(); }

class PopupMenuBuild : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme goes in before the menu is created, so that no menu in these tests is built or
        // styled without its colours.
        install_theme(k_theme);
        menu_ = jpopupmenu_create();
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override { jpopupmenu_destroy(menu_); }

    // Lists the top level only; the iterator does not enter submenus. The pointers refer to items
    // the menu owns, so they are good only until the menu is cleared, changed or destroyed, and
    // must be fetched again after that.
    std::vector<const juce::PopupMenu::Item *> items() const {
        std::vector<const juce::PopupMenu::Item *> out;
        for (juce::PopupMenu::MenuItemIterator it(*menu_); it.next();)
            out.push_back(&it.getItem());
        return out;
    }
    // Reads from the menu's own look, the object the style and colour calls change.
    juce::Colour colour(int id) const { return menu_->look.findColour(id); }

    t_jpopupmenu *menu_ = nullptr;
};

TEST_F(PopupMenuBuild, ItemsKeepTheirIdsTextsStatesColoursAndIcons) {
    const jrgba red{1, 0, 0, 1};
    t_jsurface *icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    juce::Image empty;
    jpopupmenu_additem(menu_, 1, "Plain", nullptr, 0, 0, nullptr);
    // Colour, both flags and icon are all set here, while the first item has none of them, so each
    // property is seen both ways. The text is UTF-8 and must come back as four characters, not
    // five.
    jpopupmenu_additem(menu_, 2, "Caf\xc3\xa9", const_cast<jrgba *>(&red), 1, 1, icon);
    jpopupmenu_additemwithshortcut(menu_, 3, "No icon", nullptr, 0, 0, &empty, nullptr, nullptr);
    auto drawable = std::make_unique<juce::DrawableImage>();
    // The call takes the address of a drawable pointer. The test's unique_ptr still owns the
    // drawable, so the item has to hold a copy; sharing it would leave two owners.
    juce::Drawable *source = drawable.get();
    jpopupmenu_additemwithshortcut(menu_, 4, "Drawn", nullptr, 0, 0, nullptr, &source, nullptr);
    jpopupmenu_addseparator(menu_);
    jpopupmenu_addheader(menu_, "Section");
    jpopupmenu_addseperator(menu_); // the other spelling
    const auto all = items();
    // Four items, two separators and one header, in the order they were added; the indexes below
    // depend on that order.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0]->itemID, 1);
    EXPECT_TRUE(all[0]->isEnabled);
    EXPECT_FALSE(all[0]->isTicked);
    EXPECT_EQ(all[0]->image, nullptr);
    EXPECT_EQ(all[1]->text, juce::String::fromUTF8("Caf\xc3\xa9"));
    EXPECT_FALSE(all[1]->isEnabled);
    EXPECT_TRUE(all[1]->isTicked);
    EXPECT_EQ(all[1]->colour, juce::Colour(255, 0, 0));
    EXPECT_NE(all[1]->image, nullptr);
    EXPECT_EQ(all[2]->image, nullptr) << "an empty image is no icon";
    ASSERT_NE(all[3]->image, nullptr);
    EXPECT_NE(all[3]->image.get(), source) << "a copy of the drawable";
    EXPECT_TRUE(all[4]->isSeparator);
    EXPECT_TRUE(all[5]->isSectionHeader);
    EXPECT_TRUE(all[6]->isSeparator);
    EXPECT_FALSE(all[0]->isSectionHeader);
    // The items go before the icon surface they were made from is destroyed.
    jpopupmenu_clear(menu_);
    EXPECT_EQ(menu_->getNumItems(), 0);
    jgraphics_surface_destroy(icon);
}

TEST_F(PopupMenuBuild, AShortcutIsItsLastCharacterWithTheCommandKey) {
    // The expected text is built with the toolkit's own KeyPress description, since the way the
    // command key is written differs between platforms. "Shift-Cmd-K" expects the same text as
    // "K": the modifiers spelled out in the string are not read.
    const struct {
        const char *shortcut;
        juce::String text;
    } cases[] = {
        {"K", "shortcut: " + juce::KeyPress('K', juce::ModifierKeys::commandModifier, 'K')
                                 .getTextDescription()},
        {"Shift-Cmd-K", "shortcut: " + juce::KeyPress('K', juce::ModifierKeys::commandModifier, 'K')
                                           .getTextDescription()},
        {"", ""}, // no character: no shortcut
        {nullptr, ""},
    };
    int id = 1;
    // One item is added for each case, in order, so item i answers to cases[i] below.
    for (const auto &c : cases)
        jpopupmenu_additemwithshortcut(menu_, id++, "x", nullptr, 0, 0, nullptr, nullptr, c.shortcut);
    const auto all = items();
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); i++)
        EXPECT_EQ(all[i]->shortcutKeyDescription, cases[i].text) << i;
}

TEST_F(PopupMenuBuild, SubmenusAreCopiesTheCallerFrees) {
    t_jpopupmenu *sub = jpopupmenu_create();
    jpopupmenu_additem(sub, 7, "Inner", nullptr, 0, 0, nullptr);
    jpopupmenu_addsubmenu(menu_, "Outer", sub, 0);
    jpopupmenu_addsubmenu(menu_, "Off", sub, 1);
    // Destroyed before anything is read, so the checks below see only what the menu copied. The
    // same submenu was added twice, which gives two separate items.
    jpopupmenu_destroy(sub);
    const auto top = items();
    ASSERT_EQ(top.size(), 2u);
    ASSERT_NE(top[0]->subMenu, nullptr);
    EXPECT_TRUE(top[0]->isEnabled);
    // The last argument of jpopupmenu_addsubmenu disables the item: 0 leaves "Outer" enabled, 1
    // turns "Off" off.
    EXPECT_FALSE(top[1]->isEnabled);
    juce::PopupMenu::MenuItemIterator inner(*top[0]->subMenu);
    ASSERT_TRUE(inner.next());
    EXPECT_EQ(inner.getItem().itemID, 7);
}

TEST_F(PopupMenuBuild, StandardStylesSetFontFactorPaddingAndThemeColours) {
    JPopupMenuLookAndFeel &look = menu_->look;
    // Before any style is set, the item font has the height of the general look's menu font.
    EXPECT_EQ(look.getItemFont().getHeight(), QorLookAndFeel().getPopupMenuFont().getHeight());
    // A size of 0 asks for the style's own default, 10.5 points in style 1.
    jpopupmenu_setstandardstyle(menu_, 1, 0, 0);
    EXPECT_TRUE(look.getItemFont().isBold());
    EXPECT_FLOAT_EQ(look.getItemFont().getHeight(), system_height(10.5));
    EXPECT_EQ(look.getItemHeightFactor(), 1.5);
    EXPECT_EQ(look.getItemPadding(), 0);
    EXPECT_EQ(look.getMenuStyle(), 1);
    // Through jpopupmenu_setcolors: channels rounded, within one of the bytes.
    EXPECT_TRUE(near(colour(juce::PopupMenu::textColourId), juce::Colour(10, 20, 30), 1));
    EXPECT_TRUE(near(colour(QorLookAndFeel::popupMenuFillColourId), juce::Colour(200, 40, 50), 1));
    EXPECT_TRUE(near(colour(juce::PopupMenu::highlightedTextColourId), juce::Colour(1, 2, 3), 1));
    EXPECT_TRUE(near(colour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colour(90, 91, 92), 1));

    // Style 2 changes font, factor and padding but sets no colours, so the text colour from style
    // 1 must still be there.
    jpopupmenu_setstandardstyle(menu_, 2, 8, 12);
    EXPECT_FALSE(look.getItemFont().isBold());
    EXPECT_FLOAT_EQ(look.getItemFont().getHeight(), jfont_of("Lato Medium", false, 12).getHeight());
    EXPECT_EQ(look.getItemHeightFactor(), 1.4);
    EXPECT_EQ(look.getItemPadding(), 8);
    EXPECT_EQ(look.getMenuStyle(), 2);
    EXPECT_TRUE(near(colour(juce::PopupMenu::textColourId), juce::Colour(10, 20, 30), 1)) << "kept";
    // The two zeros act differently: the size falls back to the style's default of 9.5, while the
    // padding keeps the 8 set before, as the padding check at the end of this test expects.
    jpopupmenu_setstandardstyle(menu_, 2, 0, 0);
    const float style2_default = jfont_of("Lato Medium", false, 9.5).getHeight();
    EXPECT_FLOAT_EQ(look.getItemFont().getHeight(), style2_default);

    // The capture has to exist before the call whose message it is to catch.
    PostCapture posted;
    // Padding 5 and size 30 differ from the present values, so a style that was refused only after
    // being partly applied would show in the checks below.
    jpopupmenu_setstandardstyle(menu_, 3, 5, 30);
    EXPECT_TRUE(posted.contains("no menu style 3 defined"));
    EXPECT_EQ(look.getMenuStyle(), 2) << "nothing changed";
    EXPECT_EQ(look.getItemPadding(), 8);
    EXPECT_FLOAT_EQ(look.getItemFont().getHeight(), style2_default);
}

TEST_F(PopupMenuBuild, ColoursWithAlphaZeroAreLeftAlone) {
    // Taken as values before the calls, since the look itself is about to be changed.
    const juce::Colour before[] = {colour(juce::PopupMenu::textColourId),
                                   colour(QorLookAndFeel::popupMenuFillColourId),
                                   colour(juce::PopupMenu::highlightedTextColourId),
                                   colour(juce::PopupMenu::highlightedBackgroundColourId)};
    // The transparent colour has full red, green and blue, so if alpha were ignored it would turn
    // everything white and the checks would notice.
    const jrgba none{1, 1, 1, 0}, green{0, 1, 0, 1};
    jpopupmenu_setcolors(menu_, none, none, none, none);
    EXPECT_EQ(colour(juce::PopupMenu::textColourId), before[0]);
    EXPECT_EQ(colour(QorLookAndFeel::popupMenuFillColourId), before[1]);
    // Only the second argument, the background, is opaque; the other three must keep their old
    // colours even though the call does change something.
    jpopupmenu_setcolors(menu_, none, green, none, none);
    EXPECT_EQ(colour(QorLookAndFeel::popupMenuFillColourId), juce::Colour(0, 255, 0));
    EXPECT_EQ(colour(juce::PopupMenu::textColourId), before[0]);
    EXPECT_EQ(colour(juce::PopupMenu::highlightedTextColourId), before[2]);
    EXPECT_EQ(colour(juce::PopupMenu::highlightedBackgroundColourId), before[3]);
    jrgba header{0, 0, 1, 1};
    jpopupmenu_setheadercolor(menu_, &header);
    EXPECT_EQ(colour(juce::PopupMenu::headerTextColourId), juce::Colour(0, 0, 255));
}

TEST_F(PopupMenuBuild, FontAndMinimumWidth) {
    t_jfont *font = jfont_create("Sans Serif", JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 20);
    jpopupmenu_setfont(menu_, font);
    EXPECT_FLOAT_EQ(menu_->look.getPopupMenuFont().getHeight(), font->font.getHeight());
    jfont_destroy(font); // the menu keeps a copy
    // Read again after the font is destroyed, so a look that only pointed at the caller's font
    // would be caught here.
    EXPECT_GT(menu_->look.getPopupMenuFont().getHeight(), 0);
    int narrow_w = 0, wide_w = 0, h = 0;
    menu_->look.getIdealPopupMenuItemSize("a", false, 0, narrow_w, h);
    const juce::String wide = juce::String::repeatedString("W", 40);
    menu_->look.getIdealPopupMenuItemSize(wide, false, 0, wide_w, h);
    // These two make sure that 300 lies between the natural widths; otherwise the checks below
    // would prove nothing about which width wins.
    ASSERT_LT(narrow_w, 300);
    ASSERT_GT(wide_w, 300);
    // The fixed width acts as a minimum: "a" grows to 300, while the forty W's keep their larger
    // natural width.
    jpopupmenu_setfixedwidth(menu_, 300);
    int w = 0;
    menu_->look.getIdealPopupMenuItemSize("a", false, 0, w, h);
    EXPECT_EQ(w, 300);
    menu_->look.getIdealPopupMenuItemSize(wide, false, 0, w, h);
    EXPECT_EQ(w, wide_w) << "wider items stay";
    EXPECT_GT(jpopupmenu_standardstyle_fontheight(0), 0);
    EXPECT_GT(jpopupmenu_standardstyle_fontheight(40), jpopupmenu_standardstyle_fontheight(0));
}

// An owner that hands out a component of a known ideal size, or none.
struct Owner {
    // Has to stay first: the memory comes from object_alloc and is used both as an Owner and as a
    // plain object.
    object ob;
    juce::PopupMenu::CustomComponent *component;
    char trigger;
};

struct Sized : juce::PopupMenu::CustomComponent {
    void getIdealSize(int &w, int &h) override {
        // Uneven numbers, unlikely to match a size worked out from text, so seeing them in the
        // item shows that they came from this component.
        w = 123;
        h = 45;
    }
};

// Answers through its two out parameters: the component, which may be null to decline the item,
// and whether a click triggers the item by itself.
void owner_create(Owner *x, t_jpopupmenu *, juce::Component **out, char *trigger) {
    *out = x->component;
    *trigger = x->trigger;
}

qorclass *owner_class() {
    // The static is filled once, on the first call; later calls return the same class, so it is
    // registered a single time per run.
    static qorclass *c = [] {
        qorclass *k = class_new("popupmenu_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        // The cast hides the parameter types from the compiler, so owner_create must be kept in
        // step by hand with the arguments sent under this name.
        class_addmethod(k, reinterpret_cast<method>(owner_create), "createitemcomponent", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(PopupMenuBuild, OwnerDrawnItemsTakeTheComponentsIdealSizeOrNothing) {
    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    Sized sized;
    owner->component = nullptr;
    jpopupmenu_addownerdrawitem(menu_, 5, &owner->ob);
    EXPECT_EQ(menu_->getNumItems(), 0) << "no component, no item";
    owner->component = &sized;
    // A trigger of 1 must come back as isTriggeredAutomatically() being true on the item.
    owner->trigger = 1;
    jpopupmenu_addownerdrawitem(menu_, 5, &owner->ob);
    const auto all = items();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->itemID, 5);
    ASSERT_NE(all[0]->customComponent, nullptr);
    int w = 0, h = 0;
    all[0]->customComponent->getIdealSize(w, h);
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);
    EXPECT_TRUE(all[0]->customComponent->isTriggeredAutomatically());
    // The component lives on this function's stack, so the item is dropped while it still exists,
    // and before its owner is freed.
    jpopupmenu_clear(menu_);
    object_free(owner);
}

TEST_F(PopupMenuBuild, TheToolkitMenuIsTheHandleAndACopyHasItsItems) {
    jpopupmenu_additem(menu_, 1, "One", nullptr, 0, 0, nullptr);
    // The handle is itself a juce::PopupMenu by inheritance, so the call returns the same address
    // and not a separate menu.
    EXPECT_EQ(jpopupmenu_getjucemenu(menu_), static_cast<juce::PopupMenu *>(menu_));
    const juce::PopupMenu copy = jpopupmenu_copyjucemenu(menu_);
    EXPECT_EQ(copy.getNumItems(), 1);
}

TEST(DarkStylePopupMenu, ThemeColoursAtBirthAndAssignmentCopiesItems) {
    install_theme(k_theme);
    const jrgba header{0, 0, 1, 1};
    // Two menus from one declaration: the first is given a size and a header colour, the second
    // uses the defaults, 10.5 points and the theme's header colour (70, 71, 72).
    DarkStylePopupMenu dark(12, &header), plain_header;
    JPopupMenuLookAndFeel &look = dark.getLook();
    // The colours match exactly here, with no tolerance of one as in the style test above.
    EXPECT_EQ(look.findColour(QorLookAndFeel::popupMenuFillColourId), juce::Colour(200, 40, 50));
    EXPECT_EQ(look.findColour(juce::PopupMenu::textColourId), juce::Colour(10, 20, 30));
    EXPECT_EQ(look.findColour(juce::PopupMenu::headerTextColourId), juce::Colour(0, 0, 255));
    EXPECT_EQ(plain_header.getLook().findColour(juce::PopupMenu::headerTextColourId),
              juce::Colour(70, 71, 72));
    EXPECT_FLOAT_EQ(look.getItemFont().getHeight(), system_height(12));
    EXPECT_FLOAT_EQ(plain_header.getLook().getItemFont().getHeight(), system_height(10.5));
    EXPECT_EQ(look.getMenuStyle(), 1);
    EXPECT_EQ(look.getItemHeightFactor(), 1.5);

    juce::PopupMenu other;
    other.addItem(1, "a");
    other.addItem(2, "b");
    // Assigning a plain toolkit menu brings in its two items.
    dark = other;
    EXPECT_EQ(dark.getNumItems(), 2);
    // Through this alias the source and the target are one object, so an assignment that cleared
    // its target before copying would lose both items.
    DarkStylePopupMenu &same = dark;
    dark = same; // nothing happens
    EXPECT_EQ(dark.getNumItems(), 2);
}

} // namespace
} // namespace qor::test
