/*
** patcherview/dragdrop/jdrag.cpp
** The drag descriptor's least form: items and collected actions in a
** nobox object, boxes made at the drop location through the patcher's
** "newobject", and a drop that runs one action once per item. The menu
** that offers several actions waits for the canvas; until then the
** chosen action (the first unless one was chosen) runs.
*/
#include "patcherview/dragdrop/jdrag.h"

#include "core/classes/class_record.h"
#include "patcher/editing/patcher_editing.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

struct DragItem {
    symbol *role;
    symbol *text;
    object *thing;
};

struct DragAction {
    object *receiver;
    symbol *message;
    std::string label;
    symbol *argument;
};

struct t_jdrag {
    object d_ob;
    std::vector<DragItem> *items;
    std::vector<DragAction> *actions;
    object *receiver; // the patcher of the drop under way
    double x, y;
    qlong wantsmenu;
    qlong choice;     // chosen ahead of the drop; -1: none yet
    bool menuopen;    // the drop waits for the menu's choice
    object *menuview; // the view of that drop
};

qorclass *g_class = nullptr;
std::once_flag g_once;

t_jdrag *rec(object *drag) {
    return drag && g_class && object_class(drag) == g_class ? reinterpret_cast<t_jdrag *>(drag)
                                                            : nullptr;
}

void *jdrag_new_instance(symbol *, qlong, atom *) {
    auto *x = static_cast<t_jdrag *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->items = new std::vector<DragItem>;
    x->actions = new std::vector<DragAction>;
    x->receiver = nullptr;
    x->x = x->y = 0;
    x->wantsmenu = 0;
    x->choice = -1;
    x->menuopen = false;
    x->menuview = nullptr;
    return x;
}

void jdrag_free(t_jdrag *x) {
    delete x->items;
    delete x->actions;
}

object *patcher_of(t_jdrag *x, object *view) {
    if (view && object_classname(view) == gensym("patcherview"))
        return reinterpret_cast<patcherview *>(view)->v_patcher;
    return x->receiver;
}

// The box dictionary's rectangle moved to the drop location.
void place(dictionary *box, double x, double y) {
    atom rect[4];
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, 100);
    atom_setfloat(rect + 3, 22);
    qlong count = 0;
    atom *old = nullptr;
    if (dictionary_getatoms(box, gensym("patching_rect"), &count, &old) == QERR_NONE && count == 4) {
        rect[2] = old[2];
        rect[3] = old[3];
    }
    dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
}

// Runs the action once per item with (drag, index, view, argument).
void run_action(t_jdrag *d, size_t chosen, object *view) {
    const DragAction action = (*d->actions)[chosen];
    object *drag = &d->d_ob;
    for (qlong i = 0; i < qlong(d->items->size()); i++)
        object_method(action.receiver ? action.receiver : d->receiver, action.message, drag,
                      reinterpret_cast<void *>(i), view, action.argument);
}

} // namespace

extern "C" {

void jdrag_initclass(void) {
    std::call_once(g_once, [] {
        qorclass *c = class_new("jdrag", qor::as_method(jdrag_new_instance),
                                qor::as_method(jdrag_free), sizeof(t_jdrag), nullptr, ATOM_GIMME, 0);
        if (!c)
            return;
        class_register(gensym("nobox"), c);
        g_class = c;
    });
}

object *jdrag_new(void) {
    jdrag_initclass();
    return g_class ? static_cast<object *>(object_new(gensym("nobox"), gensym("jdrag"))) : nullptr;
}

void jdrag_additem(object *drag, symbol *role, symbol *text, object *o) {
    if (t_jdrag *x = rec(drag))
        x->items->push_back({role ? role : gensym(""), text ? text : gensym(""), o});
}

void jdrag_setwantsmenu(object *drag, qlong wants) {
    if (t_jdrag *x = rec(drag))
        x->wantsmenu = wants;
}

void jdrag_setchoice(object *drag, qlong index) {
    if (t_jdrag *x = rec(drag))
        x->choice = index;
}

symbol *jdrag_getactionmessage(object *drag, qlong index) {
    t_jdrag *x = rec(drag);
    return x && index >= 0 && size_t(index) < x->actions->size() ? (*x->actions)[size_t(index)].message
                                                                 : nullptr;
}

const char *jdrag_getactionlabel(object *drag, qlong index) {
    t_jdrag *x = rec(drag);
    return x && index >= 0 && size_t(index) < x->actions->size()
               ? (*x->actions)[size_t(index)].label.c_str()
               : nullptr;
}

void jdrag_clearactions(object *drag) {
    if (t_jdrag *x = rec(drag))
        x->actions->clear();
}

qlong jdrag_itemcount(object *drag) {
    t_jdrag *x = rec(drag);
    return x ? qlong(x->items->size()) : 0;
}

qlong jdrag_actioncount(object *drag) {
    t_jdrag *x = rec(drag);
    return x ? qlong(x->actions->size()) : 0;
}

qlong jdrag_matchdragrole(object *drag, symbol *role, qlong *item) {
    t_jdrag *x = rec(drag);
    if (!x)
        return 0;
    for (size_t i = 0; i < x->items->size(); i++)
        if ((*x->items)[i].role == role) {
            if (item)
                *item = qlong(i);
            return 1;
        }
    return 0;
}

symbol *jdrag_getitemsymbol(object *drag, qlong index) {
    t_jdrag *x = rec(drag);
    return x && index >= 0 && size_t(index) < x->items->size() ? (*x->items)[size_t(index)].text
                                                               : nullptr;
}

object *jdrag_getobject(object *drag, qlong index) {
    t_jdrag *x = rec(drag);
    return x && index >= 0 && size_t(index) < x->items->size() ? (*x->items)[size_t(index)].thing
                                                               : nullptr;
}

void jdrag_getlocation(object *drag, qlong, double *px, double *py) {
    t_jdrag *x = rec(drag);
    if (px)
        *px = x ? x->x : 0;
    if (py)
        *py = x ? x->y : 0;
}

void jdrag_add_iterated(object *drag, object *receiver, symbol *message, const char *label,
                        symbol *argument) {
    t_jdrag *x = rec(drag);
    if (!x || !message)
        return;
    x->receiver = receiver;
    x->actions->push_back({receiver, message, label ? label : "", argument});
}

object *jdrag_createobject(object *drag, object *view, dictionary *box, qlong index) {
    t_jdrag *x = rec(drag);
    object *patcher = x ? patcher_of(x, view) : nullptr;
    if (!patcher || !box)
        return nullptr;
    place(box, x->x + 25.0 * double(index), x->y + 25.0 * double(index));
    atom a, result;
    atom_setobj(&a, box);
    atom_setobj(&result, nullptr);
    if (jpatcher_newobject(patcher, gensym("newobject"), 1, &a, &result) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(atom_getobj(&result));
}

object *jdrag_createnewobj(object *drag, object *view, const char *classtext, const char *args,
                           qlong index) {
    if (!classtext || !*classtext)
        return nullptr;
    std::string text(classtext);
    if (args && *args)
        text.append(" ").append(args);
    dictionary *box = dictionary_new();
    if (!box)
        return nullptr;
    dictionary_appendsym(box, gensym("qorclass"), gensym("newobj"));
    dictionary_appendstring(box, gensym("text"), text.c_str());
    object *made = jdrag_createobject(drag, view, box, index);
    object_free(box);
    return made;
}

object *jdrag_createmessage(object *drag, object *view, symbol *selector, qlong argc, atom *argv,
                            qlong index) {
    std::vector<atom> all;
    if (selector && selector->name[0]) {
        atom s;
        atom_setsym(&s, selector);
        all.push_back(s);
    }
    for (qlong i = 0; argv && i < argc; i++)
        all.push_back(argv[i]);
    qlong size = 0;
    char *text = nullptr;
    if (!all.empty() && atom_gettext(qlong(all.size()), all.data(), &size, &text, 0) != QERR_NONE)
        return nullptr;
    dictionary *box = dictionary_new();
    if (box) {
        dictionary_appendsym(box, gensym("qorclass"), gensym("message"));
        dictionary_appendstring(box, gensym("text"), text ? text : "");
    }
    sysmem_freeptr(text);
    object *made = box ? jdrag_createobject(drag, view, box, index) : nullptr;
    if (box)
        object_free(box);
    return made;
}

void jdrag_process_drop(object *drag, object *receiver, object *view, double x, double y) {
    t_jdrag *d = rec(drag);
    if (!d || d->actions->empty())
        return;
    d->receiver = receiver;
    d->x = x;
    d->y = y;
    d->menuopen = false;
    const bool menu = d->actions->size() > 1 || d->wantsmenu || OptionKeyDown();
    if (!menu)
        return run_action(d, 0, view);
    // A choice made ahead (a scripted drop) runs at once; otherwise the
    // menu of the actions waits for the user's choice.
    if (d->choice >= 0 && size_t(d->choice) < d->actions->size())
        return run_action(d, size_t(d->choice), view);
    d->menuopen = true;
    d->menuview = view;
}

qlong jdrag_menuisopen(object *drag) {
    t_jdrag *d = rec(drag);
    return d && d->menuopen ? 1 : 0;
}

qerr jdrag_choosemenuitem(object *drag, qlong index) {
    t_jdrag *d = rec(drag);
    if (!d || !d->menuopen || index < 0 || size_t(index) >= d->actions->size())
        return -1;
    d->menuopen = false;
    run_action(d, size_t(index), d->menuview);
    return 0;
}

void jdrag_dismissmenu(object *drag) {
    if (t_jdrag *d = rec(drag))
        d->menuopen = false;
}

} // extern "C"
