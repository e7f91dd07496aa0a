/*
** patcherview/patcherview_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "patcherview/patcherview_entries.h"

#include "boxes/base/boxes_hooks.h"
#include "core/hooks/install.h"
#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcherview/components/box_group_component.h"
#include "patcherview/overlays/draglist.h"
#include "patcherview/overlays/magnifier.h"
#include "patcherview/boxviews/jboxview.h"
#include "patcherview/view/jpatcheranimator.h"
#include "patcherview/view/patcherview_export.h"
#include "runtime/application/documents/document_hooks.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/startup/startup_hooks.h"

#include "qor/dictionary.h"
#include "qor/jdrag.h"
#include "qor/obex.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <iterator>

namespace {

// Shut-down work is listed here as pairs of a name and a function. The count is taken with
// std::size where the table is handed on, so a new row needs no other edit.
constexpr qor::StartupEntry patcherview_steps[] = {
    {"patcherview_uninitjuce", patcherview_uninitjuce},
};

// The hook has no third parameter, so this form fixes it at 0. Callers that have to choose the
// value use view_make, which is patcherview_make itself.
object *view_new(object *patcher, object *owner) { return qor::patcherview_make(patcher, owner, 0); }

// The class exists before the first view, for those who make views by name.
void start_views() {
    patcherview_initclass();
    draglist_initclass();
    // The toolkit starts last, with both classes already in place.
    patcherview_initjuce();
}

// One hook serves two lookups: a nonzero make goes to jpatcheranimator_get, zero to
// jpatcheranimator_find.
object *animator_get(object *patcher, qlong make) {
    return make ? jpatcheranimator_get(patcher) : jpatcheranimator_find(patcher);
}

// Every drag hook below goes through this cast. It changes only the pointer's type and tests
// nothing, so the hooks must be given a real drag descriptor.
_jdrag *as_drag(object *drag) { return reinterpret_cast<_jdrag *>(drag); }

// The patcher's drop code holds the descriptor as the object it is.
void install_drag_hooks(qor::DragDropHooks &drag) {
    // The lambdas in this function capture nothing, which lets each convert to a plain function
    // pointer. State that a hook needs has to come in through its arguments.
    drag.itemcount = [](object *d) { return jdrag_itemcount(as_drag(d)); };
    drag.actioncount = [](object *d) { return jdrag_actioncount(as_drag(d)); };
    drag.matchdragrole = [](object *d, symbol *role, qlong mode) {
        return jdrag_matchdragrole(as_drag(d), role, mode);
    };
    drag.getitemsymbol = [](object *d, qlong i) { return jdrag_getitemsymbol(as_drag(d), i); };
    drag.getitemstring = [](object *d, qlong i, qlong quote) {
        // The hook offers no counterpart to the last parameter of jdrag_getitemstring, so null is
        // passed for it.
        return jdrag_getitemstring(as_drag(d), i, quote, nullptr);
    };
    drag.getobject = [](object *d, qlong i) { return jdrag_getobject(as_drag(d), i); };
    drag.getlocation = [](object *d, object *view, double *x, double *y) {
        jdrag_getlocation(as_drag(d), view, x, y);
    };
    drag.add_iterated = [](object *d, object *subject, symbol *message, const char *label,
                           void *data) {
        jdrag_add_iterated(as_drag(d), subject, message, label, data);
    };
    drag.createobject = [](object *d, object *view, dictionary *box, qlong i) {
        return jdrag_createobject(as_drag(d), view, box, i);
    };
    drag.createnewobj = [](object *d, object *view, const char *cls, const char *args, qlong i) {
        return jdrag_createnewobj(as_drag(d), view, cls, args, i);
    };
    drag.createmessage = [](object *d, object *view, symbol *sel, qlong argc, atom *argv,
                            qlong i) { return jdrag_createmessage(as_drag(d), view, sel, argc, argv, i); };
    drag.process_drop = [](object *d, object *receiver, object *view, symbol *kind, void *source,
                           double x, double y) {
        jdrag_process_drop(as_drag(d), receiver, view, kind, source, x, y);
    };
}

// First half of a pair: the view attributes found in the box's dictionary are cached here, and
// boxview_ready restores them once the box can take them.
void boxview_newbox(jbox *b, dictionary *d) {
    jboxview_cachejboxviewattributes(reinterpret_cast<object *>(b), d);
}
void boxview_ready(jbox *b) { jboxview_restorejboxviewattributes(reinterpret_cast<object *>(b)); }
// The record is held by reference in the box's extension: the box ends it.
void boxview_free(jbox *b) {
    auto *box = reinterpret_cast<object *>(b);
    // A box without a view record is left as it is, so this can be called for boxes that never got
    // one.
    if (qor::jboxview *x = jbox_get_jboxview(box)) {
        // The entry leaves the box's extension before the record is freed. In the other order the
        // box would hold a pointer to freed memory for a moment.
        object_obex_chuck(box, gensym("jboxview"));
        jboxview_free(x);
    }
}
void boxview_background(jbox *b) { jboxview_notifybgcolor(reinterpret_cast<object *>(b)); }
void boxview_scrollbars(jbox *b) { jboxview_updatescrollbars(reinterpret_cast<object *>(b)); }
void boxview_appendtodictionary(jbox *b, dictionary *d) {
    jboxview_dictionary_appendattributes(reinterpret_cast<object *>(b), d);
}
// The patchers' table takes a bool, so the integer answer is compared with 0 here; the drag and
// drop table takes the same function unwrapped.
bool boxview_shows(object *box) { return jboxview_display_containingview(box) != 0; }

// Fills the box hooks that concern a box's view, and two hooks of other folders that ask the same
// question, whether a box shows the view containing it.
void install_boxviews(qor::BoxesHooks &boxes) {
    boxes.boxview_init = jboxview_init;
    boxes.boxview_newbox = boxview_newbox;
    boxes.boxview_ready = boxview_ready;
    boxes.boxview_free = boxview_free;
    boxes.boxview_background = boxview_background;
    boxes.boxview_scrollbars = boxview_scrollbars;
    boxes.boxview_message = qor::jboxview_message;
    boxes.boxview_appendtodictionary = boxview_appendtodictionary;
    qor::patchers_hooks().boxview_display_containingview = boxview_shows;
    qor::dragdrop_hooks().boxview_displays_containingview = jboxview_display_containingview;
}

// Only stores function pointers and adds the shut-down step; no class is registered and no view is
// made here. That work waits until start_views is called through view_toolkit_init. A lower folder
// thus reaches the views without linking to them, but its calls work only after this has run.
void patcherview_install_hooks() {
    qor::startup_entries_add(patcherview_steps, std::size(patcherview_steps));
    qor::patchers_hooks().view_new = view_new;
    qor::patchers_hooks().view_make = qor::patcherview_make;
    qor::patchers_hooks().view_toolkit_init = start_views;
    qor::boxes_hooks().view_jgraphics = patcherview_get_jgraphics;
    qor::document_hooks().patcherview_exportimage = patcherview_doexportimage;
    qor::document_hooks().magnifier_toggle = magnifier_toggle;
    install_drag_hooks(qor::dragdrop_hooks());
    qor::boxgroup_install_hooks();
    qor::BoxesHooks &boxes = qor::boxes_hooks();
    boxes.animator_get = animator_get;
    boxes.animator_addtask = jpatcheranimator_addtask;
    boxes.animator_canceltasks = jpatcheranimator_canceltasks;
    install_boxviews(boxes);
}

} // namespace

// This runs at load, before anything can have called start_views through its hook, so the
// installer must not rely on a view class or on the toolkit.
QOR_INSTALL_HOOKS(patcherview_install_hooks);
