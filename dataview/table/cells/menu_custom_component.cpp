/*
** dataview/table/menu_custom_component.cpp
** The menu cell: painting the current choice, building its menu of
** choices, fonts or styles, and writing what was chosen.
*/
#include "dataview/table/cells/menu_custom_component.h"

#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/data_view_component.h"
#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "styles/fontpanel/fontpanel.h"
#include "styles/library/style_library.h"
#include "windows/menubar/popup_menus.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jpopupmenu.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstring>

using namespace qor::cellflags;

namespace {

constexpr int kMenuRoom = 512;
constexpr int kTextX = 14;
constexpr int kArrowX = 6;
// Item ids of a font menu. Recent fonts start at 2, or at 3 when Clear takes 2, and have to stay
// below 1000; favourites start at 1000 and have to stay below 2000. JUCE answers 0 for a dismissed
// menu, so no item may use that id.
constexpr int kShowFonts = 1;
constexpr int kClear = 2;
constexpr int kFavoriteBase = 1000;
constexpr int kAddFavorite = 2000;

// atom_gettext hands its text back through the pointer, and the block is freed here once the
// juce::String has copied it. A null pointer gives an empty string.
juce::String text_of(const atom *a) {
    char *text = nullptr;
    qlong size = 0;
    atom_gettext(1, a, &size, &text, GETTEXT_NO_QUOTES);
    juce::String out = text ? juce::String::fromUTF8(text) : juce::String();
    if (text)
        sysmem_freeptr(text);
    return out;
}

// The dictionary's keys sorted, as one array the cell keeps.
std::vector<symbol *> sorted_keys(dictionary *d) {
    std::vector<symbol *> names;
    if (!d)
        return names;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys) == QERR_NONE && keys && count > 0) {
        // The sort works inside the key array. The symbol pointers are copied out before
        // dictionary_freekeys releases that array, so the cell can keep them after the menu is
        // built.
        symbolarray_sort(count, keys);
        names.assign(keys, keys + count);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    return names;
}

juce::String translated(const char *text) { return juce::String::fromUTF8(str_tr(text)); }

} // namespace

MenuCustomComponent::MenuCustomComponent(DataViewComponent &owner, qlong flags, symbol *name)
    : DataTableComponent(owner, flags, name) {}

void MenuCustomComponent::setState() {
    // Goes on only for a cell whose value is an index and which paints itself. With menu_plain the
    // table does the painting, and the other kinds read their value afresh in shownText and
    // fillMenu.
    if ((flags_ & (menu_index | menu_plain)) != menu_index)
        return;
    DataViewComponent *o = liveOwner();
    current_ = o ? o->getSectionCellIntegerValue(section_, row_, column_) : 0;
}

int MenuCustomComponent::returnKeyPressed() {
    popupMenu();
    return 1;
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent &) {
    DataViewComponent *o = liveOwner();
    // popupMenu sets cellMenuOpen on the table while a menu is tracked, so a click that arrives
    // meanwhile does not open a second one.
    if (o && o->cellMenuOpen)
        return;
    popupMenu();
}

juce::String MenuCustomComponent::shownText() {
    DataViewComponent *o = liveOwner();
    if (!o)
        return {};
    atom items[kMenuRoom];
    long count = kMenuRoom;
    if (flags_ & menu_index) {
        char *enabled = nullptr;
        int selected = -1;
        o->getSectionCellMenu(section_, row_, column_, &count, items, &enabled, &selected);
        if (enabled)
            sysmem_freeptr(enabled);
        // current_ dates from the last setState, while the choices are read now. If the client has
        // shortened its list, the index can lie past the end, and the cell then shows no text.
        if (current_ >= 0 && current_ < count)
            return text_of(items + current_);
        return {};
    }
    if (o->getSectionCellValues(section_, row_, column_, &count, items) == 0 && count > 0)
        return text_of(items);
    return {};
}

void MenuCustomComponent::paint(juce::Graphics &g) {
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    if (flags_ & menu_plain) {
        const bool selected = o->getTable() && o->getTable()->isRowSelectedInSection(section_, row_);
        o->paintSectionCell(g, section_, row_, column_, getWidth(), getHeight(), selected);
        DataTableComponent::paint(g);
        return;
    }
    const juce::String text = shownText();
    if (text.isNotEmpty()) {
        // The client's own alpha is dropped, so that half strength is left to mark a disabled
        // cell.
        juce::Colour colour = o->getSectionCellTextColour(section_, row_, column_).withAlpha(1.0f);
        if (!isEnabled())
            colour = colour.withMultipliedAlpha(0.5f);
        const double indent = o->getSectionCellIndent(section_, row_, column_);
        // Text and arrow both move with the indent: at an indent of 10 the arrow is drawn at 16,
        // the text at 24, and the text gets the cell's width less 24.
        o->drawTextInCell(g, colour, text.toRawUTF8(), indent + kTextX, getWidth() - (indent + kTextX),
                          getHeight(), o->getSectionCellTextStyle(section_, row_, column_), false);
        drawArrows(g, int(indent + kArrowX), false);
    } else {
        drawArrows(g, kArrowX, false);
    }
    DataTableComponent::paint(g);
}

int MenuCustomComponent::populateFontMenu(juce::PopupMenu &menu, symbol *font, int &extra) {
    int selected = -1;
    const bool clear = (flags_ & menu_clear) != 0;
    menu.addItem(kShowFonts, translated("Show Fonts"), !(flags_ & menu_no_show_fonts));
    if (clear)
        menu.addItem(kClear, translated("Clear"));
    // Both font lists are kept in members because an item's id holds only a position in them.
    // choose looks the font up in the same lists, so they must not change between showing the menu
    // and handling the answer.
    recentFonts_ = sorted_keys(fontpanel_getrecent((flags_ & menu_fixed_width) ? 1 : 0));
    if (!recentFonts_.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(translated("Recently Used") + ":");
        for (size_t i = 0; i < recentFonts_.size(); i++) {
            const bool ticked = recentFonts_[i] == font;
            menu.addItem(int(i) + (clear ? 3 : 2), juce::String::fromUTF8(recentFonts_[i]->name), true, ticked);
            if (ticked) {
                // This counts rows, not ids. With Clear, the rows above the first recent font are
                // Show Fonts, Clear, the separator and the heading, so i = 0 gives 4 although its
                // id is 3. Without Clear the row is 3 and the id 2.
                selected = int(i) + (clear ? 4 : 3);
                extra = 1;
            }
        }
    }
    favoriteFonts_ = sorted_keys(fontpanel_getfavorites());
    if (!favoriteFonts_.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(translated("Favorites") + ":");
        for (size_t i = 0; i < favoriteFonts_.size(); i++)
            menu.addItem(kFavoriteBase + int(i), juce::String::fromUTF8(favoriteFonts_[i]->name));
    }
    const bool favourite =
        font && std::find(favoriteFonts_.begin(), favoriteFonts_.end(), font) != favoriteFonts_.end();
    // Without a font, or with one that is already a favourite, there is nothing to add and the
    // menu ends here.
    if (!font || favourite)
        return selected;
    if (!favoriteFonts_.empty())
        menu.addSeparator();
    if (font != gensym("")) {
        char text[512];
        sprintf_tr(text, "Add %s to Favorites", font->name);
        menu.addItem(kAddFavorite, juce::String::fromUTF8(text));
    }
    return selected;
}

bool MenuCustomComponent::fillMenu(juce::PopupMenu &menu, int &selected, int &extra) {
    DataViewComponent *o = liveOwner();
    selected = -1;
    extra = 0;
    // styleMenu_ and font_ tell choose what the shown menu was about, so they are cleared before
    // any early return; a value from an earlier menu must not be acted on.
    styleMenu_ = false;
    font_ = nullptr;
    if (!o || !isEnabled())
        return false;
    atom values[kMenuRoom];
    long count = kMenuRoom;
    if (flags_ & menu_font) {
        if (o->getSectionCellValues(section_, row_, column_, &count, values) == 0 && count > 0)
            font_ = atom_getsym(values);
        selected = populateFontMenu(menu, font_, extra);
        return true;
    }
    if (flags_ & menu_style) {
        symbol *style = gensym("");
        if (o->getSectionCellValues(section_, row_, column_, &count, values) == 0 && count > 0)
            style = atom_getsym(values);
        qlong row = -1, sections = 0;
        t_jpopupmenu *styles = style_getmenu(o->patcherView(), style, 0, &row, &sections);
        if (!styles)
            return false;
        // The style menu replaces the caller's menu as a whole. It is a copy, so the jpopupmenu it
        // came from can be destroyed at once.
        menu = jpopupmenu_copyjucemenu(styles);
        jpopupmenu_destroy(styles);
        selected = int(row);
        extra = int(sections);
        styleMenu_ = true;
        return true;
    }
    char *enabled = nullptr;
    int current = -1;
    o->getSectionCellMenu(section_, row_, column_, &count, values, &enabled, &current);
    // With no choice or a single one there is nothing to pick, so no menu opens. The enabled array
    // belongs to the caller and is freed on this path too.
    if (count < 2) {
        if (enabled)
            sysmem_freeptr(enabled);
        return false;
    }
    // A "-" entry becomes a separator but still uses up its index. For the choices a, -, b the
    // last item gets id 3, and choose finds b again at 3 - 1 = 2. A null enabled array means that
    // every item can be chosen.
    for (long i = 0; i < count; i++) {
        const char *text = atom_string(values + i);
        if (text && std::strcmp(text, "-") == 0)
            menu.addSeparator();
        else
            menu.addItem(int(i) + 1, juce::String::fromUTF8(text ? text : ""), !enabled || enabled[i],
                         i == current);
    }
    if (enabled)
        sysmem_freeptr(enabled);
    selected = current;
    return true;
}

void MenuCustomComponent::popupMenu() {
    const jrgba header = jrgba_from_juce_color(qor::theme_colour("inspector_menuheader"));
    DarkStylePopupMenu menu(0, &header);
    juce::PopupMenu items;
    int selected = -1, extra = 0;
    juce::Component::SafePointer<juce::Component> self(this);
    DataViewComponent *o = liveOwner();
    if (!o || !fillMenu(items, selected, extra))
        return;
    // fillMenu may replace the menu it is given, as the style case does, so it fills a plain
    // PopupMenu that is then assigned to the dark styled one.
    menu = items;
    juce::Component::SafePointer<juce::Component> table(o);
    juce::Rectangle<int> at = getScreenBounds();
    // With no ticked row the target is a single pixel at the cell's lower left corner, so the menu
    // hangs below the cell. Otherwise calculateScreenRect works out the target from the ticked row
    // and the extra rows.
    if (selected == -1)
        at = juce::Rectangle<int>(at.getX(), at.getBottom(), 1, 1);
    else
        calculateScreenRect(at, selected, 0, jpopupmenu_standardstyle_fontheight(0), extra);
    o->cellMenuOpen = true;
    // Tracking returns only after the menu closes, and the table or this cell may be deleted in
    // the meantime. The table is checked before its flag is cleared, and the cell before any
    // member is used.
    const int chosen = qor::popupmenu_track(menu, juce::PopupMenu::Options().withTargetScreenArea(at));
    if (table == nullptr)
        return;
    o->cellMenuOpen = false;
    if (self == nullptr || chosen == 0)
        return;
    choose(chosen);
}

void MenuCustomComponent::choose(int r) {
    juce::Component::SafePointer<juce::Component> self(this);
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    // The client can run its own code on begin change and on the later calls, and that may delete
    // this cell. So self and the owner are checked again after such calls, before members are
    // touched.
    o->notifyBeginChange(section_, row_, column_);
    if (self == nullptr || !(o = liveOwner()))
        return;
    atom value;
    bool write = false;
    if (flags_ & menu_index) {
        // Ids are one above the index: id 3 writes the value 2. The index goes straight to the
        // table, so write stays false.
        o->setSectionCellIntegerValue(section_, row_, column_, r - 1);
    } else if (flags_ & menu_font) {
        const bool clear = (flags_ & menu_clear) != 0;
        if (r == kShowFonts) {
            // Opening the font panel writes nothing here, yet end change is still sent below to
            // close the pair.
            jdataview_updatefontpanelforclient(o->dataView(), 1);
        } else if (r == kClear && clear) {
            atom_setsym(&value, gensym(""));
            write = true;
        } else if (r == kAddFavorite) {
            if (font_)
                fontpanel_addfavorite(font_);
        } else if (r < kFavoriteBase) {
            // Undoes the numbering of populateFontMenu. Without Clear, id 2 is the first recent
            // font; that is why the Clear test above asks for the flag as well as the id.
            const int i = r - (clear ? 3 : 2);
            if (i >= 0 && size_t(i) < recentFonts_.size()) {
                atom_setsym(&value, recentFonts_[size_t(i)]);
                write = true;
            }
        } else if (size_t(r - kFavoriteBase) < favoriteFonts_.size()) {
            atom_setsym(&value, favoriteFonts_[size_t(r - kFavoriteBase)]);
            write = true;
        }
    } else if (!(flags_ & menu_style)) {
        atom items[kMenuRoom];
        long count = kMenuRoom;
        char *enabled = nullptr;
        int current = -1;
        // The choices are read again, since the menu kept only their texts. The range check covers
        // a list that has become shorter while the menu was open.
        o->getSectionCellMenu(section_, row_, column_, &count, items, &enabled, &current);
        if (enabled)
            sysmem_freeptr(enabled);
        if (r - 1 >= 0 && r - 1 < count) {
            value = items[r - 1];
            write = true;
        }
    } else if (styleMenu_) {
        symbol *name = nullptr;
        style_handlemenu(o->patcherView(), r, &name);
        // A style menu item that yields no name leaves the cell's value alone.
        if (name) {
            atom_setsym(&value, name);
            write = true;
        }
    }
    if (write && self != nullptr && (o = liveOwner()))
        o->setSectionCellValues(section_, row_, column_, 1, &value);
    if (self == nullptr || !(o = liveOwner()))
        return;
    o->notifyEndChange(section_, row_, column_);
    if (self == nullptr)
        return;
    // The client may have refused or changed the value, so the cell reads it back instead of
    // assuming that the choice was taken.
    setState();
    repaint();
}
