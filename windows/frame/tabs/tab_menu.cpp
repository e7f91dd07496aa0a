/*
** windows/frame/tabs/tab_menu.cpp
** The documentation tab's menu. Item ids index the entry table, which
** grows with the menu and keeps item texts whole: a long interface menu
** or a long object name neither loses entries nor overruns a buffer.
*/
#include "windows/frame/tabs/tab_menu.h"

#include "windows/menus/command_lookup.h"
#include "windows/menus/jmenu_popup.h"
#include "windows/menus/jmenu_tables.h"

#include "graphics/surface/image_surface.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/filekind.h"
#include "qor/jgraphics.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

std::vector<TabMenuEntry> s_tabmenu_items;

namespace {

using Items = std::vector<qor::PopupItem>;

symbol *entry_sym(object *element, const char *key) {
    symbol *value = nullptr;
    auto *d = reinterpret_cast<dictionary *>(element);
    if (!d || object_classname(element) != gensym("dictionary") ||
        dictionary_getsym(d, gensym(key), &value) != QERR_NONE)
        return nullptr;
    return value;
}

bool filled(symbol *s) { return s && s->name[0]; }

// The name (its alternative when it has one); the name and the title of
// an object; else the title.
std::string element_text(object *element) {
    symbol *name = entry_sym(element, "altname");
    if (!filled(name))
        name = entry_sym(element, "name");
    symbol *title = entry_sym(element, "title");
    const std::string shown = filled(name) ? name->name : "";
    if (!filled(title))
        return shown;
    if (entry_sym(element, "kind") == gensym("object"))
        return " " + shown + " - " + title->name;
    return title->name;
}

std::shared_ptr<const juce::Image> kind_icon(object *element) {
    symbol *kind = entry_sym(element, "kind");
    t_jsurface *surface = filled(kind) ? filekind_nametoicon(kind) : nullptr;
    if (!surface)
        return nullptr;
    auto icon = std::make_shared<const juce::Image>(jgraphics_image_from_surface(surface));
    jgraphics_surface_destroy(surface);
    return icon->isValid() ? icon : nullptr;
}

void add_entry(Items &items, object *element, t_jcommand *command, std::string text) {
    s_tabmenu_items.push_back({element, command});
    qor::PopupItem item;
    item.text = std::move(text);
    item.id = qlong(s_tabmenu_items.size());
    item.enabled = true;
    if (element)
        item.icon = kind_icon(element);
    items.push_back(std::move(item));
}

void add_blank(Items &items, bool header, const char *text) {
    s_tabmenu_items.push_back({nullptr, nullptr});
    qor::PopupItem item;
    item.separator = !header;
    item.header = header;
    item.text = text;
    items.push_back(std::move(item));
}

// A second enumeration's list joins the first in one owning list, so
// that the caller frees all of them at once.
void keep_list(void **out, object *list, linklist *&joined) {
    if (!*out) {
        *out = list;
        return;
    }
    if (!joined) {
        if (!(joined = linklist_new())) {
            object_free(list);
            return;
        }
        linklist_append(joined, *out);
        *out = joined;
    }
    linklist_append(joined, list);
}

void enumerate(object *view, t_jcommand *command, Items &items, void **out, linklist *&joined) {
    object *list = nullptr;
    symbol *header = nullptr;
    object_method(view, command->c_enummsg, &list, &header);
    if (filled(header))
        add_blank(items, true, header->name);
    if (!list)
        return;
    auto *elements = reinterpret_cast<linklist *>(list);
    for (qlong i = 0, n = linklist_getsize(elements); i < n; ++i)
        if (auto *element = static_cast<object *>(linklist_getindex(elements, i)))
            add_entry(items, element, command, element_text(element));
    keep_list(out, list, joined);
}

bool enumerates_into(t_jcommand *command, t_jmenu *menu) {
    return command->c_enummenus && filled(command->c_enummsg) &&
           linklist_objptr2index(command->c_enummenus, menu) >= 0;
}

// The menu's items in order, an enumerating command once, where its
// first listed item stands; the model lists an enumerating command's
// items only once a receiver answers, so one that has listed none yet
// follows the items (in name order, when there are several).
std::vector<t_jmenuitem *> walk_order(t_jmenu *menu, std::vector<t_jcommand *> &unlisted) {
    std::vector<t_jmenuitem *> order;
    std::vector<t_jcommand *> seen;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        t_jcommand *command = item ? item->i_command : nullptr;
        if (command && filled(command->c_enummsg)) {
            if (std::find(seen.begin(), seen.end(), command) != seen.end())
                continue;
            seen.push_back(command);
        }
        if (item)
            order.push_back(item);
    }
    for (const auto &[name, command] : qor::menu_tables().commands)
        if (command && enumerates_into(command, menu) &&
            std::find(seen.begin(), seen.end(), command) == seen.end())
            unlisted.push_back(command);
    std::sort(unlisted.begin(), unlisted.end(), [](t_jcommand *a, t_jcommand *b) {
        return std::strcmp(a->c_name->name, b->c_name->name) < 0;
    });
    return order;
}

} // namespace

extern "C" {

void tabmenu_popup(object *view, symbol *, void *menu, void **outList) {
    if (outList)
        *outList = nullptr;
    s_tabmenu_items.clear();
    auto *items = static_cast<Items *>(menu);
    auto *actions = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("tab_actionmenu")));
    if (!view || !items || !actions || !actions->m_items)
        return;
    linklist *joined = nullptr;
    std::vector<t_jcommand *> unlisted;
    for (t_jmenuitem *item : walk_order(actions, unlisted)) {
        t_jcommand *command = item->i_command;
        if (item->i_kind == JMENUITEM_SEPARATOR)
            add_blank(*items, false, "");
        else if (command && !filled(command->c_enummsg))
            add_entry(*items, nullptr, command, command->c_label ? command->c_label->name : "");
        else if (command && outList)
            enumerate(view, command, *items, outList, joined);
    }
    for (t_jcommand *command : unlisted)
        if (outList)
            enumerate(view, command, *items, outList, joined);
}

void tabmenu_result(object *view, symbol *, void *, long id) {
    if (!view || id < 1 || size_t(id) > s_tabmenu_items.size())
        return;
    const TabMenuEntry entry = s_tabmenu_items[size_t(id) - 1];
    if (!entry.command)
        return;
    atom argument;
    atom_setobj(&argument, entry.argument);
    typedmess(view, entry.command->c_name, entry.argument ? 1 : 0,
              entry.argument ? &argument : nullptr);
}

} // extern "C"
