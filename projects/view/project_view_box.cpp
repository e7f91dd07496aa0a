/*
** projects/view/project_view_box.cpp
** The "projectview" box: its model, attached so that a model freed first
** leaves an empty tree rather than a pointer to nothing; its name, drag
** role and filter; the component it gives each patcher view; and the
** messages its model and window send it.
*/
#include "projects/view/project_view.h"
#include "projects/view/project_view_component.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <new>

namespace qor::projectview {
namespace {

// Connects the box object to its model on one side and its toolkit tree on the other. Setting the
// model or the filter ends in refresh, which has the component rebuild its rows by querying the
// model through model_of. The box attaches to the model and to the visible patcher view, so that
// projectview_notify can drop either pointer when its object is freed. The component may be
// absent, so code that uses it tests for null first. initclass must run before a box is made,
// since projectview_new needs s_class.
constexpr qlong kBoxFlags = 67; // drawn first in, no border, keeps its size
qorclass *s_class = nullptr;
double s_item_height = 24.0;

void init(jbox *b) {
    auto *x = reinterpret_cast<ProjectViewBox *>(b);
    x->component = nullptr;
    x->patcherview = nullptr;
    x->dragrole = x->name = gensym("");
    // A filter already present at this point is kept, while the name and drag role start out
    // empty.
    if (!x->filtertext)
        x->filtertext = gensym("");
}

void *projectview_new(symbol *, qlong argc, atom *argv) {
    return box_from_dictionary(s_class, kBoxFlags, argc, argv, init);
}

// Runs before a new model is stored and when the box is freed. Detaching needs the old pointer, so
// it comes before the fields are cleared; a numeric model was never attached and is skipped.
void forget_model(ProjectViewBox *x) {
    if (x->model_is_object && x->model)
        object_detach_byptr(x, x->model);
    x->model = nullptr;
    x->model_is_object = 0;
    x->model_number = 0;
}

void projectview_free(ProjectViewBox *x) {
    forget_model(x);
    if (x->patcherview)
        object_detach_byptr(x, x->patcherview);
    x->patcherview = nullptr;
    // The view owns the component, which may outlive the box, so it is told to drop its box
    // pointer rather than deleted. jbox_free comes last because the steps above still use the
    // box's fields.
    if (x->component)
        x->component->forget_box();
    x->component = nullptr;
    jbox_free(&x->b);
}

void refresh(ProjectViewBox *x) {
    if (x->component)
        x->component->regenerateTree();
    jbox_redraw(&x->b);
}

qerr model_set(ProjectViewBox *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const qlong type = atom_gettype(argv);
    if (type == ATOM_OBJ) {
        object *m = static_cast<object *>(atom_getobj(argv));
        // The old model goes after the type check, so an atom of a wrong type leaves the current
        // model in place. A null object clears the model and leaves the number at 0.
        forget_model(x);
        if (m) {
            x->model = m;
            x->model_is_object = 1;
            object_attach_byptr(x, m);
        }
    } else if (type == ATOM_LONG || type == ATOM_FLOAT) {
        forget_model(x);
        x->model_number = atom_getlong(argv);
    } else {
        object_error(&x->b.b_ob, "model: an object or a number");
        return QERR_BADARG;
    }
    refresh(x);
    return QERR_NONE;
}

qerr model_get(ProjectViewBox *x, object *, qlong *argc, atom **argv) {
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 1;
    if (x->model_is_object)
        atom_setobj(*argv, x->model);
    else
        atom_setlong(*argv, x->model_number);
    return QERR_NONE;
}

qerr filtertext_set(ProjectViewBox *x, object *, qlong argc, atom *argv) {
    symbol *s = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    if (!s)
        s = gensym("");
    // Symbols are unique per text, so comparing pointers is enough; an unchanged filter does not
    // cost a rebuild.
    if (s == x->filtertext)
        return QERR_NONE;
    x->filtertext = s;
    refresh(x);
    return QERR_NONE;
}

void *projectview_notify(ProjectViewBox *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == gensym("free") && x->model_is_object && sender == x->model) {
        // Cleared before refresh, which would otherwise query a model that is going away. With the
        // model gone the rebuild counts zero categories and the tree ends up empty.
        x->model = nullptr;
        x->model_is_object = 0;
        refresh(x);
        return nullptr;
    }
    if (msg == gensym("free") && sender == x->patcherview) {
        x->patcherview = nullptr;
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void newpatcherview(ProjectViewBox *x, object *view) {
    // The constructor already fills the tree through the box, so the rows exist before the view
    // receives the component.
    auto *c = new (std::nothrow) ProjectViewComponent(x, view);
    if (!c)
        return;
    c->setVisible(true);
    x->component = c;
    object_method(view, gensym("setcontainedcomponent"), x, c);
}

// Freeing a view needs no work here: the component's destructor clears the box's pointer if it
// still refers to that component.
void nothing(ProjectViewBox *, object *) {}

void patcherview_vis(ProjectViewBox *x, object *view) {
    if (x->patcherview == view)
        return;
    // One view is tracked at a time, so the previous one is detached before its pointer is
    // overwritten.
    if (x->patcherview)
        object_detach_byptr(x, x->patcherview);
    x->patcherview = view;
    object_attach_byptr_register(x, view, gensym("nobox"));
}

void patcherview_invis(ProjectViewBox *x, object *view) {
    // A late message from a view that is no longer the tracked one must not clear its successor.
    if (x->patcherview != view)
        return;
    object_detach_byptr(x, view);
    x->patcherview = nullptr;
}

void size(ProjectViewBox *x, double height) {
    set_item_height(height);
    // Row heights come from item_height(), so the tree has to lay itself out again.
    if (x->component)
        x->component->root().treeHasChanged();
    jbox_redraw(&x->b);
}

void getname(ProjectViewBox *x, symbol **out) {
    if (out)
        *out = x->name;
}
void setname(ProjectViewBox *x, symbol *name) { x->name = name ? name : gensym(""); }

void getselection(ProjectViewBox *x, void **category, symbol **name) {
    if (!x->component)
        return;
    // Headers are not ProjectItem, so with a header or nothing selected both outputs stay as the
    // caller set them.
    if (auto *item = dynamic_cast<ProjectItem *>(x->component->tree().getSelectedItem(0))) {
        if (category)
            *category = item->category();
        if (name)
            *name = item->name();
    }
}

void restoreselection(ProjectViewBox *x, void *category, symbol *name) {
    if (!x->component || !category || !name || !name->name[0])
        return;
    ProjectCategoryHeaderItem &root = x->component->root();
    for (int i = 0; i < root.getNumSubItems(); i++) {
        auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(root.getSubItem(i));
        if (!header || header->category() != category)
            continue;
        // Looks at the rows directly under the header; dependencies nested below an item are not
        // searched.
        for (int k = 0; k < header->getNumSubItems(); k++)
            if (auto *item = dynamic_cast<ProjectItem *>(header->getSubItem(k));
                item && item->name() == name) {
                // Deselects other rows first and notifies the row, which reports the selection to
                // the model.
                item->setSelected(true, true);
                return;
            }
    }
}

void deselect(ProjectViewBox *x) {
    if (x->component)
        if (juce::TreeViewItem *item = x->component->tree().getSelectedItem(0))
            item->setSelected(false, true);
}

} // namespace

object *model_of(ProjectViewBox *x) { return x && x->model_is_object ? x->model : nullptr; }
double item_height() { return s_item_height; }
void set_item_height(double height) { s_item_height = height; }

void initclass() {
    if (s_class)
        return;
    qorclass *c = class_new("projectview", as_method(projectview_new), as_method(projectview_free),
                            sizeof(ProjectViewBox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const struct {
        const char *name;
        method fn;
    } messages[] = {
        {"notify", as_method(projectview_notify)},
        {"newpatcherview", as_method(newpatcherview)},
        {"freepatcherview", as_method(nothing)},
        {"patcherview_vis", as_method(patcherview_vis)},
        {"patcherview_invis", as_method(patcherview_invis)},
        {"getname", as_method(getname)},
        {"setname", as_method(setname)},
        {"getselection", as_method(getselection)},
        {"restoreselection", as_method(restoreselection)},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_addmethod(c, as_method(size), "size", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(refresh), "refresh", 0);
    class_addmethod(c, as_method(deselect), "deselect", 0);
    // Declared as an object, but the accessors also take and return a number, kept in
    // model_number.
    class_addattr(c, attr_offset_new(gensym("model"), gensym("object"), 0, as_method(model_get),
                                     as_method(model_set), offsetof(ProjectViewBox, model)));
    class_attr_addattr_parse(c, gensym("model"), gensym("invisible"), gensym("long"), 0, "1");
    class_addattr(c, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(ProjectViewBox, dragrole)));
    class_addattr(c, attr_offset_new(gensym("filtertext"), gensym("symbol"), 0, nullptr,
                                     as_method(filtertext_set),
                                     offsetof(ProjectViewBox, filtertext)));
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0,
                             "0. 0. 200. 200.");
    class_register(gensym("box"), c);
    s_class = c;
}

} // namespace qor::projectview
