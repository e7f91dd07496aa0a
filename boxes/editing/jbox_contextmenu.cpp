/*
** boxes/editing/jbox_contextmenu.cpp
** The context menu of a box in a locked view: the parameter layer's items
** first, then the object's own, at most 256 together; "---" is a line.
** The object writes into a scratch list of the full size, so one that
** offers more than the room left after the parameter items loses its
** last items, never the memory behind the list.
*/
#include "boxes/editing/jbox_editing.h"

#include "boxes/base/boxes_hooks.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>

namespace {

using qor::kBoxContextMenuMax;

using ContextMenuFn = qlong (*)(object *o, qlong *count, char **items, char **shortcuts,
                                char *checked);

struct MenuItems {
    char *items[kBoxContextMenuMax] = {};
    char *shortcuts[kBoxContextMenuMax] = {};
    char checked[kBoxContextMenuMax] = {};
    qlong count = 0;
};

ContextMenuFn own_menu(object *o) {
    method m = o ? zgetfn(o, gensym("locked_contextmenu")) : nullptr;
    return m ? reinterpret_cast<ContextMenuFn>(reinterpret_cast<void (*)()>(m)) : nullptr;
}

// The colour the parameter layer gives the name, else the fallback.
jrgba parameter_color(object *o, const char *name, jrgba fallback) {
    jrgba c = fallback;
    auto get = qor::boxes_hooks().parameter_color_get;
    if (get && get(o, gensym(name), &c) == 0)
        return c;
    return fallback;
}

void collect_parameter_items(object *o, MenuItems &m) {
    auto items = qor::boxes_hooks().parameter_contextmenuitems;
    if (!items || !object_attr_getlong(o, gensym("parameter_enable")))
        return;
    qlong n = kBoxContextMenuMax;
    items(o, &n, m.items, m.shortcuts, m.checked);
    m.count = std::clamp<qlong>(n, 0, kBoxContextMenuMax);
}

// The object's items after the parameter items: those that fit.
qlong collect_own_items(object *o, ContextMenuFn fn, MenuItems &m, MenuItems &own) {
    if (!fn)
        return 0;
    qlong n = 0;
    fn(o, &n, own.items, own.shortcuts, own.checked);
    n = std::clamp<qlong>(n, 0, kBoxContextMenuMax - m.count);
    for (qlong i = 0; i < n; i++) {
        m.items[m.count + i] = own.items[i];
        m.shortcuts[m.count + i] = own.shortcuts[i];
        m.checked[m.count + i] = own.checked[i];
    }
    own.count = n;
    return n;
}

t_jpopupmenu *make_menu(object *o, const MenuItems &m) {
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return nullptr;
    const jrgba text = parameter_color(o, "control_fg", {0, 0.019608, 0.078431, 1});
    const jrgba bg = parameter_color(o, "control_text_bg", {0.909804, 0.909804, 0.909804, 1});
    const jrgba hilite = parameter_color(o, "selection", {0.976471, 0.823529, 0.054902, 1});
    jpopupmenu_setcolors(menu, text, bg, text, hilite);
    symbol *family = preferences_getsystemfontname();
    if (t_jfont *font = jfont_create(family ? family->name : "", JGRAPHICS_FONT_SLANT_NORMAL,
                                     JGRAPHICS_FONT_WEIGHT_NORMAL, 10.5)) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    for (qlong i = 0; i < m.count; i++) {
        const char *item = m.items[i] ? m.items[i] : "";
        if (!std::strcmp(item, "---")) {
            jpopupmenu_addseparator(menu);
            continue;
        }
        const char *shortcut = m.shortcuts[i];
        if (shortcut && *shortcut)
            jpopupmenu_additemwithshortcut(menu, int(i + 1), item, nullptr, m.checked[i], 0,
                                           nullptr, nullptr, shortcut);
        else
            jpopupmenu_additem(menu, int(i + 1), item, nullptr, m.checked[i], 0, nullptr);
    }
    return menu;
}

} // namespace

extern "C" {

qlong jbox_boxcontextmenu(object *box, object *view) {
    if (!box)
        return 0;
    object *o = jbox_get_object(box);
    if (!o)
        o = box;
    MenuItems m, own;
    collect_parameter_items(o, m);
    const qlong params = m.count;
    ContextMenuFn fn = own_menu(o);
    m.count += collect_own_items(o, fn, m, own);
    if (m.count == 0)
        return 0;
    t_jpopupmenu *menu = make_menu(o, m);
    if (!menu)
        return 0;
    const int chosen = jpopupmenu_popup_nearbox(menu, box, view, 0);
    jpopupmenu_destroy(menu);
    if (chosen > params && chosen <= m.count) {
        qlong n = chosen - params;
        fn(o, &n, own.items, own.shortcuts, own.checked);
    } else if (chosen >= 1 && chosen <= params) {
        if (auto act = qor::boxes_hooks().parameter_contextaction)
            act(o, chosen - 1);
    }
    return m.count;
}

} // extern "C"
