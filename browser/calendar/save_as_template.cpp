/*
** browser/calendar/save_as_template.cpp
** The save-as-template pop-up's class: it keeps the name typed into its
** text field and the flag of its number box, and on a release over its
** save button saves the owner's patcher as a template under that name.
** Any click, in or out, then closes it. Nothing in the program builds its
** patcher yet; whoever does hands it the owner view, its own view and
** patcher, and its save button.
*/
#include "browser/calendar/calendar_window.h"

#include "patcher/prototypes/patcher_templates.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

symbol *sym(const char *text) { return gensym(text); }

struct SaveAsTemplate {
    object ob;
    object *owner;      // the patcher view whose patcher is saved
    object *patcher;    // its own, freed when it closes
    object *savebutton; // the box a release must end on
    symbol *name;
    qlong flag;
    char closing;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

void *template_new() {
    auto *x = static_cast<SaveAsTemplate *>(object_alloc(g_class));
    if (x)
        x->name = sym("");
    return x;
}

void template_close(SaveAsTemplate *x) {
    x->closing = 1;
    if (x->owner) {
        object *root = nullptr;
        object_method(x->owner, sym("rootpatcherview"), &root);
        object_method(root ? root : x->owner, sym("removeclickscreen"));
    }
    if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
    x->savebutton = nullptr;
}

void template_free(SaveAsTemplate *x) {
    if (!x->closing)
        template_close(x);
}

void *template_notify(SaveAsTemplate *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!sender)
        return nullptr;
    if (msg == sym("searchtext"))
        x->name = data ? static_cast<symbol *>(data) : sym("");
    else if (msg == sym("modified"))
        x->flag = object_attr_getlong(sender, sym("value"));
    return nullptr;
}

void template_clickinscreen(SaveAsTemplate *x) {
    if (!x->closing)
        template_close(x);
}

void template_mouseup(SaveAsTemplate *x, object *area, object *, qlong, double, double) {
    if (x->closing)
        return;
    if (area && area == x->savebutton && x->owner) {
        if (object *patcher = patcherview_get_patcher(x->owner))
            templates_savepatcher(patcher, x->name, x->flag);
        object_method(x->owner, sym("commandupdate"));
    }
    template_close(x);
}

void make_class() {
    qorclass *c = class_new("saveastemplatewindow", reinterpret_cast<method>(template_new),
                            reinterpret_cast<method>(template_free), sizeof(SaveAsTemplate), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, reinterpret_cast<method>(template_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(template_clickinscreen), "clickinscreen", ATOM_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(template_mouseup), "clickscreen_mouseup", ATOM_CANT, 0);
    // What the one who builds its patcher hands it.
    class_addattr(c, attr_offset_new(sym("ownerview"), sym("object"), 0, nullptr, nullptr,
                                     qlong(offsetof(SaveAsTemplate, owner))));
    class_addattr(c, attr_offset_new(sym("patcher"), sym("object"), 0, nullptr, nullptr,
                                     qlong(offsetof(SaveAsTemplate, patcher))));
    class_addattr(c, attr_offset_new(sym("savebutton"), sym("object"), 0, nullptr, nullptr,
                                     qlong(offsetof(SaveAsTemplate, savebutton))));
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" void saveastemplatewindow_initclass(void) { std::call_once(g_once, make_class); }
