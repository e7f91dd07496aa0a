/*
** patcherview/overlays/draglist.cpp
** "draglist": an owner's items shown inside its box in every view, as a
** tree list and, when made with a grid, a hidden thumbnail grid stacked
** with it. The owner's box in a view frees the components when the view
** closes, so the list holds the last ones by safe pointer and skips
** those gone.
*/
#include "patcherview/overlays/double_holder_component.h"
#include "patcherview/overlays/drag_list_components.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

struct t_draglist {
    object ob;
    object *owner;
    object *view;
    char hasGrid;
    void *root;
    juce::Component::SafePointer<DragListTree> *tree;
    juce::Component::SafePointer<DoubleHolderComponent> *holder;
    juce::Component::SafePointer<DragListGrid> *grid;
    double rowSize;
};

qorclass *g_class = nullptr;

void redraw_owner(t_draglist *x) {
    object *box = nullptr;
    if (x->owner)
        object_obex_lookup(x->owner, gensym("#B"), reinterpret_cast<void **>(&box));
    if (box)
        jbox_redraw(reinterpret_cast<jbox *>(box));
}

void *draglist_new(object *owner, qlong hasGrid) {
    auto *x = static_cast<t_draglist *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->hasGrid = hasGrid ? 1 : 0;
    x->tree = new juce::Component::SafePointer<DragListTree>;
    x->holder = new juce::Component::SafePointer<DoubleHolderComponent>;
    x->grid = new juce::Component::SafePointer<DragListGrid>;
    x->rowSize = DragListTree::kDefaultRowSize;
    return x;
}

// The components belong to the views that show them.
void draglist_free(t_draglist *x) {
    delete x->tree;
    delete x->holder;
    delete x->grid;
}

void *draglist_newpatcherview(t_draglist *x, object *view) {
    x->view = view;
    auto &hooks = qor::view_hooks();
    DragListTree *tree = hooks.draglist_tree_new ? hooks.draglist_tree_new(view, &x->ob, x->owner)
                                                 : new DragListTree;
    tree->setRowSize(x->rowSize);
    tree->setVisible(true);
    juce::Component *shown = tree;
    if (x->hasGrid) {
        DragListGrid *grid = hooks.draglist_grid_new
                                 ? hooks.draglist_grid_new(&x->ob, x->owner, view)
                                 : new DragListGrid;
        grid->setVisible(false);
        auto *holder = new DoubleHolderComponent(tree, grid);
        *x->grid = grid;
        *x->holder = holder;
        shown = holder;
    }
    x->root = tree->getRoot();
    *x->tree = tree;
    // The owner's box component keeps what it is handed; a view without
    // that box leaves the components to nobody, so they go here.
    if (object_method(view, gensym("setcontainedcomponent"), x->owner, shown)) {
        delete shown;
        x->root = nullptr;
    }
    return x->root;
}

void *draglist_freepatcherview(t_draglist *, object *) { return nullptr; }

void draglist_size(t_draglist *x, double size) {
    if (size == x->rowSize)
        return;
    x->rowSize = size;
    if (DragListTree *tree = x->tree->getComponent()) {
        tree->treeChanged();
        tree->setRowSize(size);
    }
    redraw_owner(x);
}

void draglist_refresh(t_draglist *x) {
    if (DragListTree *tree = x->tree->getComponent())
        tree->regenerateTree();
    if (DragListGrid *grid = x->grid->getComponent())
        grid->regenerateContent();
    redraw_owner(x);
}

void draglist_bgcolor(t_draglist *x, const jrgba *colour) {
    if (!colour)
        return;
    if (DragListTree *tree = x->tree->getComponent())
        tree->setBackground(*colour);
}

void draglist_showview(t_draglist *x, qlong which) {
    if (!x->hasGrid)
        return;
    if (DoubleHolderComponent *holder = x->holder->getComponent())
        holder->showComponent(which ? 1 : 0);
}

void cant(qorclass *c, method m, const char *name) { class_addmethod(c, m, name, ATOM_CANT, 0); }

} // namespace

extern "C" void draglist_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("draglist", qor::as_method(draglist_new),
                                qor::as_method(draglist_free), sizeof(t_draglist), nullptr,
                                ATOM_CANT, 0);
        cant(c, qor::as_method(draglist_newpatcherview), "newpatcherview");
        cant(c, qor::as_method(draglist_freepatcherview), "freepatcherview");
        class_addmethod(c, qor::as_method(draglist_size), "size", ATOM_FLOAT, 0);
        class_addmethod(c, qor::as_method(draglist_refresh), "refresh", 0);
        cant(c, qor::as_method(draglist_bgcolor), "bgcolor");
        cant(c, qor::as_method(draglist_showview), "showview");
        class_register(gensym("nobox"), c);
        g_class = c;
    });
}
