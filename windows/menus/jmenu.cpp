/*
** windows/menus/jmenu.cpp
** Menus of the command model: making a menu from names, adding command,
** submenu and separator items, appending an item made elsewhere,
** enumerated items with fresh ids, each mirrored by its native item, and
** the item setters that keep the two in step.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/registry.h"
#include "qor/sysmenu.h"
#include "qor/utils.h"

#include <cstring>

#include <vector>

namespace {

// Builds menus and keeps two parallel lists in step: the item records of a menu and the native
// items at the same places. Adding an item ends in append, which puts the record and its native
// twin last, copies text, shortcut, check mark and enabling across, and enters command items in
// the shared id tables. The setters then change both sides through the native pointer kept in the
// item. Positions in the record list count from 0, while i_index and the native calls count from
// 1, so a removal must be followed by jmenu_renumber.
symbol *or_empty(symbol *s) { return s ? s : gensym(""); }

// Needs jmenu_init to have run, as the class comes from there. The item is in no menu yet; its
// text starts as the empty symbol rather than null.
t_jmenuitem *item_new(qlong kind, t_jcommand *command, qlong id, qlong enabled) {
    auto *x = static_cast<t_jmenuitem *>(object_alloc(qor::menu_itemclass()));
    if (!x)
        return nullptr;
    x->i_kind = kind;
    x->i_command = command;
    x->i_id = id;
    x->i_enabled = enabled;
    x->i_text = gensym("");
    return x;
}

void attach_submenu(t_jmenuitem *item, t_jmenu *submenu) {
    item->i_submenu = submenu;
    // Attaching makes the item hear when the submenu is freed, so that item_notify can clear the
    // pointer.
    if (submenu)
        object_attach_byptr_register(item, submenu, gensym("nobox"));
}

// The native item at the same place mirrors the item: its text, id, key,
// check mark, header look, submenu and enable state.
void append(t_jmenu *menu, t_jmenuitem *item, const char *text) {
    // The record goes into the list first, so the list's new size is the 1-based index of the
    // native item appended next: the third item gets 3.
    item->i_parent = menu;
    linklist_append(menu->m_items, item);
    t_jm *native = menu->m_native;
    if (item->i_kind == JMENUITEM_SEPARATOR) {
        item->i_text = gensym("-");
        sysmenu_appendseparator(native);
        item->i_index = static_cast<int16_t>(linklist_getsize(menu->m_items));
        return;
    }
    item->i_text = gensym(text ? text : "");
    // A text of "-" shows as a native separator although the item keeps its own kind. One native
    // item is appended either way, so the positions still match.
    if (std::strcmp(item->i_text->name, "-") == 0)
        sysmenu_appendseparator(native);
    else
        sysmenu_appendrawitem(native, item->i_text->name);
    const qlong index = linklist_getsize(menu->m_items);
    item->i_index = static_cast<int16_t>(index);
    // Kept so that state changes reach it without walking the menu.
    void *last = nullptr;
    if (native)
        linklist_last(native->m_items, &last);
    item->i_native = static_cast<t_jm *>(last);
    // The native calls from here on address the item by index, so they must come after it has been
    // appended.
    if (item->i_kind == JMENUITEM_SUBMENU && item->i_submenu)
        sysmenu_assignsubmenu(native, index, item->i_submenu->m_native);
    // Submenu items may carry a command too, but they keep id 0 and stay out of the id tables.
    if (item->i_kind == JMENUITEM_COMMAND && item->i_command) {
        t_jcommand *command = item->i_command;
        sysmenu_cmdid_set(native, index, item->i_id);
        const t_jshortcut &k = item->i_shortcut;
        if (k.kind)
            sysmenu_setshortcut(native, item->i_id, index, k.kind, k.key, k.modifiers, k.fkey,
                                k.vkey);
        item->i_checked = command->c_state != 0;
        if (item->i_checked)
            sysmenu_checkitem(native, index, 1);
        if (command->c_flags & JCOMMAND_SECTION)
            sysmenu_setheader(native, index, 1);
        // A later item with the same id takes over the entry in id_items, and c_id follows the
        // item appended last.
        auto &tables = qor::menu_tables();
        tables.id_commands[item->i_id] = command;
        tables.id_items[item->i_id] = item;
        command->c_id = item->i_id;
    }
    if (!item->i_enabled)
        sysmenu_setitem(native, index, 0);
}

} // namespace

namespace qor {

// Separators count as places but are not numbered themselves, because the shared one stands in
// many menus: command, separator, command gives 1 and 3.
void jmenu_renumber(t_jmenu *menu) {
    const qlong n = linklist_getsize(menu->m_items);
    for (qlong i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item != menu_separator())
            item->i_index = static_cast<int16_t>(i + 1);
    }
}

// The item is taken out, not freed, and its table entries stay. Items behind it keep their old
// indexes until jmenu_renumber runs, so native calls by index must wait for that.
void jmenu_removeitem(t_jmenu *menu, t_jmenuitem *item) {
    const qlong position = menu && menu->m_items ? linklist_objptr2index(menu->m_items, item) : -1;
    if (position < 0)
        return;
    sysmenu_deleteitem(menu->m_native, position + 1);
    linklist_chuckindex(menu->m_items, position);
    // The setters write through i_native when it is set, so it must not outlive the native item
    // just deleted.
    if (item != menu_separator()) {
        item->i_parent = nullptr;
        item->i_native = nullptr;
    }
}

// An item outside a menu has no native item; just the record changes then, and append copies the
// text it is given.
void jmenuitem_settext(t_jmenuitem *item, symbol *text, bool changed) {
    item->i_text = text;
    item->i_textchanged = changed;
    if (item->i_native)
        item->i_native->m_text = text;
}

// Any non-zero value is stored as 1, so 5 and 1 both mean enabled.
void jmenuitem_setenabled(t_jmenuitem *item, qlong enabled) {
    item->i_enabled = enabled != 0;
    if (item->i_native)
        item->i_native->m_enabled = item->i_enabled != 0;
}

void jmenuitem_setchecked(t_jmenuitem *item, qlong checked) {
    item->i_checked = checked != 0;
    if (item->i_native)
        item->i_native->m_checked = item->i_checked != 0;
}

// The item has id 0 and starts enabled. It has no parent or native item until it is appended.
t_jmenuitem *jmenuitem_newsubmenu(t_jmenu *submenu, t_jcommand *command) {
    t_jmenuitem *item = item_new(JMENUITEM_SUBMENU, command, 0, 1);
    if (item)
        attach_submenu(item, submenu);
    return item;
}

// The old submenu is let go, not freed. A null submenu leaves the item in place with nothing to
// open. When the item is in a menu, its i_index must be current, since the native side is reached
// through it.
void jmenuitem_setsubmenu(t_jmenuitem *item, t_jmenu *submenu) {
    if (item->i_submenu)
        object_detach_byptr(item, item->i_submenu);
    item->i_submenu = nullptr;
    attach_submenu(item, submenu);
    if (item->i_parent)
        sysmenu_assignsubmenu(item->i_parent->m_native, item->i_index,
                              submenu ? submenu->m_native : nullptr);
}

void jmenu_setextras(t_jmenu *menu, symbol *icon, symbol *downicon, symbol *caption,
                     symbol *downcaption, symbol *navkey) {
    menu->m_icon = or_empty(icon);
    menu->m_downicon = or_empty(downicon);
    menu->m_caption = or_empty(caption);
    menu->m_downcaption = or_empty(downcaption);
    menu->m_navkey = navkey ? navkey->name[0] : 0;
}

} // namespace qor

extern "C" {

object *jmenu_lookup(symbol *name) {
    auto &menus = qor::menu_tables().menus;
    auto found = name ? menus.find(name) : menus.end();
    return found == menus.end() ? nullptr : &found->second->m_ob;
}

// Names are resolved as they are read, so commands and submenus must exist beforehand. A command
// wins over a menu of the same name; an unknown name is logged and skipped, and atoms that are not
// symbols are skipped silently.
t_jmenu *jmenu_new(symbol *name, symbol *label, symbol *enabler, symbol *defaultcommand,
                   qlong flags, qlong count, atom *atoms) {
    jmenu_init();
    auto *x = static_cast<t_jmenu *>(object_alloc(qor::menu_class()));
    if (!x)
        return nullptr;
    x->m_name = or_empty(name);
    x->m_label = or_empty(label);
    x->m_enabler = or_empty(enabler);
    x->m_defaultcommand = or_empty(defaultcommand);
    x->m_flags = flags;
    qor::jmenu_setextras(x, nullptr, nullptr, nullptr, nullptr, nullptr);
    x->m_items = linklist_new();
    // The list does not own its items, so freeing it cannot take the shared separator with it.
    if (x->m_items)
        linklist_flags(x->m_items, LINKLIST_REFERENCE);
    // Titles are kept to 511 bytes, as the native menus take them.
    char title[512];
    strncpy_zero(title, x->m_label->name, sizeof title);
    x->m_native = sysmenu_new(0, title);
    sysmenu_setreference(x->m_native, qor::kMenuReferenceCode, &x->m_ob);
    auto &tables = qor::menu_tables();
    // The earlier menu may still be shown as a submenu, so it is kept for jmenu_clear to free.
    // Menus made by a listing are left out: they go with the menu that holds them and would
    // otherwise be freed twice.
    if (auto earlier = tables.menus.find(x->m_name); earlier != tables.menus.end())
        if (!(earlier->second->m_flags & (JMENU_ENUMERATED | JMENU_FOLDER)))
            tables.replaced.push_back(&earlier->second->m_ob);
    // The new menu is in the table before its list is read, so its own name finds itself there;
    // the loop refuses that and reports an error instead of nesting the menu in itself.
    tables.menus[x->m_name] = x;
    for (qlong i = 0; i < count; ++i) {
        if (atom_gettype(&atoms[i]) != ATOM_SYM)
            continue;
        symbol *s = atom_getsym(&atoms[i]);
        if (s == gensym("-"))
            jmenu_addseparator(x);
        else if (object *command = jcommand_lookup(s))
            jmenu_add(x, reinterpret_cast<t_jcommand *>(command));
        else if (object *sub = jmenu_lookup(s); sub && sub != &x->m_ob) {
            auto *submenu = reinterpret_cast<t_jmenu *>(sub);
            jmenu_addsubmenu(x, submenu,
                             reinterpret_cast<t_jcommand *>(jcommand_lookup(submenu->m_enabler)));
        } else
            error("jmenu: %s: reference to undefined command or submenu", s->name);
    }
    return x;
}

// Null does not have to mean failure: an enumerating command fills the menu through
// jmenu_enumerate and has no single item to return.
t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command) {
    if (!menu || !command)
        return nullptr;
    if (command->c_enummenus) {
        linklist_append_unique(command->c_enummenus, menu);
        jmenu_enumerate(menu, command);
        return nullptr;
    }
    // A menu showing the command twice is listed once, so code that walks the references and then
    // the menu's items meets each item once.
    linklist_append_unique(command->c_references, menu);
    t_jmenuitem *item =
        item_new(JMENUITEM_COMMAND, command, qor::menu_newid(command), command->c_enabled);
    if (!item)
        return nullptr;
    // Copied before append, which hands the item's shortcut to the native item.
    item->i_shortcut = command->c_shortcut;
    // With no default named, the first ordinary command added becomes it.
    if (!menu->m_defaultcommand->name[0])
        menu->m_defaultcommand = command->c_name;
    append(menu, item, command->c_label->name);
    return item;
}

// The command may be null, for a submenu without an enabler. The item shows the submenu's label as
// it is now; a later label change does not reach it.
void jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command) {
    if (!menu || !submenu)
        return;
    t_jmenuitem *item = qor::jmenuitem_newsubmenu(submenu, command);
    if (!item)
        return;
    append(menu, item, submenu->m_label->name);
    if (command)
        linklist_append_unique(command->c_references, submenu);
}

void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text) {
    if (!menu || !item || object_classname(&item->i_ob) != gensym("jmenuitem"))
        return;
    // The one separator shows in many menus at once, so it leaves none.
    if (t_jmenu *old = item->i_parent; old && item != qor::menu_separator()) {
        // Leaving the old menu comes first, so this also works within one menu: appending A again
        // to A, B, C gives B 1, C 2 and A 3.
        qor::jmenu_removeitem(old, item);
        qor::jmenu_renumber(old);
    }
    if (item->i_kind == JMENUITEM_SEPARATOR) {
        append(menu, item, "-");
        return;
    }
    // Menu texts are kept to 511 bytes, as the native menus take them.
    char copy[512];
    strncpy_zero(copy, text ? text : "", sizeof copy);
    append(menu, item, copy);
}

void jmenu_addseparator(t_jmenu *menu) {
    if (!menu)
        return;
    if (t_jmenuitem *item = qor::menu_separator())
        append(menu, item, "-");
}

// Answers 0 and a null item when nothing was made. Ids come straight from the counter, even for a
// standard command name: with next_id at 200, three calls give 201, 202 and 203, and c_id ends at
// 203. The items get no shortcut, and the command's references are left alone.
qlong jmenu_addenum3(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item,
                     qlong enabled) {
    if (item)
        *item = nullptr;
    if (!menu || !command)
        return 0;
    // Ids are never reused, so that a stale id from a menu listed before
    // finds nothing rather than another window or file.
    t_jmenuitem *x = item_new(JMENUITEM_COMMAND, command, ++qor::menu_tables().next_id, enabled);
    if (!x)
        return 0;
    append(menu, x, text);
    if (item)
        *item = x;
    return x->i_id;
}

qlong jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item) {
    return jmenu_addenum3(menu, command, text, item, 1);
}

qlong jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text) {
    return jmenu_addenum2(menu, command, text, nullptr);
}

} // extern "C"
