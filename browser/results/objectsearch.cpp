/*
** browser/results/objectsearch.cpp
** "objectsearch": a stand-in controller that answers a results list with
** three fixed rows named after the search text. Nothing in the program
** makes one; it shows what a controller must answer.
*/
#include "browser/browser_entries.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/colors.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// Answers a results list with three made-up rows whose text joins a fixed name and the current
// search text. A "searchtext" notice stores the new text and sends "refresh" to the results
// object, if there is one. The object may own a patcher, which it frees with itself and forgets
// when told that the patcher has gone. The row text lies in one buffer shared by all instances, so
// a caller must use or copy it before asking for another row.
struct t_objectsearch {
    // The object header has to come first, since the same pointer serves as the object and as this
    // struct.
    object ob;
    object *patcher;
    object *view;
    object *results;
    symbol *searchtext;
};

qorclass *g_class = nullptr;
// Made before the class is registered; new adds each object here and free takes it out.
std::unordered_set<t_objectsearch *> *g_instances = nullptr;
// The row text of the last question; the next one overwrites it.
char g_item[256];

symbol *sym(const char *text) { return gensym(text); }

void *objectsearch_new() {
    auto *x = static_cast<t_objectsearch *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->patcher = x->view = x->results = nullptr;
    // The empty symbol stands for no search, so the first row then reads "huey_".
    x->searchtext = sym("");
    if (g_instances)
        g_instances->insert(x);
    return x;
}

void objectsearch_free(t_objectsearch *x) {
    if (g_instances)
        g_instances->erase(x);
    if (object *p = x->patcher) {
        // Both pointers are cleared before the patcher is freed, so a "free" notice sent during
        // that call no longer matches and the patcher is not handled twice.
        x->patcher = x->view = nullptr;
        object_free(p);
    }
}

void *objectsearch_notify(t_objectsearch *x, symbol *, symbol *msg, void *sender, void *data) {
    // Only the object's own patcher counts; a "free" from another sender must not drop the
    // pointers.
    if (msg == sym("free") && sender && sender == x->patcher) {
        x->patcher = x->view = nullptr;
    } else if (msg == sym("searchtext")) {
        // The text is stored before the refresh, so rows asked for during it already carry the new
        // search.
        x->searchtext = data ? static_cast<symbol *>(data) : sym("");
        if (x->results)
            object_method(x->results, sym("refresh"));
    }
    return nullptr;
}

void objectsearch_count(t_objectsearch *, qlong *count) {
    if (count)
        *count = 3;
}

void objectsearch_getitem(t_objectsearch *x, qlong row, qlong, char **text, char **file, char **info,
                          qlong *mustfree) {
    static const char *const names[] = {"huey", "dewey", "louie"};
    // Row 1 with the search text "cat" gives "dewey_cat", and a row outside 0 to 2 gives
    // "quack_cat". Longer text is cut to 255 characters and a terminating zero.
    std::snprintf(g_item, sizeof g_item, "%s_%s", row >= 0 && row < 3 ? names[row] : "quack",
                  x->searchtext ? x->searchtext->name : "");
    static char nothing[1] = "";
    if (text)
        *text = g_item;
    if (file)
        *file = nothing;
    if (info)
        *info = nothing;
    // Both the row text and the empty string are static storage, so the caller must not free them.
    if (mustfree)
        *mustfree = 0;
}

void colour(const char *name, jrgba *out) {
    if (out)
        jcolor_getcolor(sym(name), out, nullptr);
}

void objectsearch_itemcolors(t_objectsearch *, qlong row, qlong selected, jrgba *background, jrgba *selection,
                             jrgba *text) {
    colour(row % 2 ? "objectsearch_results_darkrowbg" : "objectsearch_results_lightrowbg", background);
    // The selection colour starts fully transparent, so an unselected row gets a defined value
    // that paints nothing.
    if (selection) {
        *selection = {0, 0, 0, 0};
        if (selected)
            colour("patcher_box_selection", selection);
    }
    colour("objectsearch_results_textcolor", text);
}

void objectsearch_getrowheight(t_objectsearch *, qlong *height) {
    if (height)
        *height = 22;
}

// Serves both the drag and the preview question, which share this signature; null means there is
// nothing to offer.
void objectsearch_none(t_objectsearch *, qlong, void **out) {
    if (out)
        *out = nullptr;
}

void objectsearch_rowfilename(t_objectsearch *, qlong, char **text) {
    static char nothing[1] = "";
    if (text)
        *text = nothing;
}

// Does nothing, yet has to be registered so that a sender which looks up the method first finds
// one.
void objectsearch_ignore(t_objectsearch *, qlong) {}

} // namespace

extern "C" void objectsearch_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        g_instances = new std::unordered_set<t_objectsearch *>;
        qorclass *c = class_new("objectsearch", qor::as_method(objectsearch_new),
                                qor::as_method(objectsearch_free), sizeof(t_objectsearch), nullptr, 0);
        const struct {
            const char *name;
            method m;
        } answers[] = {
            {"notify", qor::as_method(objectsearch_notify)},
            {"results_count", qor::as_method(objectsearch_count)},
            {"results_getitem", qor::as_method(objectsearch_getitem)},
            {"results_itemcolors", qor::as_method(objectsearch_itemcolors)},
            {"results_getrowheight", qor::as_method(objectsearch_getrowheight)},
            {"results_getdrag", qor::as_method(objectsearch_none)},
            {"results_previewcomponent", qor::as_method(objectsearch_none)},
            {"results_rowfilename", qor::as_method(objectsearch_rowfilename)},
            {"results_itemdblclick", qor::as_method(objectsearch_ignore)},
            {"results_itemselected", qor::as_method(objectsearch_ignore)},
        };
        // The methods are registered as ATOM_CANT, so each C signature above has to match the
        // arguments its callers pass.
        for (const auto &a : answers)
            class_addmethod(c, a.m, a.name, ATOM_CANT, 0);
        class_register(sym("nobox"), c);
        g_class = c;
    });
}
