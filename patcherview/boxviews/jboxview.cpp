/*
** patcherview/boxviews/jboxview.cpp
** The box-view record: its class, its making the first time a box's
** object says it can show a view, its end with the box, and the eight
** attributes' enabling, saving and waiting in the creation dictionary
** until the box is ready.
*/
#include "patcherview/boxviews/jboxview.h"
#include "patcherview/boxviews/jboxview_internal.h"

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>

namespace qor {
namespace {

// Gives a box whose object can show a view a jboxview record, kept in the box's obex under
// "jboxview". jboxview_can_display_containingview makes the record on demand, and the other calls
// find it through jbox_get_jboxview. Attribute values read from a dictionary before then wait in a
// second obex entry; jboxview_restorejboxviewattributes applies them once the record exists and
// removes the entry. The class is made once, ahead of the first record, and g_class stays null if
// that fails.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *s(const char *name) { return gensym(name); }

// Asked of the box when it has the method, else of its object.
qlong defaultvisibility(object *box) {
    symbol *m = s("defaultvisibility");
    if (object_getmethod(box, m))
        return qlong(object_method(box, m));
    object *o = jbox_getobject(box);
    return o && object_getmethod(o, m) ? qlong(object_method(o, m)) : 0;
}

// The choice between box and object depends on who has "defaultvisibility", so both questions go
// to the same one. If that one lacks "isqdevtilde", the answer is 0 and the other is not tried.
qlong isqdevtilde(object *box) {
    symbol *m = s("isqdevtilde");
    object *o = object_getmethod(box, s("defaultvisibility")) ? box : jbox_getobject(box);
    return o && object_getmethod(o, m) ? qlong(object_method(o, m)) : 0;
}

void *jboxview_construct(object *box) {
    auto *x = static_cast<jboxview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    auto *b = reinterpret_cast<jbox *>(box);
    x->box = box;
    x->savedgrowboth = b->b_growboth;
    x->saveddrawinlast = b->b_drawinlast;
    // Any nonzero answer is stored as 1, and sizemode below starts out equal to it.
    x->viewvisibility = defaultvisibility(box) ? 1 : 0;
    x->views = contained_views_new();
    x->bgmode = isqdevtilde(box) ? 1 : 0;
    x->sizemode = x->viewvisibility;
    for (auto &size : x->sizes)
        size[0] = size[1] = -1;
    // object_free runs jboxview_destruct on this half-built record, which is why the destructor
    // tests views for null.
    if (!x->views) {
        object_free(x);
        return nullptr;
    }
    // Done last, so a record that failed to get its views adds no attributes.
    jboxview_add_containedviewattrs(x);
    return x;
}

void jboxview_destruct(jboxview *x) {
    if (x->views)
        contained_views_free(x, x->views);
    x->views = nullptr;
}

void make_class() {
    qorclass *c = class_new("jboxview", as_method(jboxview_construct),
                            as_method(jboxview_destruct), sizeof(jboxview), nullptr, ATOM_CANT,
                            0);
    // A failure leaves g_class null for good, since call_once does not run this again;
    // jboxview_new then answers null each time.
    if (!c)
        return;
    class_addmethod(c, as_method(jboxview_notify), "notify", ATOM_CANT, 0);
    class_register(s("nobox"), c);
    g_class = c;
}

} // namespace

// The order matters: jboxview_enable_containedviewattrs counts on "viewvisibility" being entry 0.
symbol *const *jboxview_attrnames() {
    static symbol *const names[jboxview_attrcount] = {
        gensym("viewvisibility"), gensym("offset"),        gensym("lockeddragscroll"),
        gensym("clickthrough"),   gensym("enablehscroll"), gensym("enablevscroll"),
        gensym("bgmode"),         gensym("border")};
    return names;
}

} // namespace qor

using namespace qor;

extern "C" {

void jboxview_init(void) {
    // Threads arriving together wait for the first to finish. jboxview_new calls this itself, so a
    // record can be asked for without an earlier init.
    std::call_once(g_once, [] {
        make_class();
        gensym("jboxview");
        gensym("cached_jboxview_attributes");
        gensym("notify_presentation");
        jboxview_attrnames();
    });
}

jboxview *jboxview_new(object *box) {
    jboxview_init();
    if (!box || !g_class)
        return nullptr;
    return static_cast<jboxview *>(object_new(s("nobox"), s("jboxview"), box));
}

void jboxview_free(jboxview *x) {
    if (x)
        object_free(x);
}

void jbox_init_jboxview(object *box) {
    // A box keeps the record it already has, so repeated calls make no second one.
    if (jbox_get_jboxview(box))
        return;
    if (jboxview *x = jboxview_new(box))
        object_obex_storeflags(box, s("jboxview"), x, OBEX_STORE_REF);
}

jboxview *jbox_get_jboxview(object *box) {
    void *x = nullptr;
    if (box)
        object_obex_lookup(box, s("jboxview"), &x);
    return static_cast<jboxview *>(x);
}

// Asking can have a side effect: the first yes from the object makes the record. A return of 1
// means the record exists, so callers here use jbox_get_jboxview afterwards without a null test; a
// record that could not be made gives 0.
qlong jboxview_can_display_containingview(object *box) {
    object *o = box ? jbox_getobject(box) : nullptr;
    if (!o || !object_getmethod(o, s("candisplayview")) ||
        !object_method(o, s("candisplayview")))
        return 0;
    jbox_init_jboxview(box);
    return jbox_get_jboxview(box) ? 1 : 0;
}

// Being able to show a view is not enough: a box whose viewvisibility is 0 answers 0 here although
// it has a record.
qlong jboxview_display_containingview(object *box) {
    if (!jboxview_can_display_containingview(box))
        return 0;
    return jbox_get_jboxview(box)->viewvisibility;
}

void jboxview_enable_containedviewattrs(object *box, qlong on) {
    symbol *const *names = jboxview_attrnames();
    for (int i = 0; i < jboxview_attrcount; i++)
        if (object_attr_get(box, names[i]))
            object_attr_setdisabled(box, names[i], on ? 0 : 1);
    // The loop may have just disabled "viewvisibility" with the rest. It is enabled again whatever
    // the value of on, so that a hidden view can still be switched back on.
    object_attr_setdisabled(box, names[0], 0);
}

void jboxview_dictionary_appendattributes(object *box, dictionary *d) {
    if (!box || !d || !jbox_get_jboxview(box))
        return;
    symbol *const *names = jboxview_attrnames();
    for (int i = 0; i < jboxview_attrcount; i++) {
        // Both start afresh for each name, so the memory freed at the end of the pass belongs to
        // this attribute alone.
        qlong n = 0;
        atom *a = nullptr;
        if (!object_attr_get(box, names[i]) ||
            object_attr_getvalueof(box, names[i], &n, &a) != QERR_NONE)
            continue;
        if (n > 0)
            dictionary_appendatoms(d, names[i], n, a);
        sysmem_freeptr(a);
    }
}

void jboxview_cachejboxviewattributes(object *box, dictionary *d) {
    if (!box || !d)
        return;
    dictionary *cache = dictionary_new();
    if (!cache)
        return;
    symbol *const *names = jboxview_attrnames();
    // Counts the values really copied. A dictionary with only "offset" and "border" gives 2 and
    // the cache is stored; one with none of the names gives 0 and the empty cache is freed.
    qlong got = 0;
    for (int i = 0; i < jboxview_attrcount; i++) {
        qlong n = 0;
        atom *a = nullptr;
        if (!dictionary_hasentry(d, names[i]) ||
            dictionary_copyatoms(d, names[i], &n, &a) != QERR_NONE)
            continue;
        if (n > 0 && dictionary_appendatoms(cache, names[i], n, a) == QERR_NONE)
            got++;
        sysmem_freeptr(a);
    }
    if (got)
        object_obex_store(box, s("cached_jboxview_attributes"), cache);
    else
        object_free(cache);
}

void jboxview_restorejboxviewattributes(object *box) {
    // While the object cannot show a view, this returns with the cache untouched, so a later call
    // can still apply it.
    if (!jboxview_can_display_containingview(box))
        return;
    void *found = nullptr;
    object_obex_lookup(box, s("cached_jboxview_attributes"), &found);
    if (auto *cache = static_cast<dictionary *>(found)) {
        symbol *const *names = jboxview_attrnames();
        for (int i = 0; i < jboxview_attrcount; i++) {
            qlong n = 0;
            // These atoms still belong to the cache, unlike the copies made when caching, so they
            // are not freed here and the cache must outlive the loop.
            atom *a = nullptr;
            if (dictionary_hasentry(cache, names[i]) &&
                dictionary_getatoms(cache, names[i], &n, &a) == QERR_NONE &&
                object_attr_get(box, names[i]))
                object_attr_setvalueof(box, names[i], n, a);
        }
        // The entry leaves the obex before the dictionary is freed, so the box never holds a dead
        // pointer and a second restore finds nothing to apply.
        object_obex_chuck(box, s("cached_jboxview_attributes"));
        object_free(cache);
    }
    // Comes after the cached values, which may have changed viewvisibility, and runs even when
    // there was no cache. With viewvisibility 0, the other attributes the box has end up disabled.
    jboxview_enable_containedviewattrs(box, jbox_get_jboxview(box)->viewvisibility);
}

} // extern "C"
