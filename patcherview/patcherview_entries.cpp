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
#include "patcherview/boxviews/jboxview.h"
#include "patcherview/dragdrop/jdrag.h"
#include "patcherview/view/jpatcheranimator.h"
#include "patcherview/view/patcherview_export.h"
#include "runtime/application/documents/document_hooks.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/startup/startup_hooks.h"

#include "qor/obex.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <iterator>

namespace {

constexpr qor::StartupEntry patcherview_steps[] = {
    {"patcherview_uninitjuce", patcherview_uninitjuce},
};

object *view_new(object *patcher, object *owner) { return qor::patcherview_make(patcher, owner, 0); }

// The class exists before the first view, for those who make views by name.
void start_views() {
    patcherview_initclass();
    patcherview_initjuce();
}

object *animator_get(object *patcher, qlong make) {
    return make ? jpatcheranimator_get(patcher) : jpatcheranimator_find(patcher);
}

void boxview_newbox(jbox *b, dictionary *d) {
    jboxview_cachejboxviewattributes(reinterpret_cast<object *>(b), d);
}
void boxview_ready(jbox *b) { jboxview_restorejboxviewattributes(reinterpret_cast<object *>(b)); }
// The record is held by reference in the box's extension: the box ends it.
void boxview_free(jbox *b) {
    auto *box = reinterpret_cast<object *>(b);
    if (qor::jboxview *x = jbox_get_jboxview(box)) {
        object_obex_chuck(box, gensym("jboxview"));
        jboxview_free(x);
    }
}
void boxview_background(jbox *b) { jboxview_notifybgcolor(reinterpret_cast<object *>(b)); }
void boxview_scrollbars(jbox *b) { jboxview_updatescrollbars(reinterpret_cast<object *>(b)); }
void boxview_appendtodictionary(jbox *b, dictionary *d) {
    jboxview_dictionary_appendattributes(reinterpret_cast<object *>(b), d);
}
bool boxview_shows(object *box) { return jboxview_display_containingview(box) != 0; }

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

void patcherview_install_hooks() {
    qor::startup_entries_add(patcherview_steps, std::size(patcherview_steps));
    qor::patchers_hooks().view_new = view_new;
    qor::patchers_hooks().view_make = qor::patcherview_make;
    qor::patchers_hooks().view_toolkit_init = start_views;
    qor::boxes_hooks().view_jgraphics = patcherview_get_jgraphics;
    qor::document_hooks().patcherview_exportimage = patcherview_doexportimage;
    qor::DragDropHooks &drag = qor::dragdrop_hooks();
    drag.itemcount = jdrag_itemcount;
    drag.actioncount = jdrag_actioncount;
    drag.matchdragrole = jdrag_matchdragrole;
    drag.getitemsymbol = jdrag_getitemsymbol;
    drag.getobject = jdrag_getobject;
    drag.getlocation = jdrag_getlocation;
    drag.add_iterated = jdrag_add_iterated;
    drag.createobject = jdrag_createobject;
    drag.createnewobj = jdrag_createnewobj;
    drag.createmessage = jdrag_createmessage;
    drag.process_drop = jdrag_process_drop;
    qor::BoxesHooks &boxes = qor::boxes_hooks();
    boxes.animator_get = animator_get;
    boxes.animator_addtask = jpatcheranimator_addtask;
    boxes.animator_canceltasks = jpatcheranimator_canceltasks;
    install_boxviews(boxes);
}

} // namespace

QOR_INSTALL_HOOKS(patcherview_install_hooks);
