/*
** windows/menus/jtoolbar.cpp
** The toolbar model's records, kept by name. The drawn toolbars are not
** built; the records answer what the patcher and the menus ask now (a
** toolbar's flags, whether a command group lists a command).
*/
#include "windows/menus/jtoolbar.h"

#include "windows/menus/jmenu_platform.h"
#include "qor/symbol.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace qor {
namespace {

// Every table is keyed by the symbol's address, so a lookup succeeds only with the same symbol
// object the definition was stored under, not with equal text. There is one menu bar at most, null
// until one is read.
struct ToolbarTables {
    std::unordered_map<symbol *, ToolbarRecord> toolbars;
    std::unordered_map<symbol *, ToolbarGroupRecord> groups;
    std::unordered_map<symbol *, ControlRecord> controls;
    std::unordered_map<symbol *, std::vector<symbol *>> commandgroups;
    std::unique_ptr<MenubarRecord> menubar;
};

// Built on first use and never deleted, so no destructor at exit can pull the records from under
// late callers.
ToolbarTables &tables() {
    static auto *t = new ToolbarTables; // until exit
    return *t;
}

// Answers a pointer into the map's own node. It survives later insertions, and reading the same id
// again changes the record behind it in place; only jtoolbar_clearall makes it dangle.
template <typename Map> auto *find(Map &map, symbol *name) {
    auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// Turns the empty symbol into null, the mark for a side without a toolbar.
symbol *or_none(symbol *s) { return s && s->name[0] ? s : nullptr; }

} // namespace

void jtoolbar_fromdictionary(dictionary *d) {
    std::vector<symbol *> items = jmenu_platform_getnames(d, "commands");
    // An entry without commands leaves an earlier toolbar of that id untouched.
    if (items.empty())
        return;
    symbol *name = jmenu_platform_getsym(d, "id");
    tables().toolbars[name] = {name, std::move(items), jmenu_platform_getlong(d, "flags", 0)};
}

void jtoolbargroup_fromdictionary(dictionary *d) {
    symbol *name = jmenu_platform_getsym(d, "id");
    if (!name->name[0])
        return;
    // The order of the keys fixes the side numbers: "toolbar" lands in sides[0], the bottom, and
    // "righttoolbar" in sides[3].
    tables().groups[name] = {name,
                             {or_none(jmenu_platform_getsym(d, "toolbar")),
                              or_none(jmenu_platform_getsym(d, "toptoolbar")),
                              or_none(jmenu_platform_getsym(d, "lefttoolbar")),
                              or_none(jmenu_platform_getsym(d, "righttoolbar"))}};
}

void jcontrol_fromdictionary(dictionary *d) {
    symbol *name = jmenu_platform_getsym(d, "id");
    symbol *classname = jmenu_platform_getsym(d, "classname");
    if (!name->name[0] || !classname->name[0])
        return;
    symbol *update = jmenu_platform_getsym(d, "updatemessage");
    symbol *target = jmenu_platform_getsym(d, "target");
    // Filled apart and assigned whole at the end, so nothing of an earlier control with this id
    // remains.
    ControlRecord c = {};
    c.name = name;
    c.label = jmenu_platform_getsym(d, "label");
    c.classname = classname;
    c.updatemessage = update->name[0] ? update : gensym("update");
    c.target = target->name[0] ? target : gensym("owner");
    c.enabler = jmenu_platform_getsym(d, "enabler");
    c.extra = jmenu_platform_getsym(d, "extra");
    c.color = jmenu_platform_getsym(d, "color");
    c.length = jmenu_platform_getlong(d, "length", 100);
    c.minlength = jmenu_platform_getlong(d, "minlength", 100);
    c.flags = jmenu_platform_getlong(d, "flags", 0);
    c.initial = jmenu_platform_getfloat(d, "initial", 0);
    c.min = jmenu_platform_getfloat(d, "min", 0);
    // The upper bound is stored under "zod", not "max"; with neither bound given the range is 0 to
    // 1.
    c.max = jmenu_platform_getfloat(d, "zod", 1);
    tables().controls[name] = c;
}

// A group without commands is still stored, so an empty list read later replaces a full one.
void jcommandgroup_fromdictionary(dictionary *d) {
    symbol *name = jmenu_platform_getsym(d, "id");
    if (name->name[0])
        tables().commandgroups[name] = jmenu_platform_getnames(d, "commands");
}

void jmenubar_fromdictionary(dictionary *d) {
    auto bar = std::make_unique<MenubarRecord>();
    bar->name = jmenu_platform_getsym(d, "id");
    bar->menus = jmenu_platform_getnames(d, "menus_runtime");
    tables().menubar = std::move(bar);
}

const ToolbarRecord *jtoolbar_lookup(symbol *name) { return find(tables().toolbars, name); }

const ToolbarGroupRecord *jtoolbargroup_lookup(symbol *name) { return find(tables().groups, name); }

const ControlRecord *jcontrol_lookup(symbol *name) { return find(tables().controls, name); }

const MenubarRecord *jmenubar_current() { return tables().menubar.get(); }

// An unknown group and an unlisted command both answer 0; the search is linear and compares
// addresses.
qlong jcommandgroup_contains(symbol *group, symbol *command) {
    const std::vector<symbol *> *names = find(tables().commandgroups, group);
    return names && std::find(names->begin(), names->end(), command) != names->end() ? 1 : 0;
}

// A null flags pointer just asks whether the toolbar exists; on false, *flags keeps its value.
bool jtoolbar_getflags(symbol *name, qlong *flags) {
    const ToolbarRecord *t = jtoolbar_lookup(name);
    if (!t)
        return false;
    if (flags)
        *flags = t->flags;
    return true;
}

// Empties the tables but keeps the object holding them; record pointers handed out before are
// invalid afterwards.
void jtoolbar_clearall() {
    ToolbarTables &t = tables();
    t.toolbars.clear();
    t.groups.clear();
    t.controls.clear();
    t.commandgroups.clear();
    t.menubar.reset();
}

} // namespace qor
