/*
** patcher/patchers/patcher_class.cpp
** The "jpatcher" class: made once, after the patcher symbol table, with
** the methods the object system asks of every patcher, and the record
** check every patcher function starts with.
*/
#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"
#include "patcher/attributes/patcher_attributes.h"
#include "patcher/clipboard/patcher_clipboard.h"
#include "patcher/dependencies/patcher_dependencies.h"
#include "patcher/dragdrop/patcher_dragdrop.h"
#include "patcher/document/patcher_bangs.h"
#include "patcher/document/patcher_document.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/messages/patcher_messages.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/notify/patcher_snapshotpayload.h"
#include "patcher/patchers/class_factory.h"
#include "patcher/patchers/filewatcher_client.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/recovery/patcher_recovery.h"
#include "patcher/scripting/patcher_scripting.h"
#include "patcher/storage/patcher_storage.h"
#include "patcher/tabs/patcher_tabs.h"
#include "patcher/transforms/object_transforms.h"
#include "patcher/windows/patcher_windows.h"
#include "patcher/patcher_entries.h"

#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <initializer_list>
#include <mutex>
#include <vector>

namespace {

// Builds the patcher class once, publishes it through g_class and gives other code its test for a
// live patcher. jpatcher_api_init is the start-up road: the style hook, then jpatcher_initclass,
// which goes through the once flag into make_class, then the hooks for drawing, views, windows and
// panels. g_class is set only after registration, so patcher_class and patcher_record answer null
// until then. A hook that is not set is skipped.
qorclass *g_class = nullptr;
std::once_flag g_once;

void make_class() {
    jpatcher_syms_init();
    qorclass *c = class_new("jpatcher", qor::as_method(jpatcher_new), qor::as_method(jpatcher_free),
                            sizeof(jpatcher), nullptr, ATOM_GIMME, 0);
    // The once flag counts this return as done, so no later call tries again: g_class stays null,
    // patcher_record refuses every object, and the clipboard, file watcher and tab classes below
    // are not made either.
    if (!c)
        return;
    // A patcher's inlets are its inlet boxes' alone: a line to inlet 0 of
    // the box holding it reaches the leftmost inlet box.
    c->c_noinlet = 1;
    jpatcher_attributes_init(c);
    jpatcher_naming_initclass(c);
    jpatcher_boxorder_initclass(c);
    jpatcher_boxgeometry_initclass(c);
    jpatcher_editflags_initclass(c);
    jpatcher_queries_initclass(c);
    jpatcher_legacymessages_initclass(c);
    jpatcher_plainmessages_initclass(c);
    jpatcher_fileupdates_initclass(c);
    jpatcher_companions_initclass(c);
    jpatcher_lines_initclass(c);
    jpatcher_editing_initclass(c);
    jpatcher_bangs_initclass(c);
    jpatcher_vis_initclass(c);
    jpatcher_document_initclass(c);
    jpatcher_snapshot_initclass(c);
    jpatcher_dragdrop_initclass(c);
    jpatcher_scripting_initclass(c);
    jpatcher_dependencies_initclass(c);
    jpatcher_transforms_initclass(c);
    jpatcher_geometry_initclass(c);
    jpatcher_windows_initclass(c);
    jpatcher_recovery_initclass(c);
    jpatcher_forwarded_initclass(c);
    jpatcher_storage_initclass(c);
    jpatcher_latency_initclass(c);
    class_addmethod(c, qor::as_method(jpatcher_notify), "notify", ATOM_CANT, 0);
    // Last before registering: every topic's messages are in by now.
    jpatcher_messages_order(c);
    // jpatcher_newdefault asks object_new_typed for "jpatcher" under this same "nobox" name, so
    // the two must change together.
    class_register(gensym("nobox"), c);
    // Set before the companion classes below are made, so their set-up can already reach the class
    // through patcher_class.
    g_class = c;
    jpatcher_classfactory_initclass();
    jclipboard_initclass();
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    patchertabimpl_initclass();
    if (qor::PatchersHooks &h = qor::patchers_hooks(); h.box_initclasses)
        h.box_initclasses();
}

} // namespace

namespace qor {

qorclass *patcher_class() { return g_class; }

// The tests run in this order for a reason: a null g_class must not match anything, and validity
// is settled before the object's class is asked for. An object of another class gives null, as a
// dead one does.
jpatcher *patcher_record(object *p) {
    return g_class && object_isvalid(p) && object_class(p) == g_class
               ? reinterpret_cast<jpatcher *>(p)
               : nullptr;
}

} // namespace qor

extern "C" {

// May be called from several places, as jpatcher_newdefault does before making a patcher: the
// first call builds the class, one arriving meanwhile waits for it, and later ones return at once.
void jpatcher_initclass(void) { std::call_once(g_once, make_class); }

void jpatcher_api_init(void) {
    if (auto make_styles = qor::patchers_hooks().style_initclass)
        make_styles();
    jpatcher_initclass();
    if (auto start_drawing = qor::patchers_hooks().graphics_init)
        start_drawing();
    // The three pointers are copied into the list before the first one runs, then called in the
    // order written; a hook that one of them sets for another is not seen in this loop.
    for (auto make : {qor::patchers_hooks().qd_initclass, qor::patchers_hooks().mgraphics_initclass,
                      qor::patchers_hooks().jgraphics_tester_initclass})
        if (make)
            make();
    if (auto start_views = qor::patchers_hooks().view_toolkit_init)
        start_views();
    // Views make their windows by class name: the class exists first.
    if (auto windows = qor::patchers_hooks().window_initclass)
        windows();
    if (auto colorpanel = qor::patchers_hooks().colorpanel_initclass)
        colorpanel();
    if (auto make_popup = qor::patchers_hooks().colorpopup_initclass)
        make_popup();
    if (auto wrappers = qor::patchers_hooks().wrapper_initclasses)
        wrappers();
}

} // extern "C"
