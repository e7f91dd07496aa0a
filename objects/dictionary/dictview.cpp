/*
** objects/dictionary/dictview.cpp
** The "dict.view" box: which dictionary it shows (by name, or by pointer
** from its owner), swapped under the box's mutex from any thread, and its
** trees rebuilt on the main thread by one queue element however many
** changes came before it ran. Every dictionary shown is held with a
** reference until another is shown or the box goes: a caller that frees
** the one it handed over never frees it under the tree.
*/
#include "objects/dictionary/dictview.h"

#include "objects/dictionary/dictionary_view_component.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/styles.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>

using qor::dictview::DictView;
using qor::dictview::ViewComponents;

namespace {

// The first inlet is the box's own, no drawn border, the size kept as given.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
// Shows a dictionary as a tree in every patcher view of the box. A dictionary arrives by name or
// by pointer, is retained, and is swapped in under the mutex; the old one is detached and released
// after the lock is given back. Changes queue a rebuild, which has each view's component make its
// tree again. The dictionary, its name and the by-pointer flag belong together and change only as
// a set, while the list of components pairs each view with the one made for it.
static_assert(kBoxFlags == 67);

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

symbol *empty() { return sym(""); }

// What the box held before a swap: released once the lock is given back,
// since the last release frees the dictionary and tells its clients.
struct Previous {
    dictionary *dict;
    bool named;
};

// Takes over the reference the caller holds on d and hands back the one the box held, which must
// then go to let_go. Only the three fields change under the lock.
Previous swap_in(DictView *x, dictionary *d, symbol *name, bool byptr) {
    systhread_mutex_lock(x->mutex);
    const Previous old{x->dict, x->dict && !x->byptr};
    x->dict = d;
    x->name = name;
    x->byptr = byptr ? 1 : 0;
    systhread_mutex_unlock(x->mutex);
    return old;
}

void let_go(DictView *x, const Previous &old, dictionary *now) {
    if (!old.dict)
        return;
    // Only a dictionary shown by name was attached to. If the same one is shown again the
    // attachment must stay, so just the extra reference is released. Detaching comes first because
    // the release may free the dictionary.
    if (old.named && old.dict != now)
        object_detach_byptr(x, old.dict);
    object_release(old.dict);
}

void show_named(DictView *x, symbol *name) {
    dictionary *d = dictobj_findregistered_retain(name);
    // An unknown name leaves the box showing what it had.
    if (!d) {
        object_error(&x->b.b_ob, "no dictionary named %s", name ? name->name : "");
        return;
    }
    const Previous old = swap_in(x, d, name, false);
    // "modified" from the dictionary reaches the box through its notify.
    object_attach_byptr_register(x, d, sym("box"));
    let_go(x, old, d);
    qelem_set(x->rebuild);
}

// Gives the empty symbol for a dictionary handed over by pointer, so a bang looks nothing up in
// that case.
symbol *shown_name(DictView *x) {
    systhread_mutex_lock(x->mutex);
    symbol *name = x->byptr ? empty() : x->name;
    systhread_mutex_unlock(x->mutex);
    return name;
}

void dictview_dictionary(DictView *x, symbol *name) { show_named(x, name); }

void dictview_bang(DictView *x) {
    if (symbol *name = shown_name(x); name && name->name[0])
        show_named(x, name);
}

void dictview_setdictionary(DictView *x, dictionary *d) {
    // Retained before the old one is released, so handing over the dictionary already shown cannot
    // free it. Null clears the box.
    if (d)
        object_retain(d);
    let_go(x, swap_in(x, d, empty(), true), d);
    if (x->components->empty())
        return;
    // On the main thread the trees are made again before the call returns; from another thread the
    // work goes through the queue, since components belong to the main thread.
    if (systhread_ismainthread())
        qor::dictview::rebuild_now(x);
    else
        qelem_set(x->rebuild);
}

void *dictview_notify(DictView *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("modified") && sender) {
        // The fields are copied out and the lock given back before acting, because show_named
        // takes the same mutex in swap_in.
        systhread_mutex_lock(x->mutex);
        const bool shown = sender == x->dict;
        const bool named = !x->byptr;
        symbol *name = x->name;
        systhread_mutex_unlock(x->mutex);
        if (shown) {
            // By name, the look-up is done again, so the box follows whichever dictionary is
            // registered under that name now. By pointer, the same dictionary is kept and only the
            // trees are made again.
            if (named)
                show_named(x, name);
            else
                qelem_set(x->rebuild);
            return nullptr;
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void forget_component(DictView *x, ViewComponents::iterator at) {
    // Kept aside because erasing makes the iterator invalid. The entry is gone from the list, and
    // x->component moved to the last one left or to null, before the component is deleted.
    DictionaryViewComponent *c = at->second;
    x->components->erase(at);
    if (x->component == c)
        x->component = x->components->empty() ? nullptr : x->components->back().second;
    delete c;
}

ViewComponents::iterator component_of(DictView *x, object *view) {
    auto &all = *x->components;
    return std::find_if(all.begin(), all.end(), [view](const auto &p) { return p.first == view; });
}

void dictview_newpatcherview(DictView *x, object *view) {
    juce::Component *host = nullptr;
    object_method(view, sym("getcomponent"), &host);
    if (!host)
        return;
    // A view announced twice has its earlier component replaced, so the list holds at most one for
    // each view.
    if (auto at = component_of(x, view); at != x->components->end())
        forget_component(x, at);
    auto *c = new (std::nothrow) DictionaryViewComponent(x);
    if (!c)
        return;
    c->setVisible(true);
    // A view that shows no component for this box leaves it to nobody.
    if (object_method(view, sym("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    x->components->emplace_back(view, c);
    x->component = c;
}

// The box owns its components: the one of a view that goes goes with it.
void dictview_freepatcherview(DictView *x, object *view) {
    if (auto at = component_of(x, view); at != x->components->end())
        forget_component(x, at);
}

void dictview_nothing(DictView *) {}

void rebuild_task(DictView *x) { qor::dictview::rebuild_now(x); }

void set_defaults(DictView *x) {
    x->bgcolor = {1.0, 1.0, 1.0, 1.0};
    x->stripecolor = {0.91, 0.92, 0.94, 1.0};
    x->textcolor = {0.0, 0.0, 0.0, 1.0};
}

void *dictview_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<DictView *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->name = empty();
    x->components = new (std::nothrow) ViewComponents;
    x->rebuild = qelem_new(x, reinterpret_cast<qelemfn>(rebuild_task));
    // Any part may be missing when this fails; object_free leads to dictview_free, which tests the
    // queue element, the list and the mutex one by one.
    if (!x->components || !x->rebuild || systhread_mutex_new(&x->mutex, 0) != QERR_NONE ||
        jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Defaults come before the saved attributes, which would otherwise be overwritten by them.
    set_defaults(x);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void dictview_free(DictView *x) {
    // Goes first, so that no queued rebuild can run on components that are being deleted.
    if (x->rebuild)
        qelem_free(x->rebuild);
    x->rebuild = nullptr;
    if (x->components) {
        while (!x->components->empty())
            forget_component(x, x->components->begin());
        delete x->components;
        x->components = nullptr;
    }
    // Swapping in null detaches from a named dictionary and releases the box's reference. This
    // needs the mutex, so the mutex is freed only afterwards; without one, construction failed
    // before a dictionary could be shown.
    if (x->mutex)
        let_go(x, swap_in(x, nullptr, empty(), false), nullptr);
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
    jbox_free(&x->b);
}

void add_prop(qorclass *c, const char *attr, const char *prop, const char *type, const char *value) {
    class_attr_addattr_parse(c, sym(attr), sym(prop), sym(type), 0, value);
}

// One row for each colour attribute, read by add_colours. The fallback is the default as attribute
// text and has to agree with the numbers in set_defaults, such as 0.91 0.92 0.94 1 for
// stripecolor.
struct Colour {
    const char *name;
    size_t offset;
    const char *label;
    const char *stylemap; // null: the style's own colour of that name
    const char *preview;
    const char *fallback;
};

const Colour kColours[] = {
    {"bgcolor", offsetof(DictView, bgcolor), "\"Background Color\"", nullptr, "rect_fill", "1. 1. 1. 1."},
    {"stripecolor", offsetof(DictView, stripecolor), "\"Background Color 2\"", "elementcolor", "rect_fill",
     "0.91 0.92 0.94 1."},
    {"textcolor", offsetof(DictView, textcolor), "\"Text Color\"", "textcolor_inverse", "text_letter",
     "0. 0. 0. 1."},
};

void add_colours(qorclass *c) {
    for (const Colour &k : kColours) {
        // Four doubles at the field's offset in DictView, set through the shared RGBA setter; the
        // fields must therefore stay four float64 values in a row.
        class_addattr(c, attr_offset_array_new(sym(k.name), sym("float64"), 4, 0, nullptr,
                                               qor::as_method(jgraphics_attr_setrgba), 0, qlong(k.offset)));
        add_prop(c, k.name, "style", "symbol", "rgba");
        add_prop(c, k.name, "paint", "long", "1");
        add_prop(c, k.name, "save", "long", "1");
        add_prop(c, k.name, "label", "symbol", k.label);
        add_prop(c, k.name, "preview", "symbol", k.preview);
        add_prop(c, k.name, "default", "float64", k.fallback);
        add_prop(c, k.name, "introduced", "symbol", "7.0.0");
        class_attr_setstyle(c, sym(k.name));
        if (k.stylemap)
            class_attr_stylemap(c, sym(k.name), sym(k.stylemap));
    }
    // Marked only when the class has a style attribute at this point.
    if (class_attr_get(c, sym("style")))
        add_prop(c, "style", "introduced", "symbol", "7.0.0");
}

void make_class() {
    qorclass *c = class_new("dict.view", qor::as_method(dictview_new), qor::as_method(dictview_free),
                            sizeof(DictView), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // dictview_new takes its arguments as a dictionary and gives up without one.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, qor::as_method(dictview_dictionary), "dictionary", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(dictview_bang), "bang", 0);
    const struct {
        const char *name;
        method m;
    } internal[] = {
        {"setdictionary", qor::as_method(dictview_setdictionary)},
        {"notify", qor::as_method(dictview_notify)},
        {"newpatcherview", qor::as_method(dictview_newpatcherview)},
        {"freepatcherview", qor::as_method(dictview_freepatcherview)},
        {"patcherview_vis", qor::as_method(dictview_nothing)},
        {"patcherview_invis", qor::as_method(dictview_nothing)},
        {"mousedown", qor::as_method(dictview_nothing)},
    };
    // ATOM_CANT keeps these from being sent as ordinary patcher messages: their arguments are raw
    // pointers, not checked atoms.
    for (const auto &m : internal)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    add_colours(c);
    add_prop(c, "patching_rect", "default", "float64", "0. 0. 100. 100.");
    class_register(sym("box"), c);
    class_alias(c, sym("dictionaryview"));
    // Set last, once the class is complete; dictview_new allocates from it.
    g_class = c;
}

} // namespace

namespace qor::dictview {

// Retains inside the lock, or a swap on another thread could release the dictionary between
// reading the pointer and taking the reference. The caller must release the result, which is null
// when nothing is shown.
dictionary *retain_shown(DictView *x) {
    systhread_mutex_lock(x->mutex);
    dictionary *d = x->dict;
    if (d)
        object_retain(d);
    systhread_mutex_unlock(x->mutex);
    return d;
}

void rebuild_now(DictView *x) {
    // A copy: a tree being made posts, and a post may reach this box.
    const ViewComponents components = *x->components;
    for (const auto &[view, c] : components)
        c->regenerateTree();
}

} // namespace qor::dictview

// May be called repeatedly and from several threads; the class is made once.
extern "C" void dictview_initclass(void) { std::call_once(g_once, make_class); }
