/*
** projects/view/project_window.cpp
** The project window: a locked patcher the project generates for itself,
** holding its view box, a one-pixel separator and the details pane, shown
** at the rectangle the project keeps. The project owns the window's first
** view, so the window's commands reach it.
*/
#include "projects/project/project_internal.h"
#include "projects/view/project_view.h"

#include "graphics/lookandfeel/theme_colour.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcherview/view/patcherview_commands.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace qor::project {
namespace {

// Turns the kept rectangle into the settings the window's patcher is made from. The four numbers
// are left, top, width and height, so {100, 80, 400, 500} is a window 400 wide and 500 high. Null
// when no dictionary could be made.
dictionary *window_settings(ProjectRecord *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    generated_put_floats(d, "defrect", {x->rect[0], x->rect[1], x->rect[2], x->rect[3]});
    generated_put_floats(d, "rect", {x->rect[0], x->rect[1], x->rect[2], x->rect[3]});
    dictionary_appendsym(d, gensym("toolbarid"), gensym("projectwindow"));
    dictionary_appendlong(d, gensym("enablehscroll"), 0);
    dictionary_appendlong(d, gensym("enablevscroll"), 0);
    dictionary_appendlong(d, gensym("locked"), 1);
    return d;
}

// Makes one box in the patcher from a small dictionary, which is freed here whether or not the box
// came out.
object *box_of(object *patcher, const char *classname, std::initializer_list<double> rect) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, gensym("qorclass"), gensym(classname));
    generated_put_floats(d, "patching_rect", rect);
    object *box = newobject_fromdictionary(patcher, d);
    object_free(d);
    // A box of another class than the one asked for counts as no box. Comparing pointers is
    // enough, since gensym gives one symbol per name.
    if (box && object_classname(box) != gensym(classname))
        return nullptr;
    return box;
}

// A window's toolbar and menus send their commands to the view, which
// hands each on to its owner, the project, when it knows the name.
qlong view_does_nothing(void *, symbol *, void *, void *, void *) { return 0; }
qlong view_cannot(object *, symbol *) { return 0; }

// The commands are added to the view class itself, so one successful pass serves every later
// window. If the class isn't found, the flag stays false and the next window shown tries again.
void pass_commands_to_owner() {
    static bool passed = false;
    qorclass *view = class_findbyname(gensym("nobox"), gensym("patcherview"));
    if (passed || !view)
        return;
    for (const char *name : command_names())
        if (class_method(view, gensym(name)) == as_method(method_false))
            patcherview_addcommand(view, as_method(view_does_nothing), as_method(view_cannot), name,
                                   0);
    passed = true;
}

} // namespace

// A non-null windowpatcher means the window exists, and a second call just brings it to the front.
// The field is set only once the view box is made, so a failed attempt leaves it as it was and can
// be repeated.
void project_window_show(ProjectRecord *x) {
    if (x->windowpatcher) {
        object_method(x->windowpatcher, gensym("front"));
        return;
    }
    object *p = generated_patcher_new(window_settings(x));
    if (!p) {
        object_error(&x->ob, "could not make the project window");
        return;
    }
    object_attr_setsym(p, gensym("title"), x->name);
    object_attr_setchar(p, gensym("presentation"), 0);
    object_attr_setchar(p, gensym("noedit"), 1);
    object_attr_setchar(p, gensym("locked"), 1);
    const double w = x->rect[2], h = x->rect[3];
    object *view = box_of(p, "projectview", {0, 1, w, h});
    // The lower two boxes are placed up from the bottom edge: with a height of 500 the separator
    // is at 382 and the details start at 383, directly below it.
    object *separator = box_of(p, "panel", {0, h - 118, w + 1, 1});
    object *details = box_of(p, "markup", {0, h - 117, w + 1, 119});
    // Only the view is essential. The separator and details may be null, and are then stored as
    // null.
    if (!view) {
        object_error(&x->ob, "could not make the project view");
        object_free(p);
        return;
    }
    object_attr_setobj(view, gensym("model"), &x->ob);
    if (separator) {
        const jrgba line = theme_jrgba("inspector_headerline", {0.5, 0.5, 0.5, 1});
        atom c[4];
        atom_setfloat(c, line.red);
        atom_setfloat(c + 1, line.green);
        atom_setfloat(c + 2, line.blue);
        atom_setfloat(c + 3, line.alpha);
        object_attr_setvalueof(separator, gensym("bgcolor"), 4, c);
    }
    if (details) {
        object_attr_setobj(details, gensym("listener"), &x->ob);
        object_attr_setsym(details, gensym("listenermessage"), gensym("linkaction"));
    }
    x->windowpatcher = p;
    x->viewbox = view;
    x->detailseparator = separator;
    x->detailtext = details;
    object_attach_byptr_register(x, p, gensym("nobox"));
    object_method(p, gensym("vis"));
    pass_commands_to_owner();
    // The first view is asked for after the window is made visible; without one, watchedview isn't
    // touched and no owner is set.
    if (object *first = jpatcher_get_firstview(p)) {
        x->watchedview = first;
        object_attach_byptr_register(x, first, gensym("nobox"));
        if (object_attr_get(first, gensym("owner")))
            object_attr_setobj(first, gensym("owner"), &x->ob);
    }
    project_resized(x);
}

} // namespace qor::project
