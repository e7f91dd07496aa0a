/*
** dataview/table/tree/jdatatree.cpp
** The tree object and its items: the classes, the root item and the
** toolkit view made for a patcher view.
*/
#include "dataview/table/tree/jdatatree.h"
#include "dataview/table/tree/data_tree_component.h"
#include "dataview/table/tree/data_tree_item_component.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/registry.h"

#include <mutex>
#include <new>

namespace {

// Pairs the objects for a tree and its items with the toolkit components that show them.
// jdatatree_patchervis makes the view, copies the callbacks into it, asks the owner for a root
// with "populate" and passes that to jdatatree_setrootitem. The tree attaches itself to its root,
// and a notice from the root clears the tree's pointer. The view owns the item components, and
// deleting one frees its object through "free_cb".
qorclass *g_tree = nullptr;
qorclass *g_item = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

void make_classes() {
    g_item = class_new("jdatatreeitem", nullptr, qor::as_method(jdatatreeitem_free), sizeof(t_jdatatreeitem),
                       nullptr, 0);
    class_addmethod(g_item, qor::as_method(jdatatreeitem_free_cb), "free_cb", ATOM_CANT, 0);
    class_register(sym("nobox"), g_item);
    g_tree = class_new("jdatatree", nullptr, qor::as_method(jdatatree_free), sizeof(t_jdatatree), nullptr, 0);
    class_addmethod(g_tree, qor::as_method(jdatatree_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), g_tree);
}

// Detaches before clearing, since the pointer is needed for the detaching. The item itself is not
// freed.
void forget_root(t_jdatatree *tree) {
    if (tree->root)
        object_detach_byptr(tree, tree->root);
    tree->root = nullptr;
}

} // namespace

extern "C" {

void jdatatree_initclass(void) {
    std::call_once(g_once, make_classes);
    jdatatreetest_initclass();
}

t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data) {
    // Lets items be made before jdatatree_initclass has run.
    std::call_once(g_once, make_classes);
    auto *item = static_cast<t_jdatatreeitem *>(object_alloc(g_item));
    if (!item)
        return nullptr;
    item->name = name ? name : sym("");
    item->data = data;
    item->component = new (std::nothrow) DataTreeItemComponent(item, item->name, data);
    if (!item->component) {
        // The component pointer is null here, so the free method has nothing to unlink.
        object_free(item);
        return nullptr;
    }
    return item;
}

// Items die with their components; an item freed first leaves its
// component without an object to call back.
void jdatatreeitem_free(t_jdatatreeitem *item) {
    if (item->component)
        item->component->item = nullptr;
    item->component = nullptr;
}

void jdatatreeitem_free_cb(t_jdatatreeitem *item) {
    post("freeing jdatatreeitem (callback from Component)");
    // Cleared first, so that jdatatreeitem_free does not write into the component being destroyed.
    item->component = nullptr;
    object_free(item);
}

t_jdatatree *jdatatree_new(void) {
    std::call_once(g_once, make_classes);
    return static_cast<t_jdatatree *>(object_alloc(g_tree)); // fields start null
}

void jdatatree_free(t_jdatatree *tree) { forget_root(tree); }

void jdatatree_notify(t_jdatatree *tree, symbol *, symbol *, void *sender, void *) {
    if (sender && sender == tree->root)
        forget_root(tree);
}

void jdatatree_patchervis(t_jdatatree *tree, object *view) {
    if (!tree)
        return;
    auto *c = new (std::nothrow) DataTreeComponent(tree);
    if (!c)
        return;
    if (view)
        object_method(view, sym("setcontainedcomponent"), tree->owner, c);
    tree->component = c;
    // The slots are copied before the root goes in, so that the view's
    // first layout already asks the sub-items callback.
    c->openclose = tree->openclose;
    c->click = tree->click;
    c->dblclick = tree->dblclick;
    c->select = tree->select;
    c->reserved = tree->reserved;
    c->gettext = tree->gettext;
    c->gettextcolor = tree->gettextcolor;
    c->gettextstyle = tree->gettextstyle;
    c->subitems = tree->subitems;
    // Without an owner the root is null, and the view comes up empty.
    auto *root = tree->owner ? static_cast<t_jdatatreeitem *>(object_method(tree->owner, sym("populate"))) : nullptr;
    jdatatree_setrootitem(tree, root);
}

void jdatatree_setrootitem(t_jdatatree *tree, t_jdatatreeitem *item) {
    if (!tree || !tree->component)
        return;
    // Done before the old root component is deleted below: that deletion frees the item object,
    // and the tree must no longer point to it.
    if (tree->root && tree->root != item)
        forget_root(tree);
    juce::TreeViewItem *previous = tree->component->getRootItem();
    if (item && item->component) {
        // Giving the same root again must not delete the component still on show. For a new one
        // the view switches first, so it is not left holding a deleted root.
        if (previous != item->component) {
            tree->component->setRootItem(item->component);
            delete previous; // the view owns what it showed
        }
        if (tree->root != item) {
            tree->root = item;
            // Attached only when the root changes, to match the single detachment in forget_root.
            object_attach_byptr_register(tree, item, sym("nobox"));
        }
    } else {
        tree->component->setRootItem(nullptr);
        delete previous;
        forget_root(tree);
    }
}

} // extern "C"
