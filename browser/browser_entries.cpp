/*
** browser/browser_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "browser/browser_entries.h"
#include "browser/calendar/calendar.h"
#include "browser/calendar/calendar_window.h"
#include "browser/catalog/catalog_classes.h"
#include "browser/catalog/objdata.h"
#include "browser/catalog/palettepopup.h"
#include "browser/collections/collections.h"
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"
#include "browser/history/history_classes.h"
#include "browser/history/objectcollection.h"
#include "browser/history/userhistory.h"
#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"
#include "browser/owners/querykind.h"
#include "browser/results/photo_grid_component.h"
#include "browser/search/search_entry.h"
#include "browser/windows/browser_communicator.h"
#include "browser/windows/node_script.h"
#include "browser/windows/sidebarsearch.h"
#include "browser/windows/unibrowser.h"

#include "boxes/base/boxes_hooks.h"
#include "patcher/controller/controller_hooks.h"

#include "core/hooks/install.h"
#include "qor/atom.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "files/paths/paths_hooks.h"
#include "objects/objects_hooks.h"
#include "parameters/snapshots/snapshot_hooks.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/application/application_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "windows/frame/frame_hooks.h"
#include "windows/menus/menus_hooks.h"
#include "windows/toolbars/toolbar_hooks.h"

#include <iterator>

namespace {

// Connects the browser to the folders below it, which call its database, calendar, history and
// collections through hook tables instead of by name. browser_install_hooks registers the start-up
// and shut-down steps and fills the slots; the classes are made later, when the
// browser_initclasses step runs. Functions that fit a slot's signature are stored directly, and
// small lambdas adapt the others by fixing an argument, swapping the order or changing the form of
// the result.
hashtab *userhistory_stamps(symbol *historyclass, const char *text) {
    qlong count = 0;
    historyentry *entries = nullptr;
    userhistory_search(historyclass, text, &count, &entries);
    if (!entries)
        return nullptr;
    // No hits gives a null table rather than an empty one, so callers have to test the result
    // before using it.
    hashtab *stamps = count > 0 ? hashtab_new(0) : nullptr;
    for (qlong i = 0; stamps && i < count; i++)
        hashtab_storelong(stamps, entries[i].text, entries[i].date);
    // Only the array of entries is freed here; the table, with texts as keys and dates as values,
    // passes to the caller.
    sysmem_freeptr(entries);
    return stamps;
}

} // namespace

// Least forms until the code they stand for is built.
void snippet_init() {}

namespace {

// The search's classes and the history's, one step.
void initclasses() {
    browsercategories_initclass();
    querykind_initclass();
    browsermodel_initclass();
    browser_initclasses();
    history_initclasses();
    // Does more than make classes: it also opens the calendar, which reads its file from the
    // preferences folder during this step.
    calendar_init();
    collection_initclass();
    favoritesave_initclass();
    results_initclass();
    objectsearch_initclass();
    photogrid2_initclass();
    catalog_initclasses();
    nodescript_initclass();
    unibrowser_initclass();
    sidebarsearchserver_initclass();
    searchserverhandler_initclass();
    sidebarsearch_initclass();
    searchhandler_initclass();
}

// Each name is paired with a function that takes nothing, and the two may differ: "file_database"
// runs qordb_new. The table has static storage, so the pointer given to startup_entries_add stays
// good after the installer returns.
constexpr qor::StartupEntry browser_steps[] = {
    {"db_init", db_init},
    {"file_database", qordb_new},
    {"qordb_config", qordb_config},
    {"qordb_free", qordb_free},
    {"browser_initclasses", initclasses},
    {"snippet_init", snippet_init},
    {"unibrowser_communicator_shutdown", unibrowser_communicator_shutdown},
    {"userhistory_save", userhistory_save},
};

// The body stores pointers and registers steps. Work that needs the browser's classes belongs in a
// step, since the step that makes them cannot run before it is registered here.
void browser_install_hooks() {
    qor::startup_entries_add(browser_steps, std::size(browser_steps));
    qor::ToolbarHooks &toolbar = qor::toolbar_hooks();
    // The check keeps one click from closing the calendar window and then opening it again at
    // once.
    toolbar.calendarwindow_show = [](object *view) {
        if (!calendarwindow_justclosedbyclick(view))
            calendarwindow_show(view);
    };
    toolbar.calendarwindow_isshowing = calendarwindow_isshowing;
    // The answer is 0 for a day without events, 1 for a day with some and 2 when one of them is a
    // completed lesson.
    toolbar.calendar_todayisspecial = [] { return int(calendar_todayisspecial()); };
    qor::PathsHooks &paths = qor::paths_hooks();
    paths.pathname_conform = qordb_pathname_conform;
    paths.index_addfolder = qordb_addfolder;
    paths.index_removefolder = qordb_removefolder;
    paths.index_addfile = qordb_addfile;
    paths.index_removefile = qordb_removefile;
    // One slot serves both ends of a transaction: non-zero starts it and 0 ends it, so a caller
    // has to make the two calls in pairs.
    paths.index_transaction = [](qlong start) {
        if (start)
            qordb_transaction_start();
        else
            qordb_transaction_end();
    };
    paths.index_enablenotifications = qordb_enablenotifications;
    paths.index_setdroponquit = qordb_setdroponquit;
    qor::BoxesHooks &boxes = qor::boxes_hooks();
    boxes.object_typed = [](symbol *classname) { qordb_object_typed(nullptr, classname); };
    boxes.userhistory_add = userhistory_add;
    boxes.object_tag = qordb_tag;
    boxes.objectcollection_addtext = objectcollection_addtext;
    boxes.qordb_search = qordb_search;
    boxes.qordb_search_or = qordb_search_or;
    boxes.userhistory_stamps = userhistory_stamps;
    qor::SnapshotHooks &snapshots = qor::snapshot_hooks();
    // On success the caller owns the new dictionary in *results. On failure the answer is freed
    // here and *results is left as it was, so the caller must go by the returned error.
    snapshots.qordb_search = [](dictionary *query, dictionary **results) -> qerr {
        if (!results)
            return QERR_GENERIC;
        dictionary *answer = dictionary_new();
        // The arguments change places: the slot takes the query first, while qordb_search takes
        // the dictionary to fill first.
        if (qordb_search(answer, query) != QERR_NONE) {
            object_free(answer);
            return QERR_GENERIC;
        }
        *results = answer;
        return QERR_NONE;
    };
    snapshots.qordb_removefile = qordb_removefile;
    snapshots.qordb_getlistener = qordb_getlistener;
    qor::view_hooks().database_progress = qordb_getprogress;
    qor::menus_hooks().qordb_enumerate_path = qordb_enumerate_path;
    qor::view_hooks().draglist_grid_new = photo_grid_new;
    qor::objects_hooks().search_dosearch = [](const char *query, dictionary *result) {
        unibrowser_search_dosearch(query, result);
    };
    qor::controller_hooks().objectcollection_addobject = objectcollection_addobject;
    qor::snippets::install_hooks();
    qor::frame_hooks().sidebarsearch_create_and_make_view = sidebarsearch_create_and_make_view;
    // Hands out a plain block of symbol pointers that the caller frees. Count and names are
    // cleared before anything can fail, so a failed call reads as an empty list.
    qor::objects_hooks().collection_getallnames = [](qlong flags, qlong *count, symbol ***names) {
        atomarray *all = nullptr;
        *count = 0;
        *names = nullptr;
        if (collection_getallnames(&all, flags) != QERR_NONE)
            return;
        qlong n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(all, &n, &atoms);
        *names = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *)) * (n + 1)));
        // The block has n + 1 slots, so that even an empty list asks for a non-zero size. Three
        // names take four slots and the last is not written, so callers go by the count and not by
        // a null at the end. When the block could not be made, the loop is skipped and the count
        // stays 0.
        for (qlong i = 0; *names && i < n; i++)
            (*names)[i] = atom_getsym(atoms + i);
        *count = *names ? n : 0;
        // The names outlive the array, because symbols belong to the symbol table and not to the
        // atoms that refer to them.
        object_free(all);
    };
    qor::application_hooks().objdata_addobjecttocategory = objdata_addobjecttocategory;
    qor::application_hooks().objdata_setcategorybadge = objdata_setcategorybadge;
    qor::view_hooks().objectpalette_toggle = palettepopup_toggle;
}

} // namespace

QOR_INSTALL_HOOKS(browser_install_hooks);
