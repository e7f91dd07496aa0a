/*
** patcher/messages/patcher_queries.cpp
** Messages that code sends to learn about a patcher or to set one of its
** plain values: the holding box and its patcher, the owner, the compiled
** and freed flags, the document suffix, lines by their objects, the
** project, the plug-in device, the parameter hub and the signal chain.
*/
#include "core/objects/obex_record.h"
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <cstring>
#include <initializer_list>

namespace {

// Hands a result back both ways, through the pointer if the caller gave one and as the return
// value. A null result needs the type spelled out, since T cannot be deduced from nullptr.
template <typename T> void *answer(T **out, T *value) {
    if (out)
        *out = value;
    return value;
}

// The parent is found with jpatcher_getparentpatcher; the message is kept
// for old callers and answers none.
void *getparent_msg(object *, object **out) { return answer<object>(out, nullptr); }

void *getvnewobj_msg(object *p, object **out) {
    jpatcher *x = qor::patcher_record(p);
    return answer(out, x ? x->box : nullptr);
}

// Goes by way of the holding box, so a patcher that is not in a box answers null even if it has an
// owner.
void *getvnewobjparent_msg(object *p, object **out) {
    jpatcher *x = qor::patcher_record(p);
    object *parent = x && x->box
                         ? static_cast<object *>(object_attr_getobj(x->box, gensym("patcher")))
                         : nullptr;
    return answer(out, parent);
}

void *getcompiledflag_msg(object *p, qlong *out) {
    jpatcher *x = qor::patcher_record(p);
    // The chain of tests yields 0 or 1, so a patcher without its extra record reads as not
    // compiled.
    qlong v = x && x->p_extra && x->p_extra->compiled;
    if (out)
        *out = v;
    return reinterpret_cast<void *>(v);
}

void *setcompiledflag_msg(object *p, qlong value) {
    // Any nonzero value is stored as true: setting 2 reads back as 1.
    if (jpatcher *x = qor::patcher_record(p); x && x->p_extra)
        x->p_extra->compiled = value != 0;
    return nullptr;
}

void *getfreed_msg(object *p, qlong *out) {
    jpatcher *x = qor::patcher_record(p);
    qlong v = x ? x->p_beingfreed : 0;
    if (out)
        *out = v;
    return reinterpret_cast<void *>(v);
}

// Locking belongs to views; the patcher itself is never locked.
void *getlocked_msg(object *, qlong *out) {
    if (out)
        *out = 0;
    return nullptr;
}

void *getassoc_msg(object *p, object **out) {
    jpatcher *x = qor::patcher_record(p);
    return answer(out, x ? x->p_owner : nullptr);
}

// Stores the pointer alone; the former owner is neither told nor released here.
void *setassoc_msg(object *p, object *owner) {
    if (jpatcher *x = qor::patcher_record(p)) {
        x->p_owner = owner;
        qor::binding_changed(); // the owner now answers for the parent
    }
    return nullptr;
}

// A patcher counts as its own single nested patcher: index 0 gives itself, and any other index
// ends the enumeration.
void *subpatcher_msg(object *p, qlong index, void *) { return index == 0 ? p : nullptr; }

// Answers null when the suffix was copied, otherwise the length needed without the terminator. The
// suffix has 7 characters, so a capacity of 8 succeeds, while 7, or a null buffer, answers 7.
void *extension_msg(object *, char *text, qlong capacity) {
    static const char suffix[] = ".qorpat";
    const qlong length = sizeof suffix - 1;
    if (text && length < capacity) {
        std::memcpy(text, suffix, sizeof suffix);
        return nullptr;
    }
    // A buffer that is too small still ends up as an empty string, not as whatever it held before.
    if (text && capacity > 0)
        text[0] = 0;
    return reinterpret_cast<void *>(length);
}

// From and to are the objects inside the boxes, not the boxes themselves, so each end's box is
// asked for its object. The first line matching both objects and both indexes is returned.
void *linefromobjects_msg(object *p, object *from, object *to, qlong outlet, qlong inlet) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_lines)
        return nullptr;
    auto ends = qor::patchers_hooks().line_ends;
    // Without the hook that reads a line's ends no line can be compared, so the loop never starts
    // and the answer is null.
    for (linklist_element *e = x->p_lines->l_head; e && ends; e = e->next) {
        auto *line = static_cast<object *>(e->item);
        object *b1 = nullptr, *b2 = nullptr;
        // Starting at -1 keeps an index that was not filled in from passing for inlet or outlet 0.
        qlong o = -1, i = -1;
        ends(line, &b1, &o, &b2, &i);
        if (b1 && b2 && object_attr_getobj(b1, gensym("object")) == from &&
            object_attr_getobj(b2, gensym("object")) == to && o == outlet && i == inlet)
            return line;
    }
    return nullptr;
}

void *getlinecount_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    return reinterpret_cast<void *>(x && x->p_extra ? x->p_extra->linecount : 0);
}

// Reads the top-level patcher's project, so every nested patcher gives the same answer as its top.
void *getproject_msg(object *p) {
    jpatcher *x = qor::patcher_record(jpatcher_get_toppatcher(p));
    return x ? x->project : nullptr;
}

// Unlike "getproject", this looks at the patcher's own project field, not the top-level one's. The
// stored value is not examined; that the lookup succeeds is enough.
void *holdsqdev_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    void *value = nullptr;
    bool holds = x && x->project &&
                 object_obex_lookup(p, gensym("##qdev##"), &value) == QERR_NONE;
    return reinterpret_cast<void *>(qlong{holds});
}

// The device is stored with the patcher's hub holder, not with the patcher itself. No holder, or
// nothing stored there, gives null.
object *plugdevice(object *p) {
    static symbol *const key = gensym("##plugdevice##");
    object *holder = jpatcher_get_hubholder(p);
    void *device = nullptr;
    if (holder)
        object_obex_lookup(holder, key, &device);
    return static_cast<object *>(device);
}

void *getplugdevice_msg(object *p, object **out) { return answer(out, plugdevice(p)); }

// Compares class names as symbols, by pointer. Without a device the answer is false whatever the
// names.
bool device_is(object *p, std::initializer_list<const char *> names) {
    object *device = plugdevice(p);
    if (!device)
        return false;
    for (const char *name : names)
        if (object_classname(device) == gensym(name))
            return true;
    return false;
}

void *isinlive_msg(object *p) {
    return reinterpret_cast<void *>(qlong{device_is(p, {"liveowner", "juv_device"})});
}

void *isinqortilde_msg(object *p) {
    return reinterpret_cast<void *>(qlong{device_is(p, {"qortilde_plugdevice"})});
}

// The hub belongs to a higher layer reached through a hook; until that is set there is no hub,
// even when make asks for one.
void *gethub_msg(object *p, qlong make) {
    auto hub = qor::patchers_hooks().parameter_hub;
    return hub ? hub(p, make) : nullptr;
}

// Searches outward from p and takes the first chain found. If p has none but the patcher around
// its box does, that outer chain is the answer.
void *getdspchain_msg(object *p, object **out) {
    object *chain = nullptr;
    for (object *q = p; q;) {
        jpatcher *x = qor::patcher_record(q);
        if (!x)
            break;
        if (x->p_extra && x->p_extra->dspchain) {
            chain = x->p_extra->dspchain;
            break;
        }
        // A patcher in a box continues with the patcher holding that box and skips the tests
        // below, which concern patchers without one.
        if (x->box) {
            q = static_cast<object *>(object_attr_getobj(x->box, gensym("patcher")));
            continue;
        }
        // While either symbol is bound, a patcher without a box does not borrow its parent's
        // chain, and the search ends with null.
        if (gensym("__poly~__")->thing || gensym("__pfft~__")->thing)
            break;
        // An owner that says it has a signal chain of its own also ends the search, so the
        // parent's chain is not reported in its place.
        if (x->p_owner && object_attr_getlong(x->p_owner, gensym("ownsdspchain")))
            break;
        q = jpatcher_getparentpatcher(q);
    }
    return answer(out, chain);
}

// Keeps one reference per chain held: the former chain is released, then the new one is taken.
// Setting the same chain again returns early, so its references stay balanced, and null only
// releases.
void *setdspchain_msg(object *p, object *chain) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra || x->p_extra->dspchain == chain)
        return nullptr;
    if (object *former = x->p_extra->dspchain)
        object_method(former, gensym("derefpatcher"), p);
    // Stored before the chain is told, so a chain that asks the patcher during refpatcher already
    // finds itself there.
    x->p_extra->dspchain = chain;
    if (chain)
        object_method(chain, gensym("refpatcher"), p);
    return nullptr;
}

// Uses the same outward search, so a nested patcher asks the chain it shares. Without a chain
// nothing is written through the three pointers, and callers should set them beforehand.
void *signal_getcpuusage_msg(object *p, void *a, void *b, void *c) {
    object *chain = nullptr;
    getdspchain_msg(p, &chain);
    if (chain)
        object_method(chain, gensym("getcpuusage_forpatcher"), p, a, b, c);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_queries_initclass(qorclass *c) {
    using qor::as_method;
    struct Row {
        const char *name;
        method fn;
    };
    // The cast to a common type hides each handler's parameters from the compiler, so a changed
    // signature must be matched by hand at every sender.
    const Row rows[] = {
        {"getparent", as_method(getparent_msg)},
        {"getvnewobj", as_method(getvnewobj_msg)},
        {"getvnewobjparent", as_method(getvnewobjparent_msg)},
        {"getcompiledflag", as_method(getcompiledflag_msg)},
        {"setcompiledflag", as_method(setcompiledflag_msg)},
        {"getfreed", as_method(getfreed_msg)},
        {"getlocked", as_method(getlocked_msg)},
        {"getassoc", as_method(getassoc_msg)},
        {"setassoc", as_method(setassoc_msg)},
        {"subpatcher", as_method(subpatcher_msg)},
        {"extension", as_method(extension_msg)},
        {"linefromobjects", as_method(linefromobjects_msg)},
        {"getproject", as_method(getproject_msg)},
        {"holdsqdev", as_method(holdsqdev_msg)},
        {"getplugdevice", as_method(getplugdevice_msg)},
        {"isinlive", as_method(isinlive_msg)},
        {"isinqortilde", as_method(isinqortilde_msg)},
        {"gethub", as_method(gethub_msg)},
        {"getdspchain", as_method(getdspchain_msg)},
        {"setdspchain", as_method(setdspchain_msg)},
        {"signal_getcpuusage", as_method(signal_getcpuusage_msg)},
    };
    for (const Row &row : rows)
        class_addmethod(c, row.fn, row.name, ATOM_CANT, 0);
    // Kept out of the table because it takes no arguments and is registered with an empty list,
    // not as ATOM_CANT.
    class_addmethod(c, as_method(getlinecount_msg), "getlinecount", 0);
}
