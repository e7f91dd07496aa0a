/*
** graphics/popupmenu/jpopupmenu.cpp
** Pop-up menus: making and freeing them, their items (coloured, with
** icons, ticks, shortcuts, submenus, separators, headers and owner-drawn
** components) and their look (standard styles, colours, font, width).
*/
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "graphics/color/color_convert.h"
#include "graphics/context/jfont_record.h"
#include "graphics/surface/image_surface.h"

#include "qor/colors.h"
#include "qor/help.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <memory>
#include <new>

namespace {

// The second style's face: one medium sans-serif family, whatever the
// system font is.
constexpr const char *k_style2_family = "Lato Medium";

// A size of 0 means 9.5 points. The font is copied out of the handle before the handle is
// destroyed, so the result does not depend on it; if no handle is made, the toolkit's default font
// is returned.
juce::Font style2_font(double size) {
    t_jfont *f = jfont_create(k_style2_family, JGRAPHICS_FONT_SLANT_NORMAL,
                              JGRAPHICS_FONT_WEIGHT_NORMAL, size == 0 ? 9.5 : size);
    juce::Font font = f ? f->font : juce::Font();
    jfont_destroy(f);
    return font;
}

// The alpha of 0 passed here matters: jpopupmenu_setcolors skips a colour with alpha 0, so a name
// that comes back as this value leaves the look's present colour alone.
jrgba theme_rgba(const char *name) { return qor::theme_jrgba(name, {0, 0, 0, 0}); }

// The toolkit's description of the shortcut's last character with the
// command key; empty when there is no character.
juce::String shortcut_text(const char *shortcut) {
    const juce::String text = juce::String::fromUTF8(shortcut);
    if (text.isEmpty())
        return {};
    // Only the last character counts: "Ctrl+K" and "K" both describe the command key with K.
    const juce::juce_wchar c = text.getLastCharacter();
    const juce::KeyPress key(int(c), juce::ModifierKeys::commandModifier, c);
    return "shortcut: " + key.getTextDescription();
}

} // namespace

juce::PopupMenu *jpopupmenu_getjucemenu(t_jpopupmenu *menu) { return menu; }

// A null handle gives an empty menu, so the result can be used without a check.
juce::PopupMenu jpopupmenu_copyjucemenu(t_jpopupmenu *menu) {
    return menu ? juce::PopupMenu(*menu) : juce::PopupMenu();
}

extern "C" {

// Returns null when the handle cannot be allocated. The caller owns the handle and frees it with
// jpopupmenu_destroy.
t_jpopupmenu *jpopupmenu_create(void) { return new (std::nothrow) t_jpopupmenu; }

void jpopupmenu_destroy(t_jpopupmenu *menu) { delete menu; }

// Removes the items only; colours, font, width and style live in the look and stay for the next
// filling.
void jpopupmenu_clear(t_jpopupmenu *menu) {
    if (menu)
        menu->clear();
}

// Alpha 0 means "keep what the look has", so a caller can change one colour by passing the other
// three with alpha 0. A fully transparent colour therefore cannot be set through here.
void jpopupmenu_setcolors(t_jpopupmenu *menu, jrgba text, jrgba bg, jrgba highlightedtext,
                          jrgba highlightedbg) {
    if (!menu)
        return;
    // The table refers to the by-value parameters, which live until the function returns.
    const struct {
        const jrgba &colour;
        int id;
    } colours[] = {
        {text, juce::PopupMenu::textColourId},
        {bg, QorLookAndFeel::popupMenuFillColourId},
        {highlightedtext, juce::PopupMenu::highlightedTextColourId},
        {highlightedbg, juce::PopupMenu::highlightedBackgroundColourId},
    };
    for (const auto &c : colours)
        if (c.colour.alpha != 0)
            menu->look.setColour(c.id, juce_color_from_jrgba(&c.colour));
}

// Unlike jpopupmenu_setcolors, this applies a colour with alpha 0 too; null is what leaves the
// header colour alone.
void jpopupmenu_setheadercolor(t_jpopupmenu *menu, jrgba *color) {
    if (menu && color)
        menu->look.setColour(juce::PopupMenu::headerTextColourId, juce_color_from_jrgba(color));
}

// The look keeps its own copy of the font, so the caller may free its handle afterwards.
void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font) {
    if (menu && font)
        menu->look.setItemFont(font->font);
}

// The width is a lower limit, not an exact size: with 120, an item measuring 90 becomes 120 wide
// and one measuring 200 stays 200. Passing 0 lifts the limit.
void jpopupmenu_setfixedwidth(t_jpopupmenu *menu, int width) {
    if (menu)
        menu->look.setMinimumItemWidth(width);
}

// Measures the same face, weight and default size that qor::popupmenu_system_font gives style 1,
// so the two must be changed together. The height is cut to a whole number, 14.7 giving 14.
int jpopupmenu_standardstyle_fontheight(double fontsize) {
    t_jfont *f = jfont_create(systemfontsym()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                              JGRAPHICS_FONT_WEIGHT_BOLD, fontsize == 0 ? 10.5 : fontsize);
    double width = 0, height = 0;
    jfont_get_em_dimensions(f, &width, &height);
    jfont_destroy(f);
    return int(height);
}

// Style 1 sets the font and the theme's four colours; style 2 sets the font only, so colours given
// earlier stay. The style number itself is stored last, once it is known to be 1 or 2.
void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, qlong style, qlong padding, double fontsize) {
    if (!menu)
        return;
    if (style == 1) {
        menu->look.setItemFont(qor::popupmenu_system_font(fontsize));
        jpopupmenu_setcolors(menu, theme_rgba("menu_text"), theme_rgba("menu_background"),
                             theme_rgba("menu_highlighted_text"),
                             theme_rgba("menu_highlighted_background"));
    } else if (style == 2) {
        menu->look.setItemFont(style2_font(fontsize));
    } else {
        warn("no menu style %d defined", int(style));
        // Leaving here keeps the look wholly unchanged, padding included.
        return;
    }
    // The taller item factor comes only together with a padding; 0 keeps both values as they were.
    if (padding != 0) {
        menu->look.setItemHeightFactor(1.4);
        menu->look.setItemPadding(int(padding));
    }
    menu->look.setMenuStyle(int(style));
}

// Give items a nonzero id, since qor::popupmenu_show answers 0 when nothing was chosen.
void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, int itemid, const char *utf8text,
                                    jrgba *color, int checked, int disabled, void *iconimage,
                                    void *icondrawable, const char *shortcut) {
    if (!menu)
        return;
    juce::PopupMenu::Item item(juce::String::fromUTF8(utf8text ? utf8text : ""));
    item.itemID = itemid;
    if (color)
        item.colour = juce_color_from_jrgba(color);
    // The image wins over the drawable. An image pointer that holds an invalid image still rules
    // the drawable out, and the item then has no icon.
    if (iconimage) {
        const auto &image = *static_cast<const juce::Image *>(iconimage);
        if (image.isValid()) {
            auto drawable = std::make_unique<juce::DrawableImage>();
            // A juce::Image shares its pixels by reference count, so the item's icon outlives the
            // caller's image object.
            drawable->setImage(image);
            item.image = std::move(drawable);
        }
    } else if (icondrawable) {
        // The argument is the address of a drawable pointer, not the drawable. The item gets a
        // copy and the caller keeps its own.
        if (auto *drawable = *static_cast<juce::Drawable **>(icondrawable))
            item.image = drawable->createCopy();
    }
    item.isEnabled = disabled == 0;
    item.isTicked = checked != 0;
    if (shortcut)
        item.shortcutKeyDescription = shortcut_text(shortcut);
    menu->addItem(std::move(item));
}

void jpopupmenu_additem(t_jpopupmenu *menu, int itemid, const char *utf8text, jrgba *color,
                        int checked, int disabled, t_jsurface *icon) {
    // This local image need only last for the call below, because the item takes its own reference
    // to the pixels.
    const juce::Image image = icon ? jgraphics_image_from_surface(icon) : juce::Image();
    jpopupmenu_additemwithshortcut(menu, itemid, utf8text, color, checked, disabled,
                                   icon ? const_cast<juce::Image *>(&image) : nullptr, nullptr,
                                   nullptr);
}

// The submenu is copied as it stands, so fill it first: items added to it after this call do not
// appear in the parent.
void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *utf8name, t_jpopupmenu *submenu,
                           int disabled) {
    if (!menu || !submenu)
        return;
    // Only the items: the caller frees its submenu and that menu's look
    // with it, and a submenu shows in its parent's look.
    juce::PopupMenu items(*submenu);
    items.setLookAndFeel(nullptr);
    menu->addSubMenu(juce::String::fromUTF8(utf8name ? utf8name : ""), items, disabled == 0);
}

void jpopupmenu_addseparator(t_jpopupmenu *menu) {
    if (menu)
        menu->addSeparator();
}

void jpopupmenu_addseperator(t_jpopupmenu *menu) { jpopupmenu_addseparator(menu); }

void jpopupmenu_addheader(t_jpopupmenu *menu, const char *utf8text) {
    if (menu)
        menu->addSectionHeader(juce::String::fromUTF8(utf8text ? utf8text : ""));
}

// The owner makes the component in answer to "createitemcomponent", filling in both addresses; if
// the component stays null, no item is added. The menu refers to the component without owning it,
// so it must stay alive until the menu has closed.
void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, int itemid, object *owner) {
    if (!menu || !owner)
        return;
    juce::Component *component = nullptr;
    char trigger = 0;
    object_method(owner, gensym("createitemcomponent"), menu, &component, &trigger);
    if (!component)
        return;
    // The present size serves a plain component; a CustomComponent replaces it with the ideal size
    // it reports.
    int width = component->getWidth(), height = component->getHeight();
    if (auto *custom = dynamic_cast<juce::PopupMenu::CustomComponent *>(component))
        custom->getIdealSize(width, height);
    menu->addCustomItem(itemid, *component, width, height, trigger != 0);
}

} // extern "C"
