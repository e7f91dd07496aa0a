/*
** files/xml/xmltree_links.cpp
** The tree's links: appending, inserting, replacing and removing
** children, sorting them, and collecting nodes by name. Link changes
** hold the global critical region; nodes leave it before they are freed.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/systhread.h"

#include <vector>

namespace qor {
namespace {

// Holds the global critical region for one scope, so early returns leave it too. Copying is
// deleted because a copy would exit the region a second time.
struct Region {
    Region() { critical_enter(nullptr); }
    ~Region() { critical_exit(nullptr); }
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
};

// A parent without an owner, such as the document node itself, becomes the owner of its children.
xmltree_node *owner_for(xmltree_node *parent) { return parent->n_owner ? parent->n_owner : parent; }

// First, last and sibling links from the list's order.
void relink(xmltree_node *parent) {
    // The list is the authority here and the links are rebuilt from it: for A, B, C, the first
    // child is A, B lies between A and C, and the last is C. Null entries are stepped over, and an
    // empty or absent list leaves both ends null.
    linklist *list = parent->n_children;
    const qlong n = list ? linklist_getsize(list) : 0;
    xmltree_node *before = nullptr;
    parent->n_firstchild = parent->n_lastchild = nullptr;
    for (qlong i = 0; i < n; i++) {
        auto *child = static_cast<xmltree_node *>(linklist_getindex(list, i));
        if (!child)
            continue;
        child->n_prev = before;
        child->n_next = nullptr;
        if (before)
            before->n_next = child;
        else
            parent->n_firstchild = child;
        before = child;
    }
    parent->n_lastchild = before;
}

// Sets parent and owner on this node alone; descendants it already has keep their own.
void adopt(xmltree_node *parent, xmltree_node *node) {
    node->n_parent = parent;
    node->n_owner = owner_for(parent);
}

// The tree's own lists change only inside the global critical region, so
// they need no lock of their own (one mutex a parent would cost more than
// the node).
bool ensure_children(xmltree_node *parent) {
    if (!parent->n_children)
        parent->n_children = linklist_new_readonly(1);
    return parent->n_children != nullptr;
}

bool is_child(xmltree_node *parent, xmltree_node *node) {
    // A negative index means the node is not in this parent's list.
    return parent->n_children && node && linklist_objptr2index(parent->n_children, node) >= 0;
}

void collect(xmltree_node *x, symbol *name, linklist *found) {
    // The starting node is tested too, and a match is listed before its descendants, so results
    // come in document order.
    if (x->n_name == name)
        linklist_append(found, x);
    for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
        collect(c, name, found);
}

// A stable merge whose comparison may be any answer at all.
void merge_sort(std::vector<void *> &items, xmltree_compare compare, void *argument) {
    if (items.size() < 2)
        return;
    // With an odd count the right half gets the extra item: three items split into one and two.
    std::vector<void *> left(items.begin(), items.begin() + items.size() / 2);
    std::vector<void *> right(items.begin() + items.size() / 2, items.end());
    merge_sort(left, compare, argument);
    merge_sort(right, compare, argument);
    size_t i = 0, j = 0, k = 0;
    // A nonzero answer takes the left item. With a "less or equal" comparison, 3 against the
    // sorted 1, 2 yields 1, 2, then the leftover 3. The bounds rest on the indexes alone, so an
    // inconsistent comparison spoils the order but cannot run past either half.
    while (i < left.size() && j < right.size())
        items[k++] = compare(left[i], right[j], argument) ? left[i++] : right[j++];
    while (i < left.size())
        items[k++] = left[i++];
    while (j < right.size())
        items[k++] = right[j++];
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr xmltree_node_appendchild(xmltree_node *parent, xmltree_node *node) {
    if (!parent || !node)
        return QERR_GENERIC;
    Region region;
    if (!ensure_children(parent))
        return QERR_OUTOFMEM;
    linklist_append(parent->n_children, node);
    adopt(parent, node);
    // The old last child must be read before it is overwritten below. Linking at the end this way
    // avoids a relink over all the siblings.
    node->n_prev = parent->n_lastchild;
    node->n_next = nullptr;
    if (parent->n_lastchild)
        parent->n_lastchild->n_next = node;
    else
        parent->n_firstchild = node;
    parent->n_lastchild = node;
    return QERR_NONE;
}

qerr xmltree_node_insertbefore(xmltree_node *parent, xmltree_node *node, xmltree_node *reference) {
    if (!parent || !node)
        return QERR_GENERIC;
    Region region;
    if (!ensure_children(parent))
        return QERR_OUTOFMEM;
    // Without a reference, or with one that is not a child of this parent, the node goes to the
    // front: X into A, B gives X, A, B, while reference B gives A, X, B.
    if (reference && is_child(parent, reference))
        linklist_insertbeforeobjptr(parent->n_children, node, reference);
    else
        linklist_insertindex(parent->n_children, node, 0);
    adopt(parent, node);
    relink(parent);
    return QERR_NONE;
}

qerr xmltree_node_replacechild(xmltree_node *parent, xmltree_node *node, xmltree_node *old) {
    if (!parent || !old || !parent->n_children)
        return QERR_GENERIC;
    {
        Region region;
        // A null replacement or an old node from elsewhere changes nothing, frees nothing and
        // still reports success.
        if (!node || !is_child(parent, old))
            return QERR_NONE;
        linklist_substitute(parent->n_children, old, node);
        adopt(parent, node);
        relink(parent);
    }
    // The inner block has ended, so the region is already left when the old node is freed.
    object_free(old);
    return QERR_NONE;
}

qerr xmltree_node_removechild(xmltree_node *parent, xmltree_node *child) {
    if (!parent || !child || !parent->n_children)
        return QERR_GENERIC;
    {
        Region region;
        if (!is_child(parent, child))
            return QERR_NONE;
        // Takes the child out without freeing it, so the free can wait until the region is left.
        linklist_chuckobject(parent->n_children, child);
        relink(parent);
    }
    object_free(child);
    return QERR_NONE;
}

void xmltree_node_removeallchildren(xmltree_node *x) {
    if (!x)
        return;
    linklist *children = nullptr;
    {
        Region region;
        // Detaching the whole list at once leaves the parent consistently empty before the slower
        // freeing starts outside the region.
        children = x->n_children;
        x->n_children = nullptr;
        x->n_firstchild = x->n_lastchild = nullptr;
    }
    if (children)
        object_free(children);
}

qlong xmltree_node_haschildnodes(xmltree_node *x) {
    // The size is tested as well because a list emptied by removals stays attached to its parent.
    return x && x->n_children && linklist_getsize(x->n_children) > 0;
}

qerr xmltree_node_sortchildlist(xmltree_node *x, xmltree_compare compare, void *argument) {
    if (!x || !x->n_children || linklist_getsize(x->n_children) == 0 || !compare)
        return QERR_GENERIC;
    Region region;
    std::vector<void *> items;
    // The order comes from the sibling links, so these must agree with the list before the sort.
    // The comparison then runs with the region held.
    for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
        items.push_back(c);
    merge_sort(items, compare, argument);
    // The list is emptied without freeing the nodes, which go back in sorted order; relink then
    // rebuilds the sibling links to match.
    while (linklist_getsize(x->n_children) > 0)
        linklist_chuckindex(x->n_children, 0);
    for (void *item : items)
        linklist_append(x->n_children, item);
    relink(x);
    return QERR_NONE;
}

xmltree_node *xmltree_node_clonenode(xmltree_node *, qlong) { return nullptr; }

linklist *xmltree_document_getelementsbytagname(xmltree_node *x, symbol *name) {
    if (!x)
        return nullptr;
    linklist *found = linklist_new();
    if (!found)
        return nullptr;
    collect(x, name, found);
    // No match gives the caller null, never an empty list. A returned list holds the tree's own
    // nodes, not copies.
    if (linklist_getsize(found) == 0) {
        linklist_chuck(found);
        return nullptr;
    }
    return found;
}

linklist *xmltree_element_getelementsbytagname(xmltree_node *x, symbol *name) {
    return xmltree_document_getelementsbytagname(x, name);
}

} // extern "C"
