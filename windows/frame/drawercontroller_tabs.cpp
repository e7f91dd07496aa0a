/*
** windows/frame/drawercontroller_tabs.cpp
** Opening the drawer's tabs: which tab comes first, clicks on titles, and
** finding or making the view of each tab before the owner view is asked
** to show it.
*/
#include "windows/frame/drawercontroller.h"

#include "boxes/base/boxes_hooks.h"
#include "windows/frame/frame_hooks.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

// Chooses, finds or makes the view for a drawer tab and then has the owner view show it. A click
// goes to the patcher's associated object first and, if not handled there, to the opener whose
// title it matches. Views for the console, reference, mappings and search are kept in the
// controller between openings, while the info window and snapshots are opened by their hooks
// directly. Hooks may be empty, so each is tested before its call. Titles are compared as symbols
// by pointer, which needs the title table filled by the class registration.
symbol *sym(const char *name) { return gensym(name); }

symbol *title(int tab) { return s_drawercontroller_titles[tab]; }

object *owner_patcher(t_drawercontroller *x) {
    return x->d_owner ? static_cast<object *>(object_attr_getobj(x->d_owner, sym("patcher")))
                      : nullptr;
}

object *patcher_assoc(t_drawercontroller *x) {
    object *patcher = owner_patcher(x);
    object *assoc = nullptr;
    if (patcher && my_object_getmethod(patcher, sym("getassoc")))
        object_method(patcher, sym("getassoc"), &assoc);
    return assoc;
}

// The view of the window's current tab; the owner view itself when it
// keeps no tabs.
object *current_tab(t_drawercontroller *x) {
    if (!x->d_owner)
        return nullptr;
    object *view = nullptr;
    if (my_object_getmethod(x->d_owner, sym("currenttabpatcherview")))
        object_method(x->d_owner, sym("currenttabpatcherview"), &view);
    return view ? view : x->d_owner;
}

// The object of the first selected box of the view, or null.
object *first_selected(object *view) {
    // The attribute hands back an array that this method frees on every path. The box's object is
    // fetched before that, and only if the first atom really holds an object.
    qlong n = 0;
    atom *boxes = nullptr;
    object *taken = nullptr;
    if (view && object_attr_get(view, sym("selectedboxes")) &&
        object_attr_getvalueof(view, sym("selectedboxes"), &n, &boxes) == QERR_NONE && n > 0 &&
        atom_gettype(boxes) == ATOM_OBJ)
        if (auto *box = static_cast<object *>(atom_getobj(boxes)))
            taken = jbox_get_object(box);
    if (boxes)
        sysmem_freeptr(boxes);
    return taken;
}

// The patcher's file name without its suffix, at most 511 characters;
// empty for an unsaved patcher.
std::string file_page(object *patcher) {
    symbol *file = patcher ? jpatcher_get_filename(patcher) : nullptr;
    if (!file || !file->name[0])
        return {};
    char name[512];
    std::strncpy(name, file->name, sizeof name - 1);
    // strncpy writes no terminator when the name fills the space it was given, so the last byte is
    // set by hand.
    name[sizeof name - 1] = 0;
    // The patcher's own file type serves as a one-entry list of the types whose suffix may be
    // removed.
    const uint32_t type = jpatcher_filetype(patcher);
    fileformat_stripsuffix(name, &type, 1);
    return name;
}

// This system keeps no help-file names for objects: an object taken from
// the selection gives no name.
std::string help_page(object *) { return {}; }

// The page the object names itself; the empty symbol when it names none.
symbol *own_page(object *taken) {
    // The buffer starts empty, so a null object or an empty hook gives the empty symbol.
    char page[512] = "";
    if (auto refpagename = qor::boxes_hooks().object_refpagename; taken && refpagename)
        refpagename(taken, page);
    return sym(page);
}

object *make_reference_view(t_drawercontroller *x, const std::string &name, symbol *page) {
    // The class is looked up first, so that while it is not registered the answer is null and no
    // creation is tried.
    if (!class_findbyname(sym("nobox"), sym("refbarwindow")))
        return nullptr;
    auto *bar = static_cast<object *>(
        object_new(sym("nobox"), sym("refbarwindow"), sym(name.c_str()), page, 0, x->d_owner));
    if (!bar)
        return nullptr;
    // The bar makes its own patcher view; that view, not the bar, is what callers keep and show.
    return static_cast<object *>(object_method(bar, sym("makepatcherview"), (void *)1));
}

void set_name(t_drawercontroller *x, int tab) { x->d_activeviewname = title(tab); }

} // namespace

extern "C" {

symbol *drawercontroller_defaulttab(t_drawercontroller *x) {
    if (x->d_owner && object_commandenabled(x->d_owner, sym("dialog")))
        return title(DRAWER_TAB_INSPECTOR);
    return title(DRAWER_TAB_QORWINDOW);
}

void drawercontroller_clicked(t_drawercontroller *x, symbol *name) {
    if (!name)
        return;
    if (object *assoc = patcher_assoc(x)) {
        // The name is recorded before the associated object is asked, so it stands even when that
        // object takes the click over.
        x->d_activeviewname = name;
        // Starts at 0, so an associated object without the method, or one that leaves the value
        // alone, lets the click go on to the openers below.
        qlong handled = 0;
        if (my_object_getmethod(assoc, sym("drawertabclicked")))
            object_method(assoc, sym("drawertabclicked"), x->d_owner, name, &handled);
        if (handled)
            return;
    }
    if (name == title(DRAWER_TAB_INSPECTOR))
        drawercontroller_inspector(x, 0);
    else if (name == title(DRAWER_TAB_REFERENCE))
        drawercontroller_reference(x);
    else if (name == title(DRAWER_TAB_QORWINDOW))
        drawercontroller_qorwindow(x);
    else if (name == title(DRAWER_TAB_SNAPSHOTS))
        drawercontroller_snapshots(x);
}

// Works on the window's current tab, which may differ from the owner view. The hook does the
// opening, so the owner is not asked separately; without a hook the stored view becomes null,
// though the tab name has already changed.
object *drawercontroller_inspector(t_drawercontroller *x, qlong editname) {
    object *tab = current_tab(x);
    set_name(x, DRAWER_TAB_INSPECTOR);
    auto open = qor::frame_hooks().inspectorcontroller_open;
    x->d_inspector = open ? open(tab, editname != 0, 1) : nullptr;
    return x->d_inspector;
}

void drawercontroller_qorwindow(t_drawercontroller *x) {
    // Made once and then reused. If the hook is empty or gives nothing, the field stays null, the
    // request to show it does nothing, and the next opening tries again.
    if (!x->d_qorwindow)
        if (auto make = qor::frame_hooks().qorwindowcontroller_drawer)
            x->d_qorwindow = make();
    set_name(x, DRAWER_TAB_QORWINDOW);
    drawercontroller_openview(x, x->d_qorwindow);
}

// The page name decides between a new view and the kept one. With nothing selected in a saved
// patcher the name is the file's, so the kept view is closed and a new one made. With a selected
// object or an unsaved patcher the name is empty: a kept view is shown again as it is, and one is
// made only if there is none.
void drawercontroller_reference(t_drawercontroller *x) {
    set_name(x, DRAWER_TAB_REFERENCE);
    object *tab = current_tab(x);
    object *taken = first_selected(tab);
    const std::string name = taken ? help_page(taken) : file_page(owner_patcher(x));
    if (!name.empty()) {
        if (x->d_reference)
            object_method(x->d_reference, sym("close"));
        // Cleared right after closing, so that the field does not hold a closed view if making the
        // new one fails.
        x->d_reference = nullptr;
    } else if (x->d_reference) {
        drawercontroller_openview(x, x->d_reference);
        return;
    }
    symbol *page = own_page(taken);
    x->d_reference = make_reference_view(x, name, page);
    set_name(x, DRAWER_TAB_REFERENCE);
    if (x->d_reference)
        drawercontroller_openview(x, x->d_reference);
    else if (x->d_owner)
        object_method(x->d_owner, sym("deactivatedrawerview"), x->d_owner);
}

void drawercontroller_mappings(t_drawercontroller *x) {
    object *tab = current_tab(x);
    if (!x->d_mappings) {
        auto show = qor::frame_hooks().parameter_map_showmappings;
        // Without a current tab the hook is called with a null patcher.
        object *patcher = tab ? static_cast<object *>(object_attr_getobj(tab, sym("patcher")))
                              : nullptr;
        object *mappings = show ? show(patcher) : nullptr;
        if (mappings)
            x->d_mappings =
                static_cast<object *>(object_method(mappings, sym("makepatcherview"), (void *)1));
        // Leaves before the tab name is set, so when no view can be made the name still tells the
        // tab shown before.
        if (!x->d_mappings)
            return;
        // Ties the mappings object to its view under this key; done only when the view has just
        // been made.
        object_obex_store(x->d_mappings, sym("##mappingswindow##"), mappings);
    }
    set_name(x, DRAWER_TAB_MAPPINGS);
    drawercontroller_openview(x, x->d_mappings);
}

void drawercontroller_search(t_drawercontroller *x) {
    set_name(x, DRAWER_TAB_SEARCH);
    // As with the console, the view is made on first use and a missing one is tried again next
    // time; the name changes either way.
    if (!x->d_search)
        if (auto make = qor::frame_hooks().sidebarsearch_create_and_make_view)
            x->d_search = make();
    drawercontroller_openview(x, x->d_search);
}

void drawercontroller_snapshots(t_drawercontroller *x) {
    set_name(x, DRAWER_TAB_SNAPSHOTS);
    // The hook is handed the owner view and does the showing itself, so no view is kept in the
    // controller for this tab.
    if (auto show = qor::frame_hooks().snapshotwindow_showsidebar; show && x->d_owner)
        show(x->d_owner);
}

void drawercontroller_openview(t_drawercontroller *x, object *view) {
    if (x->d_owner && view)
        object_method(x->d_owner, sym("opendrawerwithpatcherview"), view);
}

} // extern "C"
