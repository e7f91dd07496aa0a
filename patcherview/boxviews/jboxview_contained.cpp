/*
** patcherview/boxviews/jboxview_contained.cpp
** The contained patcher views of a box: one per outer view, made when the
** outer view shows the box, following its zoom and presentation, freed
** with the outer view or the record; and hit tests through them.
*/
#include "patcherview/boxviews/jboxview_internal.h"

#include "boxes/base/box_record.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace qor {

// Keeps the table that pairs an outer view with the contained view a box shows in it, and carries
// changes from one to the other. jboxview_internalnewpatcherview gets a contained view from the
// box's object, attaches the record to the outer view and stores the pair. From then on
// jboxview_notify hears the outer view and passes on zoom and presentation, or drops the pair when
// that view is freed. Removal goes through release, whichever side starts it. jboxview_hittest
// follows the same pairs inward, box by box.
struct ContainedViews {
    std::vector<std::pair<object *, object *>> pairs; // outer view, contained view
};

namespace {

symbol *s(const char *name) { return gensym(name); }

object *patcher_of(object *view) {
    return view ? static_cast<object *>(object_attr_getobj(view, s("patcher"))) : nullptr;
}

auto find(ContainedViews *v, object *outer) {
    return std::find_if(v->pairs.begin(), v->pairs.end(),
                        [outer](const auto &p) { return p.first == outer; });
}

// Takes the pair out, tells the holder and frees the contained view.
void release(jboxview *x, object *outer, bool detach) {
    auto it = find(x->views, outer);
    if (it == x->views->pairs.end())
        return;
    // Copied out first, because the erase below invalidates the iterator. The pair leaves the
    // table before anything is freed, so a lookup made during the freeing no longer finds it.
    object *contained = it->second;
    x->views->pairs.erase(it);
    // An entry may hold no contained view; it is still erased and detached.
    if (detach)
        object_detach_byptr(x, outer);
    if (!contained)
        return;
    // Stays null when the contained view has no "getholder". The holder is told to let go while
    // the contained view still exists.
    object *holder = nullptr;
    if (object_getmethod(contained, s("getholder")))
        object_method(contained, s("getholder"), &holder);
    if (holder && object_getmethod(holder, s("release")))
        object_method(holder, s("release"));
    object_free(contained);
}

void scrollbars_from(object *contained, const jboxview *x) {
    object_attr_setlong(contained, s("enablehscroll"), x->enablehscroll);
    object_attr_setlong(contained, s("enablevscroll"), x->enablevscroll);
}

} // namespace

ContainedViews *contained_views_new() { return new (std::nothrow) ContainedViews(); }

// Expects a table, not null. The record points at it during the loop because release searches
// x->views; each pass erases one pair, so the loop ends.
void contained_views_free(jboxview *x, ContainedViews *views) {
    x->views = views;
    while (!views->pairs.empty())
        release(x, views->pairs.back().first, true);
    x->views = nullptr;
    delete views;
}

void contained_views_each(ContainedViews *views, void (*fn)(object *, void *), void *data) {
    if (!views)
        return;
    // A copy: a step may free or make contained views.
    const auto pairs = views->pairs;
    for (const auto &p : pairs)
        if (p.second)
            fn(p.second, data);
}

void contained_updateoffset(object *contained, const jboxview *x) {
    using fn = void *(*)(object *, double, double);
    // Called through a typed pointer so that the two offsets arrive as doubles. A contained view
    // without the method is left alone.
    if (auto f = reinterpret_cast<fn>(object_getmethod(contained, s("updateoffset"))))
        f(contained, x->offset[0], x->offset[1]);
}

void object_notify_presentation(object *box, object *outer, object *contained) {
    object *o = jbox_getobject(box);
    using fn = void *(*)(object *, qlong, object *);
    auto f = o ? reinterpret_cast<fn>(object_getmethod(o, s("notify_presentation"))) : nullptr;
    if (f)
        f(o, object_attr_getlong(outer, s("presentation")) ? 1 : 0, contained);
}

// The sender is looked up as an outer view, and messages from anything not in the table are
// ignored. For "attr_modified" the data is the attribute, which is asked for its name.
void *jboxview_notify(jboxview *x, symbol *, symbol *msg, void *sender, void *data) {
    auto *outer = static_cast<object *>(sender);
    if (!x->views || find(x->views, outer) == x->views->pairs.end())
        return nullptr;
    object *contained = find(x->views, outer)->second;
    if (msg == s("free")) {
        // The outer view goes: its contained view goes with it.
        release(x, outer, false);
        return nullptr;
    }
    if (msg != s("attr_modified") || !data || !contained)
        return nullptr;
    auto *name = static_cast<symbol *>(object_method(data, s("getname")));
    if (name == s("zoomfactor")) {
        object_attr_setfloat(contained, s("zoomfactor"),
                             object_attr_getfloat(outer, s("zoomfactor")));
        // The offset is sent again to every contained view in the table, not only to the one whose
        // zoom changed.
        contained_views_each(x->views, [](object *c, void *r) {
            contained_updateoffset(c, static_cast<jboxview *>(r));
        }, x);
    } else if (name == s("presentation")) {
        object_notify_presentation(x->box, outer, contained);
    }
    return nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

object *jboxview_find_containedview(object *box, object *view) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || !x->views)
        return nullptr;
    auto it = find(x->views, view);
    return it == x->views->pairs.end() ? nullptr : it->second;
}

// Storing over an entry does not free the contained view that stood there, so the caller must pass
// the same one or have disposed of the old one.
void jboxview_insert_containedview(object *box, object *view, object *contained) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || !x->views || !view)
        return;
    auto it = find(x->views, view);
    if (it != x->views->pairs.end())
        it->second = contained;
    else
        x->views->pairs.emplace_back(view, contained);
}

void jboxview_updatescrollbars(object *box) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || !jboxview_display_containingview(box))
        return;
    contained_views_each(x->views, [](object *c, void *r) {
        scrollbars_from(c, static_cast<jboxview *>(r));
    }, x);
}

// May be called again for the same outer view: the contained view found in the table is kept and
// only brought up to date, so its object is asked for "getboxview" just once while the pair lasts.
void jboxview_internalnewpatcherview(object *box, object *view) {
    if (!view || !jboxview_display_containingview(box))
        return;
    jboxview *x = jbox_get_jboxview(box);
    object *contained = jboxview_find_containedview(box, view);
    if (!contained) {
        object *o = jbox_getobject(box);
        contained = o && object_getmethod(o, s("getboxview"))
                        ? static_cast<object *>(object_method(o, s("getboxview")))
                        : nullptr;
        // Nothing has been stored or attached yet, so leaving here needs no cleanup. The box gets
        // a chance to fix its width instead.
        if (!contained) {
            if (object_getmethod(box, s("bfixwidth")))
                object_method(box, s("bfixwidth"));
            return;
        }
        // The attachment is what brings the outer view's messages to jboxview_notify. It is made
        // only for a new pair, and release undoes it.
        object_attach_byptr_register(x, view, s("nobox"));
    }
    object_attr_setlong(contained, s("locked"), 1);
    scrollbars_from(contained, x);
    object_attr_setfloat(contained, s("zoomfactor"), object_attr_getfloat(view, s("zoomfactor")));
    // Stored before the calls below, so that code they reach can already find the pair.
    jboxview_insert_containedview(box, view, contained);
    if (void *component = object_method(contained, s("patchercomponent")))
        object_method(view, s("setcontainedcomponent"), box, component);
    contained_updateoffset(contained, x);
    object_notify_presentation(box, view, contained);
    object_method(contained, s("vis"));
    if (patcher_of(contained))
        jboxview_updatescrollbars(box);
}

// The outer view still exists here, unlike in the "free" notification, so release also detaches
// the record from it.
void jboxview_freepatcherview(object *box, object *view) {
    jboxview *x = jbox_get_jboxview(box);
    if (x && jboxview_can_display_containingview(box))
        release(x, view, true);
}

qerr jboxview_hittest(object *box, object *view, qlong *code, object **hitbox, qlong *part,
                      double x, double y) {
    if (code)
        *code = 0;
    if (hitbox)
        *hitbox = nullptr;
    if (part)
        *part = 0;
    jboxview *r = jbox_get_jboxview(box);
    object *contained = r ? jboxview_find_containedview(box, view) : nullptr;
    object *patcher = patcher_of(contained);
    if (!patcher)
        return 0;
    // Turns a point in the box into one in the contained patcher: with an offset of -20, x 50
    // becomes 70.
    x -= r->offset[0];
    y -= r->offset[1];
    const qerr answer = jpatcher_hittest(patcher, contained, code, hitbox, part, x, y);
    // Saved before the recursive call, which clears *hitbox at its start.
    object *inner = hitbox ? *hitbox : nullptr;
    if (!inner)
        return answer;
    if (!jbox_get_jboxview(inner))
        return 0;
    qrect rect = {0, 0, 0, 0};
    jbox_get_rect_for_view(inner, contained, &rect);
    // The hit box has a record too, so the test goes one level deeper, with the point now relative
    // to that box's corner as the contained view places it.
    return jboxview_hittest(inner, contained, code, hitbox, part, x - rect.x, y - rect.y);
}

} // extern "C"
