/*
** styles/library/style_menu.cpp
** The style pop-up menu: "No Style", the object's local styles, the
** library's and the factory's, each section under its header; the row
** and section of the current style; and the name an item stands for,
** a library style being merged into the object's patcher first.
*/
#include "styles/library/style_library.h"

#include "styles/inheritance/style_record.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds the style menu and turns a chosen item back into a style name. An item's id is the base
// of its section plus its index in that section's list of names, so the third library style is
// 4002. The menu keeps no names: style_handlemenu builds the same list again and indexes it, so
// the tables must not change between showing the menu and handling the choice. The bases leave
// 2000 ids each for local and library styles before they run into the next section.
constexpr qlong kNoStyle = 1, kLocal = 2000, kLibrary = 4000, kFactory = 6000;

std::vector<symbol *> local_names(object *x) {
    std::vector<symbol *> out;
    qlong n = 0;
    symbol **names = nullptr;
    // Without a table of its own the context would answer the library's.
    object *context = style_context(x);
    // Style_getnames is asked only when the context has a table apart from the library's, or the
    // library's styles would be listed a second time as local ones.
    if (!context || style_gethashtab(context, 0) == style_gethashtab(nullptr, 0))
        return out;
    if (style_getnames(x, &n, &names) == QERR_NONE && names)
        out.assign(names, names + n);
    if (names)
        sysmem_freeptr(names);
    return out;
}

} // namespace

namespace qor {

// Building the menu and handling a choice both go through this function, and the sort gives both
// the same order, which the index in an item id depends on. Only the array of keys is freed; the
// symbols in it are handed on.
std::vector<symbol *> style_table_names(hashtab *table) {
    std::vector<symbol *> out;
    qlong n = 0;
    symbol **keys = nullptr;
    if (!table || hashtab_getkeys(table, &n, &keys) != QERR_NONE || !keys)
        return out;
    for (qlong i = 0; i < n; ++i)
        if (!std::strstr(keys[i]->name, "|||"))
            out.push_back(keys[i]);
    sysmem_freeptr(keys);
    if (!out.empty())
        symbolarray_sort(qlong(out.size()), out.data());
    return out;
}

} // namespace qor

extern "C" {

void style_menutitle(object *x, symbol *name, char *text) {
    if (!text)
        return;
    text[0] = 0;
    if (!name)
        return;
    // The suffix needs a style that is found and has a parent other than the empty symbol;
    // otherwise the plain name is written. Longer text is cut at 255 bytes, so the buffer must
    // hold 256.
    t_style *s = style_lookup(x, name);
    if (s && s->parent && s->parent != qor::style_syms().empty)
        std::snprintf(text, 256, "%s (%s %s)", name->name, str_tr("based on"), s->parent->name);
    else
        std::snprintf(text, 256, "%s", name->name);
}

// Rows count from 0 and include separators and headers, sections count from 1. With two local
// styles, No Style is row 0, its separator row 1, the local header row 2, the styles rows 3 and 4,
// and the next header row 5. The bits in idbits must not overlap the ids they are combined with,
// and must be taken off again before style_handlemenu compares the id.
t_jpopupmenu *style_getmenu(object *x, symbol *current, qlong idbits, qlong *row,
                            qlong *section) {
    if (!x)
        return nullptr;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return nullptr;
    qlong checked_row = -1, checked_section = 0, rows = 0, sections = 0;
    bool no_style = false;
    const bool none = !current || current == qor::style_syms().empty;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0.0);
    // Called by each section that has styles and acting on the first call only, so No Style comes
    // once at the top, and a menu without any styles stays empty with row -1.
    auto add_no_style = [&] {
        if (no_style)
            return;
        no_style = true;
        jpopupmenu_additem(menu, int(idbits | kNoStyle), str_tr("No Style"), nullptr, 0, 0,
                           nullptr);
        jpopupmenu_addseparator(menu);
        if (none)
            checked_row = rows;
        rows += 2;
    };
    char title[256];
    const std::vector<symbol *> local = local_names(x);
    if (!local.empty()) {
        add_no_style();
        ++sections;
        jpopupmenu_addheader(menu, str_tr("Local Styles:"));
        ++rows;
        for (size_t i = 0; i < local.size(); ++i, ++rows) {
            style_menutitle(nullptr, local[i], title);
            const bool on = !none && local[i] == current;
            jpopupmenu_additem(menu, int(idbits | (kLocal + qlong(i))), title, nullptr, on, 0,
                               nullptr);
            if (on)
                checked_row = rows, checked_section = sections;
        }
    }
    const std::vector<symbol *> library = qor::style_table_names(style_gethashtab(nullptr, 0));
    if (!library.empty()) {
        add_no_style();
        ++sections;
        jpopupmenu_addheader(menu, str_tr("Library Styles:"));
        ++rows;
        for (size_t i = 0; i < library.size(); ++i, ++rows) {
            style_menutitle(nullptr, library[i], title);
            // Library items are added unchecked and leave the row alone, since choosing one merges
            // it and the object then uses a local style. A current name found only here reports
            // row -1 and section 0.
            jpopupmenu_additem(menu, int(idbits | (kLibrary + qlong(i))), title, nullptr, 0, 0,
                               nullptr);
        }
    }
    const std::vector<symbol *> factory = qor::style_table_names(qor::style_factory_table(0));
    if (!factory.empty()) {
        add_no_style();
        ++sections;
        jpopupmenu_addheader(menu, str_tr("Factory Styles:"));
        ++rows;
        for (size_t i = 0; i < factory.size(); ++i, ++rows) {
            const bool on = !none && factory[i] == current;
            jpopupmenu_additem(menu, int(idbits | (kFactory + qlong(i))), factory[i]->name,
                               nullptr, on, 0, nullptr);
            if (on)
                checked_row = rows, checked_section = sections;
        }
    }
    if (row)
        *row = checked_row;
    if (section)
        *section = none ? 0 : checked_section;
    return menu;
}

void style_handlemenu(object *x, qlong id, symbol **name) {
    if (!name)
        return;
    *name = nullptr;
    // An index past the end, as after a style was removed, gives null instead of reading outside
    // the list.
    auto at = [](const std::vector<symbol *> &names, qlong i) -> symbol * {
        return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : nullptr;
    };
    if (id >= kFactory) {
        *name = at(qor::style_table_names(qor::style_factory_table(0)), id - kFactory);
    } else if (id >= kLibrary) {
        // Style_merge may swap the symbol for a unique name when a different local style already
        // has this one, so the name is handed out after the merge.
        symbol *chosen = at(qor::style_table_names(style_gethashtab(nullptr, 0)), id - kLibrary);
        if (chosen)
            style_merge(x, &chosen);
        *name = chosen;
    } else if (id >= kLocal) {
        *name = at(local_names(x), id - kLocal);
    } else if (id >= 0) {
        *name = qor::style_syms().empty;
    }
}

} // extern "C"
