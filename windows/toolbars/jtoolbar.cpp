/*
** windows/toolbars/jtoolbar.cpp
** The toolbar model's records as objects kept by name: toolbars and
** their items, toolbar groups, controls and command groups; a click on
** an item and the state an item shows.
*/
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/toolbar_control_component.h"

#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_platform.h"
#include "windows/menus/jmenu_popup.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace {

// Keeps the toolbar model in memory: dictionary entries become records in four tables keyed by
// symbol, and each named record passes through alloc(), which sets up the classes first, then
// store(), which frees whatever held the name before. Toolbar items stand outside the tables and
// hold plain pointers to the command, menu or control their name led to. Those pointers are taken
// when an item is made, so jtoolbar_resolveall() has to run once the records behind them change.
// Clicks and state queries work from these pointers and do not look the item's name up again.
qorclass *s_toolbar = nullptr, *s_item = nullptr, *s_group = nullptr, *s_control = nullptr,
         *s_commandgroup = nullptr;

// Records by name; a record replaced under its name is freed, as no
// window keeps one past the toolbar it builds.
struct Tables {
    std::unordered_map<symbol *, object *> toolbars, groups, controls, commandgroups;
};

Tables &tables() {
    static auto *t = new Tables; // until exit
    return *t;
}

// Frees the record that held the name before, so a pointer from an earlier lookup of that name is
// dead after this call. Storing the same record twice leaves it alone; without the second test it
// would be freed and then kept.
void store(std::unordered_map<symbol *, object *> &map, symbol *name, object *x) {
    auto found = map.find(name);
    if (found != map.end() && found->second != x)
        object_free(found->second);
    map[name] = x;
}

// A null name finds nothing. The cast back from object holds because each record struct has its
// object header as first member, which must stay so.
template <typename T> T *find(std::unordered_map<symbol *, object *> &map, symbol *name) {
    auto found = name ? map.find(name) : map.end();
    return found == map.end() ? nullptr : reinterpret_cast<T *>(found->second);
}

// Turns an empty symbol into null, the mark for a side without a toolbar in g_sides.
symbol *or_none(symbol *s) { return s && s->name[0] ? s : nullptr; }

void toolbar_free(t_jtoolbar *x) {
    if (x->t_items)
        object_free(x->t_items);
}

void commandgroup_free(t_jcommandgroup *x) { delete x->g_commands; }

// A menu item answers for its menu's default command.
symbol *item_getname(t_jtoolbaritem *x) {
    if (x->ti_menu)
        return x->ti_menu->m_defaultcommand;
    return x->ti_name;
}

// The menu is asked before the command because a menu item also carries its default command in
// ti_command; the other way round it would show that command's label. A name that led to nothing
// gives the empty symbol, and the toolbar's edit menu then falls back on the item's name.
symbol *item_getlabel(t_jtoolbaritem *x) {
    if (x->ti_menu)
        return x->ti_menu->m_label;
    if (x->ti_command)
        return x->ti_command->c_label;
    if (x->ti_control)
        return x->ti_control->c_label;
    return gensym("");
}

qorclass *make(const char *name, method mfree, qlong size) {
    qorclass *c = class_new(name, nullptr, mfree, size, nullptr, 0);
    if (!c)
        return nullptr;
    if (c && std::string_view(name) == "toolbaritem") {
        class_addmethod(c, qor::as_method(item_getname), "getname", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(item_getlabel), "getlabel", ATOM_CANT, 0);
        if (object *role = attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr,
                                           nullptr, offsetof(t_jtoolbaritem, ti_dragrole)))
            class_addattr(c, role);
    }
    class_register(gensym("nobox"), c);
    return c;
}

// The class is read after the classes are made: a first record made before
// any set-up would otherwise find no class.
template <typename T> T *alloc(qorclass *const &c) {
    // The parameter is a reference to the static pointer, so what this call fills in is what the
    // next line reads; a copy would still be null for the first record.
    qor::jtoolbar_initclasses();
    return c ? static_cast<T *>(object_alloc(c)) : nullptr;
}

// The first match wins: a name known both as a command and as a menu makes a command item, and a
// control is looked for only when neither exists. All three pointers are cleared first, so that
// resolving again leaves nothing from the earlier model.
void item_resolve(t_jtoolbaritem *x) {
    x->ti_command = nullptr;
    x->ti_menu = nullptr;
    x->ti_control = nullptr;
    if (object *command = jcommand_lookup(x->ti_name)) {
        x->ti_command = reinterpret_cast<t_jcommand *>(command);
    } else if (object *menu = jmenu_lookup(x->ti_name)) {
        x->ti_menu = reinterpret_cast<t_jmenu *>(menu);
        // Lets a plain click on a menu item carry out the menu's default command; it stays null
        // when that command is not found.
        x->ti_command =
            reinterpret_cast<t_jcommand *>(jcommand_lookup(x->ti_menu->m_defaultcommand));
    } else {
        x->ti_control = jcontrol_lookup(x->ti_name);
    }
}

} // namespace

namespace qor {

void jtoolbar_initclasses() {
    // The toolbar class stands for the whole set, so it is the only one tested.
    if (s_toolbar)
        return;
    s_toolbar = make("toolbar", qor::as_method(toolbar_free), sizeof(t_jtoolbar));
    s_item = make("toolbaritem", nullptr, sizeof(t_jtoolbaritem));
    s_group = make("toolbargroup", nullptr, sizeof(t_jtoolbargroup));
    s_control = make("jcontrol", nullptr, sizeof(t_jcontrol));
    s_commandgroup =
        make("jcommandgroup", qor::as_method(commandgroup_free), sizeof(t_jcommandgroup));
    // The classes the controls of toolbars are made of, by name.
    qor::toolbar_controls_initclasses();
}

void jtoolbar_fromdictionary(dictionary *d) {
    // Strings in the list stand for the symbols of their text.
    const std::vector<symbol *> list = jmenu_platform_getnames(d, "commands");
    // An entry without commands makes no toolbar, and one already stored under the same id stays
    // as it is.
    if (list.empty())
        return;
    symbol *name = jmenu_platform_getsym(d, "id");
    std::vector<atom> syms(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        atom_setsym(&syms[i], list[i]);
    if (t_jtoolbar *t = jtoolbar_new(name, static_cast<qlong>(syms.size()), syms.data())) {
        qlong flags = 0;
        if (dictionary_getlong(d, gensym("flags"), &flags) == QERR_NONE)
            t->t_flags = flags;
    }
}

void jtoolbargroup_fromdictionary(dictionary *d) {
    symbol *name = jmenu_platform_getsym(d, "id");
    if (!name->name[0])
        return;
    jtoolbargroup_new(name, or_none(jmenu_platform_getsym(d, "toolbar")),
                      or_none(jmenu_platform_getsym(d, "toptoolbar")),
                      or_none(jmenu_platform_getsym(d, "lefttoolbar")),
                      or_none(jmenu_platform_getsym(d, "righttoolbar")));
}

void jcontrol_fromdictionary(dictionary *d) {
    symbol *name = jmenu_platform_getsym(d, "id");
    symbol *classname = jmenu_platform_getsym(d, "classname");
    // Tested before anything is allocated, so an incomplete entry leaves an earlier control of the
    // same id in place.
    if (!name->name[0] || !classname->name[0])
        return;
    auto *c = alloc<t_jcontrol>(s_control);
    if (!c)
        return;
    symbol *update = jmenu_platform_getsym(d, "updatemessage");
    symbol *target = jmenu_platform_getsym(d, "target");
    c->c_name = name;
    c->c_label = jmenu_platform_getsym(d, "label");
    c->c_classname = classname;
    // Controls that name no message or target get "update" and "owner".
    c->c_updatemessage = update->name[0] ? update : gensym("update");
    c->c_target = target->name[0] ? target : gensym("owner");
    c->c_enabler = jmenu_platform_getsym(d, "enabler");
    c->c_extra = jmenu_platform_getsym(d, "extra");
    c->c_color = jmenu_platform_getsym(d, "color");
    c->c_length = jmenu_platform_getlong(d, "length", 100);
    c->c_minlength = jmenu_platform_getlong(d, "minlength", 100);
    c->c_flags = jmenu_platform_getlong(d, "flags", 0);
    c->c_initial = jmenu_platform_getfloat(d, "initial", 0);
    c->c_min = jmenu_platform_getfloat(d, "min", 0);
    c->c_max = jmenu_platform_getfloat(d, "zod", 1);
    store(tables().controls, name, &c->c_ob);
}

void jcommandgroup_fromdictionary(dictionary *d) {
    symbol *name = jmenu_platform_getsym(d, "id");
    if (!name->name[0])
        return;
    const std::vector<symbol *> list = jmenu_platform_getnames(d, "commands");
    std::vector<atom> syms(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        atom_setsym(&syms[i], list[i]);
    jcommandgroup_new(name, static_cast<qlong>(syms.size()), syms.data());
}

bool jtoolbar_getflags(symbol *name, qlong *flags) {
    const t_jtoolbar *t = jtoolbar_lookup(name);
    if (!t)
        return false;
    if (flags)
        *flags = t->t_flags;
    return true;
}

void jtoolbar_resolveall() {
    // The enabler commands are cached by jtoolbaritem_getstatus(); dropping them here makes the
    // next query look them up in the new model.
    for (auto &[name, control] : tables().controls)
        reinterpret_cast<t_jcontrol *>(control)->c_enablercommand = nullptr;
    for (auto &[name, toolbar] : tables().toolbars) {
        linklist *items = reinterpret_cast<t_jtoolbar *>(toolbar)->t_items;
        const qlong count = linklist_getsize(items);
        for (qlong i = 0; i < count; ++i)
            item_resolve(static_cast<t_jtoolbaritem *>(linklist_getindex(items, i)));
    }
}

void jtoolbar_clearall() {
    // Toolbars go first, ahead of the controls their items point at.
    for (auto *map : {&tables().toolbars, &tables().groups, &tables().controls,
                      &tables().commandgroups}) {
        for (auto &[name, x] : *map)
            object_free(x);
        map->clear();
    }
}

} // namespace qor

extern "C" {

// Items are resolved while they are appended, so commands, menus and controls read later are seen
// only after jtoolbar_resolveall(). Atoms that are not symbols are skipped, and a null name
// becomes the empty symbol.
t_jtoolbar *jtoolbar_new(symbol *name, qlong count, atom *atoms) {
    auto *x = alloc<t_jtoolbar>(s_toolbar);
    if (!x)
        return nullptr;
    x->t_name = name ? name : gensym("");
    x->t_items = linklist_new();
    x->t_flags = 0;
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(&atoms[i]) == ATOM_SYM)
            jtoolbar_appendcommand(x, atom_getsym(&atoms[i]));
    // Stored last, so an earlier toolbar of this name can still be looked up until the new one is
    // filled.
    store(tables().toolbars, x->t_name, &x->t_ob);
    return x;
}

qlong jtoolbar_appendcommand(t_jtoolbar *toolbar, symbol *name) {
    t_jtoolbaritem *item = toolbar && toolbar->t_items ? jtoolbaritem_new(name) : nullptr;
    if (!item)
        return -1;
    linklist_append(toolbar->t_items, item);
    return 0;
}

// The new item is in no table: the caller must put it in a toolbar's list or free it itself, as
// the toolbar component does with its extra items.
t_jtoolbaritem *jtoolbaritem_new(symbol *name) {
    auto *x = alloc<t_jtoolbaritem>(s_item);
    if (!x)
        return nullptr;
    x->ti_name = name ? name : gensym("");
    x->ti_dragrole = gensym("object");
    item_resolve(x);
    return x;
}

t_jtoolbar *jtoolbar_lookup(symbol *name) { return find<t_jtoolbar>(tables().toolbars, name); }

t_jtoolbargroup *jtoolbargroup_lookup(symbol *name) {
    return find<t_jtoolbargroup>(tables().groups, name);
}

t_jcontrol *jcontrol_lookup(symbol *name) { return find<t_jcontrol>(tables().controls, name); }

void jtoolbar_funall(t_jtoolbar *toolbar, method fn, void *arg) {
    if (!toolbar || !toolbar->t_items || !fn)
        return;
    // The count is taken once, so the function must not remove items; ones it appends are not
    // visited.
    for (qlong i = 0, n = linklist_getsize(toolbar->t_items); i < n; ++i)
        fn(linklist_getindex(toolbar->t_items, i), arg);
}

t_jtoolbargroup *jtoolbargroup_new(symbol *name, symbol *bottom, symbol *top, symbol *left,
                                   symbol *right) {
    auto *x = name ? alloc<t_jtoolbargroup>(s_group) : nullptr;
    if (!x)
        return nullptr;
    x->g_name = name;
    x->g_sides[0] = bottom;
    x->g_sides[1] = top;
    x->g_sides[2] = left;
    x->g_sides[3] = right;
    store(tables().groups, name, &x->g_ob);
    return x;
}

t_jcommandgroup *jcommandgroup_new(symbol *name, qlong count, atom *atoms) {
    auto *x = name ? alloc<t_jcommandgroup>(s_commandgroup) : nullptr;
    if (!x)
        return nullptr;
    x->g_name = name;
    // Deleted by commandgroup_free() when the record is freed.
    x->g_commands = new std::vector<symbol *>;
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(&atoms[i]) == ATOM_SYM)
            x->g_commands->push_back(atom_getsym(&atoms[i]));
    store(tables().commandgroups, name, &x->g_ob);
    return x;
}

qlong jcommandgroup_contains(symbol *group, symbol *command) {
    auto *g = find<t_jcommandgroup>(tables().commandgroups, group);
    // Commands are compared by symbol address, not by text.
    return g && std::find(g->g_commands->begin(), g->g_commands->end(), command) !=
                    g->g_commands->end()
               ? 1
               : 0;
}

void jtoolbaritem_processclick(t_jtoolbaritem *item, object *window, object *owner,
                               qlong menuclick, qlong x, qlong y) {
    if (!item)
        return;
    if (menuclick && item->ti_menu) {
        jmenu_invalidate(item->ti_menu, owner);
        if (!(item->ti_menu->m_flags & JMENU_TOOLBARNOPOPUP))
            jmenu_popup(item->ti_menu, window, x, y, item->ti_name);
        // Returns even when the flag keeps the menu from popping up, so the default command is not
        // carried out in its place.
        return;
    }
    // Control items end here too, since item_resolve() leaves their command null.
    if (!item->ti_command) {
        error("click, but no command object!");
        return;
    }
    jmenu_command_process(item->ti_command, item->ti_command->c_id, window);
}

qlong jtoolbaritem_getstatus(t_jtoolbaritem *item, object *owner, qlong *checked,
                             qlong *enabled) {
    t_jcommand *command = item ? item->ti_command : nullptr;
    if (item && item->ti_control) {
        t_jcontrol *c = item->ti_control;
        // Only a lookup that succeeds is remembered; an enabler not found is tried again at the
        // next query.
        if (!c->c_enablercommand)
            c->c_enablercommand = reinterpret_cast<t_jcommand *>(jcommand_lookup(c->c_enabler));
        command = c->c_enablercommand;
    }
    // Neither output is written here, so callers should set both beforehand.
    if (!command)
        return 0;
    const qlong answer = jcommand_getenable(command, owner);
    // An answer of -1 leaves *enabled alone, 0 gives 0 and any other value gives 1; *checked is
    // written in each of these cases.
    if (answer != -1 && enabled)
        *enabled = answer != 0;
    if (checked)
        *checked = command->c_state;
    return 0;
}

} // extern "C"
