/*
** patcher/naming/patcher_walks.cpp
** Walks over a patcher and the patchers nested in its boxes: traversal
** calls a function per patcher, iteration per box. Both reach nested
** patchers through the held objects' "subpatcher" answers, in box-list
** order and then in index order.
*/
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"

#include "patcher/naming/naming_internal.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/symbol.h"

#include <vector>

namespace {

// Boxes as they stand, so that a function may change the list it walks.
std::vector<object *> boxes_of(jpatcher *x) {
    // Boxes added to the list after this copy are not met by the walk that took it.
    std::vector<object *> out;
    if (x->p_boxes)
        for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
            if (e->item)
                out.push_back(static_cast<object *>(e->item));
    return out;
}

// Collects all answers before the caller acts on the first one. arg is the walk's own argument,
// passed on to the object; answers that are not patchers are left out.
std::vector<object *> nested_of(object *o, void *arg) {
    std::vector<object *> out;
    qlong index = 0;
    while (auto *sub = static_cast<object *>(object_subpatcher(o, &index, arg)))
        if (qor::patcher_record(sub))
            out.push_back(sub);
    return out;
}

// The settings of one walk, the same at every depth. A null visited means that no patcher is
// checked for having been met before.
struct Traversal {
    jpatcher_walkfn fn;
    void *arg;
    qlong flags;
    hashtab *visited;
};

// The patchers nested in x: those of its boxes' objects in order, then
// those nested without a box (the legacy text form's).
std::vector<object *> nested_patchers(jpatcher *x, void *arg) {
    std::vector<object *> out;
    for (object *box : boxes_of(x))
        if (object *o = qor::naming_boxobject(box))
            for (object *sub : nested_of(o, arg))
                out.push_back(sub);
    if (x->p_adopted)
        for (linklist_element *e = x->p_adopted->l_head; e; e = e->next)
            if (e->item && qor::patcher_record(static_cast<object *>(e->item)))
                out.push_back(static_cast<object *>(e->item));
    return out;
}

// Walks the patchers nested in x; true when the whole walk stops.
bool walk_boxes(jpatcher *x, const Traversal &t) {
    {
        // The nested patchers of this level are gathered before fn is called on the first of them.
        for (object *sub : nested_patchers(x, t.arg)) {
            jpatcher *s = qor::patcher_record(sub);
            // With flag 1 a patcher from a file is passed over together with all that is nested in
            // it.
            if (!s || ((t.flags & 1) && s->vol))
                continue;
            // Entered before fn and the descent, so a patcher that turns up again further down, or
            // in another box, is not walked twice.
            if (t.visited) {
                void *seen = nullptr;
                if (hashtab_lookup(t.visited, sub, &seen) == QERR_NONE)
                    continue;
                hashtab_storeflags(t.visited, sub, sub, HASHTAB_REFERENCE);
            }
            if (!(t.flags & 2)) {
                // Pre-order: for a holding b holding c the calls run a, b, c. With flag 4 a
                // nonzero answer skips only what is nested in sub, and the loop goes on with its
                // neighbours.
                if (t.fn(sub, t.arg)) {
                    if (t.flags & 4)
                        continue;
                    return true;
                }
                if (walk_boxes(s, t))
                    return true;
            } else {
                // Post-order: the same nest gives c, b, a. Flag 4 has no effect here, since the
                // patchers below have already been walked when fn answers.
                if (walk_boxes(s, t) || t.fn(sub, t.arg))
                    return true;
            }
        }
    }
    return false;
}

struct Iteration {
    jpatcher_iteratefn fn;
    void *arg;
    qlong flags;
};

// Symbols are unique per text, so comparing pointers is enough.
bool box_namespace(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->classnamespace == gensym("box");
}

// Reports a stop at a box through stopbox and a stop at p itself through stoppedatpatcher and the
// return value. Both outputs are reset first, so early returns leave them clear.
object *iterate(object *p, const Iteration &it, object **stopbox, bool *stoppedatpatcher) {
    jpatcher *x = qor::patcher_record(p);
    *stopbox = nullptr;
    *stoppedatpatcher = false;
    if (!x || !it.fn)
        return nullptr;
    if ((it.flags & 0x10) && it.fn(it.arg, p)) {
        *stoppedatpatcher = true;
        return p;
    }
    for (object *box : boxes_of(x)) {
        object *o = qor::naming_boxobject(box);
        // With flag 4 fn gets the box even when it has no object, so flag 2 matters only in the
        // other branch. There fn gets the object, or the box in its place when there is none.
        if (it.flags & 4) {
            if (it.fn(it.arg, box)) {
                *stopbox = box;
                return nullptr;
            }
        } else if (o || !(it.flags & 2)) {
            if (it.fn(it.arg, o ? o : box)) {
                *stopbox = box;
                return nullptr;
            }
        }
        if (!(it.flags & 1) || !o)
            continue;
        for (object *sub : nested_of(o, it.arg)) {
            // Flag 8 passes over the whole nested patcher, with its boxes, not just the call on
            // it.
            if ((it.flags & 8) && !box_namespace(sub))
                continue;
            object *inner = nullptr;
            bool atpatcher = false;
            iterate(sub, it, &inner, &atpatcher);
            // The stop is reported as the box at this level. If fn stops at box b in a patcher
            // nested in box a, inner is b and the caller receives a.
            if (inner) {
                *stopbox = box;
                return nullptr;
            }
        }
    }
    return nullptr;
}

} // namespace

namespace qor {

object *naming_boxobject(object *box) {
    return box ? static_cast<object *>(object_attr_getobj(box, gensym("object"))) : nullptr;
}

} // namespace qor

extern "C" {

// The root is outside the rules for nested patchers: flag 1 does not skip it, and it is neither
// looked up nor entered in visited. A nonzero pre-order answer from it ends the walk, with flag 4
// too.
void jpatcher_traverse_walk(object *p, jpatcher_walkfn fn, void *arg, qlong flags,
                            hashtab *visited, qlong *result) {
    jpatcher *x = qor::patcher_record(p);
    qlong answer = 0;
    if (x && fn) {
        Traversal t = {fn, arg, flags, visited};
        if (!(flags & 2)) {
            answer = fn(p, arg);
            if (!answer && walk_boxes(x, t))
                answer = 1;
        } else if (walk_boxes(x, t)) {
            answer = 1;
        } else {
            answer = fn(p, arg) ? 1 : 0;
        }
    }
    if (result)
        *result = answer;
}

void jpatcher_traverse(object *p, jpatcher_walkfn fn, void *arg, qlong *result) {
    jpatcher_traverse_walk(p, fn, arg, 0, nullptr, result);
}

// Unlike jpatcher_traverse_walk, this checks and enters the root as well, so several calls sharing
// one table do not repeat a patcher. A root already in the table gives result 0 without a call.
// With a null table it is a plain pre-order walk.
void jpatcher_traverseunique(object *p, jpatcher_walkfn fn, void *arg, hashtab *visited,
                             qlong *result) {
    if (result)
        *result = 0;
    jpatcher *x = qor::patcher_record(p);
    if (!x || !fn)
        return;
    void *seen = nullptr;
    if (visited && hashtab_lookup(visited, p, &seen) == QERR_NONE)
        return;
    qlong answer = fn(p, arg);
    if (visited)
        hashtab_storeflags(visited, p, p, HASHTAB_REFERENCE);
    if (!answer) {
        Traversal t = {fn, arg, 0, visited};
        if (walk_boxes(x, t))
            answer = 1;
    }
    if (result)
        *result = answer;
}

// Flags 0 and an answer of 0 take the walk through all nested patchers, those from files included.
// A patcher without p_extra has no mark to clear, and jpatcher_getvisited answers 0 for it.
void jpatcher_traverseclear(object *p) {
    jpatcher_traverse_walk(
        p,
        [](object *q, void *) -> qlong {
            if (jpatcher *x = qor::patcher_record(q); x && x->p_extra)
                x->p_extra->visited = false;
            return 0;
        },
        nullptr, 0, nullptr, nullptr);
}

qlong jpatcher_getvisited(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_extra && x->p_extra->visited ? 1 : 0;
}

object *jpatcher_iterate(object *p, jpatcher_iteratefn fn, void *arg, qlong flags, object **box) {
    object *stopbox = nullptr;
    bool atpatcher = false;
    object *answer = iterate(p, Iteration{fn, arg, flags}, &stopbox, &atpatcher);
    if (box && !atpatcher)
        *box = stopbox;
    return answer;
}

} // extern "C"
