/*
** patcher/patcher_object.cpp
** The patcher object as the object system sees it: class "jpatcher" with
** its window rectangle, its nesting, a first view, a message bar and the
** outlets-disabled byte. The document, its boxes, lines and editing come
** with the full patcher and take this record over.
*/
#include "patcher/patcher_entries.h"
#include "patcher/patcher_services.h"

#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps a tree of patchers and, for each, a list of messages for the user. Outside calls bring
// plain object pointers and pass them through as_patcher, which yields null for what is not a
// patcher, so they fall back quietly. Each link of the tree is held at both ends, p_parent in the
// child and children in the parent, and patcher_setparent and patcher_free keep the two in step.
// jpatcher_api_init must have made the class before a patcher can be created.
struct MessageBar {
    std::string text;
    object *owner;
};

// What does not fit plain words lives behind one pointer.
struct PatcherState {
    std::vector<object *> children;
    std::vector<MessageBar> bars;
};

struct jpatcher {
    object p_ob;
    object *p_parent;
    object *p_view;
    double p_rect[4];
    std::atomic<uint8_t> p_outletsdisabled;
    PatcherState *p_state;
};

qorclass *g_class = nullptr;
std::once_flag g_once;
symbol *s_jpatcher = nullptr;
symbol *s_errordismissed = nullptr;

// The class name is read only after the null and object_isnogood tests have passed. Symbols are
// unique per name, so comparing pointers is enough.
jpatcher *as_patcher(object *p) {
    return p && !object_isnogood(p) && object_classname(p) == s_jpatcher
               ? reinterpret_cast<jpatcher *>(p)
               : nullptr;
}

void *patcher_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<jpatcher *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->p_parent = nullptr;
    x->p_view = nullptr;
    // Missing or non-numeric arguments count as 0: arguments 10 and 20.5 give the rectangle 10.0,
    // 20.5, 0.0, 0.0.
    for (qlong i = 0; i < 4; i++)
        x->p_rect[i] = i < argc && argv[i].a_type == ATOM_FLOAT  ? argv[i].a_w.w_float
                       : i < argc && argv[i].a_type == ATOM_LONG ? double(argv[i].a_w.w_long)
                                                                 : 0.0;
    // The record comes from object_alloc, which runs no C++ constructors, so the atomic is
    // constructed in place. The containers sit behind p_state for the same reason and need the
    // delete in patcher_free.
    new (&x->p_outletsdisabled) std::atomic<uint8_t>(0);
    x->p_state = new PatcherState;
    return x;
}

void patcher_free(jpatcher *x) {
    if (x->p_parent)
        qor::patcher_setparent(&x->p_ob, nullptr);
    // Children outlive their parent: they only lose the pointer to it and become top-level.
    for (object *child : x->p_state->children)
        if (jpatcher *c = as_patcher(child))
            c->p_parent = nullptr;
    delete x->p_state;
}

void *patcher_getparent(jpatcher *x, object **result) {
    if (result)
        *result = x->p_parent;
    return x->p_parent;
}

// No box shows a patcher of this form.
void *patcher_getvnewobj(jpatcher *, object **result) {
    if (result)
        *result = nullptr;
    return nullptr;
}

using TraverseFn = qlong (*)(object *patcher, void *arg);

// Depth first, parent before children. A nonzero answer from fn sets *stop, and since each call
// tests it on entry, the remaining siblings and levels return at once.
void traverse(jpatcher *x, TraverseFn fn, void *arg, hashtab *visited, qlong *stop) {
    if (*stop)
        return;
    void *seen = nullptr;
    if (visited && hashtab_lookup(visited, x, &seen) == QERR_NONE)
        return;
    // Entered before fn and the descent, so a patcher reached a second time is skipped, even when
    // the path leads back to itself.
    if (visited)
        hashtab_storeflags(visited, x, x, 1);
    if (fn && fn(&x->p_ob, arg)) {
        *stop = 1;
        return;
    }
    for (object *child : x->p_state->children)
        if (jpatcher *c = as_patcher(child))
            traverse(c, fn, arg, visited, stop);
}

void *patcher_traverseunique(jpatcher *x, method fn, void *arg, hashtab *visited, qlong *stop) {
    qlong ignored = 0;
    traverse(x, reinterpret_cast<TraverseFn>(reinterpret_cast<void (*)()>(fn)), arg, visited,
             stop ? stop : &ignored);
    return nullptr;
}

// Patch lines are the box layer's; a patcher of this form has none.
void *patcher_freelinesconnectedto(jpatcher *, object *, void *, object *) { return nullptr; }

template <typename F> method as_method(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void make_class() {
    s_jpatcher = gensym("jpatcher");
    s_errordismissed = gensym("errordismissed");
    qorclass *c = class_new("jpatcher", as_method(patcher_new), as_method(patcher_free),
                            sizeof(jpatcher), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(patcher_getparent), "getparent", ATOM_CANT, 0);
    class_addmethod(c, as_method(patcher_getvnewobj), "getvnewobj", ATOM_CANT, 0);
    class_addmethod(c, as_method(patcher_traverseunique), "traverseunique", ATOM_CANT, 0);
    class_addmethod(c, as_method(patcher_freelinesconnectedto), "freelinesconnectedto", ATOM_CANT,
                    0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

namespace qor {

std::atomic<uint8_t> *patcher_outletsdisabled(object *p) {
    jpatcher *x = as_patcher(p);
    return x ? &x->p_outletsdisabled : nullptr;
}

// Leaves the old parent's list before joining the new one, so naming the same parent twice still
// leaves p listed once. A parent that is not a patcher is stored but keeps no list of children.
void patcher_setparent(object *p, object *parent) {
    jpatcher *x = as_patcher(p);
    if (!x)
        return;
    if (jpatcher *old = as_patcher(x->p_parent)) {
        auto &kids = old->p_state->children;
        std::erase(kids, p);
    }
    x->p_parent = parent;
    if (jpatcher *now = as_patcher(parent))
        now->p_state->children.push_back(p);
}

void patcher_setview(object *p, object *view) {
    if (jpatcher *x = as_patcher(p))
        x->p_view = view;
}

const char *patcher_messagebar_text(object *p, qlong index) {
    jpatcher *x = as_patcher(p);
    if (!x || index < 0 || index >= qlong(x->p_state->bars.size()))
        return nullptr;
    return x->p_state->bars[size_t(index)].text.c_str();
}

void patcher_messagebar_dismiss(object *p) {
    jpatcher *x = as_patcher(p);
    if (!x)
        return;
    // The list is emptied before an owner is told, so an owner that posts a new message in reply
    // adds to the fresh list and not to the one being walked.
    std::vector<MessageBar> bars;
    bars.swap(x->p_state->bars);
    for (MessageBar &bar : bars)
        if (bar.owner)
            object_method(bar.owner, s_errordismissed);
}

} // namespace qor

extern "C" {

void jpatcher_api_init(void) { std::call_once(g_once, make_class); }

object *jpatcher_get_toppatcher(object *p) {
    jpatcher *x = as_patcher(p);
    if (!x)
        return nullptr;
    // Ends at the first patcher whose parent is null or no patcher, so parent links must not form
    // a ring.
    while (jpatcher *up = as_patcher(x->p_parent))
        x = up;
    return &x->p_ob;
}

object *jpatcher_get_firstview(object *p) {
    jpatcher *x = as_patcher(p);
    return x ? x->p_view : nullptr;
}

object *jbox_get_patcher(object *x) {
    void *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return static_cast<object *>(patcher);
}

void jpatcher_error_obtrusive(object *p, object *x, const char *text) {
    jpatcher_error_obtrusive_owner(p, x, text, nullptr);
}

void jpatcher_error_obtrusive_owner(object *p, object *x, const char *text, object *owner) {
    jpatcher *pat = as_patcher(p);
    if (!text)
        return;
    if (!pat || !pat->p_view) {
        object_error(x, "%s", text);
        return;
    }
    // A text already shown is not added again; its first owner stays the one told on dismissal,
    // and the later one is not recorded.
    for (const MessageBar &bar : pat->p_state->bars)
        if (bar.text == text)
            return;
    pat->p_state->bars.push_back({text, owner});
}

} // extern "C"
