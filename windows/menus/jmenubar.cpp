/*
** windows/menus/jmenubar.cpp
** The menu bar of the interface definition: its menus in list order,
** each placed in the native menu bar, and the bar re-installed once the
** event pump runs, so that the toolkit shows it from the first window on.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_platform.h"
#include "windows/menubar/jm.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmenu.h"

namespace {

qorclass *s_class = nullptr;
t_jmenubar *s_current = nullptr;

void menubar_free(t_jmenubar *x) {
    if (x->b_menus)
        object_free(x->b_menus);
}

qorclass *menubar_class() {
    if (!s_class) {
        s_class = class_new("jmenubar", nullptr, qor::as_method(menubar_free), sizeof(t_jmenubar),
                            nullptr, 0);
        if (s_class)
            class_register(gensym("nobox"), s_class);
    }
    return s_class;
}

} // namespace

extern "C" {

t_jmenubar *jmenubar_new(symbol *name, qlong position, qlong count, atom *atoms) {
    qorclass *c = menubar_class();
    auto *x = c ? static_cast<t_jmenubar *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->b_name = name ? name : gensym("");
    x->b_menus = linklist_new();
    if (x->b_menus)
        linklist_flags(x->b_menus, LINKLIST_REFERENCE);
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(&atoms[i]) == ATOM_SYM)
            if (object *menu = jmenu_lookup(atom_getsym(&atoms[i])))
                jmenubar_addmenu(x, reinterpret_cast<t_jmenu *>(menu), position);
    return x;
}

void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu, qlong position) {
    if (!bar || !menu || !bar->b_menus)
        return;
    linklist_append(bar->b_menus, menu);
    sysmenu_insert(menu->m_native, position);
}

// The bar's model was made before the toolkit's application ran; it is
// installed again so that the windows made from now on show it.
void jmenu_startup() { sysmenu_setbar(sysmenu_getbar()); }

} // extern "C"

namespace qor {

void jmenubar_fromdictionary(dictionary *d) {
    // A bar read again replaces the last one in the native bar too.
    if (s_current)
        for (qlong i = 0, n = linklist_getsize(s_current->b_menus); i < n; ++i)
            jm_removemenu(static_cast<t_jmenu *>(linklist_getindex(s_current->b_menus, i))->m_native);
    const std::vector<symbol *> names = jmenu_platform_getnames(d, "menus_runtime");
    std::vector<atom> atoms(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        atom_setsym(&atoms[i], names[i]);
    t_jmenubar *bar = jmenubar_new(jmenu_platform_getsym(d, "id"), 0,
                                   static_cast<qlong>(atoms.size()), atoms.data());
    if (!bar)
        return;
    if (s_current)
        object_free(&s_current->b_ob);
    s_current = bar;
}

t_jmenubar *jmenubar_current() { return s_current; }

void jmenubar_forget(t_jmenu *menu) {
    if (s_current && s_current->b_menus)
        linklist_chuckobject(s_current->b_menus, menu);
}

} // namespace qor
