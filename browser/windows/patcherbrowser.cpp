/*
** browser/windows/patcherbrowser.cpp
** The file browser window: its class, the questions of its result views,
** queries and the selected-tab store, switching between list and grid,
** the drop of a result, and the ways it frees itself.
*/
#include "browser/windows/patcherbrowser.h"

#include "browser/index/qordb.h"
#include "browser/results/controller_questions.h"
#include "browser/windows/browser_details.h"
#include "browser/windows/browserdragger.h"
#include "browser/windows/browser_searchfield.h"

#include "core/classes/class_record.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jdrag.h"
#include "qor/jpopupmenu.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

using qor::results::ask_object;

namespace {

// Holds one browser window's search state and answers the questions its result list, tab list and
// search field ask by selector. Choosing a tab runs apply_tab, which gets a query dictionary from
// the owner, stores a copy for the category and sends it to the model; typed text reaches
// send_query through pb_notify. The model replies with a "results" notification, which swaps
// resultsdict and refreshes the list, and the list then reads its rows through the pb_ methods.
// Calls that come from inside the window close it through go(), which defers the free.
constexpr qlong kRowHeight = 22;
// Bytes of a combined tab label without its terminator; snprintf cuts longer ones.
constexpr size_t kMostTabText = 255;

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Open windows by the view they serve, neither of them owned. patcherbrowser_register adds an
// entry; pb_free and the view's "free" notification take it out, so no lookup returns a window
// that is gone.
std::unordered_map<object *, t_patcherbrowser *> &open_browsers() {
    static std::unordered_map<object *, t_patcherbrowser *> table;
    return table;
}

// One store for all windows, with an entry for each category. It returns a reference so that
// save_selected_tab can create the dictionary and patcherbrowser_forgetsavedtabs can reset it to
// null.
dictionary *&tab_store() {
    static dictionary *store = nullptr;
    return store;
}

// ---- results and tabs as the views ask for them ----

dictionary *nth_result(t_patcherbrowser *x, qlong row) {
    qlong n = 0;
    atom *av = nullptr;
    // A row can be -1, or lie beyond the end once a shorter result set has come in, so both ends
    // are checked.
    if (!x->resultsdict || row < 0 ||
        dictionary_getatoms(x->resultsdict, sym("results"), &n, &av) != QERR_NONE || row >= n)
        return nullptr;
    // Borrowed from resultsdict: it lasts only until the next "results" notification replaces that
    // dictionary.
    return static_cast<dictionary *>(atom_getobj(av + row));
}

qlong result_count(t_patcherbrowser *x) {
    qlong n = 0;
    atom *av = nullptr;
    if (!x->resultsdict || dictionary_getatoms(x->resultsdict, sym("results"), &n, &av) != QERR_NONE)
        return 0;
    return n;
}

// Accepts a null dictionary, so callers can pass on what nth_result or nth_tab gave them without a
// test of their own.
symbol *entry_sym(dictionary *d, const char *key) {
    symbol *s = nullptr;
    if (!d || dictionary_getsym(d, sym(key), &s) != QERR_NONE)
        return nullptr;
    return s;
}

// count is filled even when the row is out of range; callers that only want the number of tabs
// pass row 0.
dictionary *nth_tab(t_patcherbrowser *x, qlong row, qlong *count = nullptr) {
    qlong n = 0;
    atom *av = nullptr;
    if (!x->tabs || dictionary_getatoms(x->tabs, sym("tabs"), &n, &av) != QERR_NONE)
        n = 0;
    if (count)
        *count = n;
    if (row < 0 || row >= n)
        return nullptr;
    return static_cast<dictionary *>(atom_getobjclass(av + row, sym("dictionary")));
}

// The subcategory names of a tab, null when it has none.
atom *subcategories(dictionary *tab, qlong *count) {
    atom *av = nullptr;
    *count = 0;
    if (!tab || dictionary_getatoms(tab, sym("subcategories"), count, &av) != QERR_NONE)
        *count = 0;
    return *count > 0 ? av : nullptr;
}

// Starts as opaque black, so the result is defined even if the lookup writes nothing.
jrgba colour(const char *name) {
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(sym(name), &c, nullptr);
    return c;
}

void send(object *box, const char *message) {
    if (box)
        object_method(box, sym(message));
}

// The attribute's value comes back in memory allocated for the caller, hence the sysmem_freeptr.
// No list or no selection gives -1.
qlong selected_row(object *list) {
    qlong n = 0;
    atom *av = nullptr;
    if (!list || object_attr_getvalueof(list, sym("selected"), &n, &av) != QERR_NONE)
        return -1;
    const qlong row = n > 0 ? atom_getlong(av) : -1;
    sysmem_freeptr(av);
    return row;
}

void set_selected(object *list, qlong row) {
    if (list)
        object_attr_setlong(list, sym("selected"), row);
}

// ---- queries ----

void save_selected_tab(t_patcherbrowser *x) {
    if (!qor::object_isvalid(x->query)) {
        cpost("NOGOOD!\n");
        return;
    }
    if (!tab_store())
        tab_store() = dictionary_new();
    symbol *key = sym(qor::browserwindow::savedtab_key(x->category).c_str());
    // The old entry goes first, so each category keeps only its latest query.
    dictionary_deleteentry(tab_store(), key);
    // The store gets a clone, because x->query is released at the next change of tab while the
    // saved entry has to outlive the window.
    dictionary_appenddictionary(tab_store(), key, reinterpret_cast<object *>(dictionary_clone(x->query)));
}

// Packs text, category, name space and the owner's query into one dictionary for the model. Null
// symbols are sent as empty ones, and without a valid query "extra" is an empty dictionary, so the
// four keys are present either way.
void send_query(t_patcherbrowser *x) {
    const bool good = qor::object_isvalid(x->query);
    if (!good)
        cpost("SENDQUERY NOGOOD\n");
    dictionary *q = dictionary_new();
    dictionary_appendsym(q, sym("text"), x->searchtext ? x->searchtext : sym(""));
    dictionary_appendsym(q, sym("category"), x->category ? x->category : sym(""));
    dictionary_appendsym(q, sym("classnamespace"), x->classnamespace ? x->classnamespace : sym(""));
    // q takes over the dictionary appended to it, so it gets a clone; otherwise freeing q would
    // take x->query along.
    dictionary_appenddictionary(q, sym("extra"),
                                reinterpret_cast<object *>(good ? dictionary_clone(x->query) : dictionary_new()));
    // The answer arrives in pb_notify as "results". q is freed right after the call, so the model
    // has to take what it needs before it returns.
    if (x->model)
        object_method(x->model, sym("query"), q);
    object_free(q);
}

void replace_query(t_patcherbrowser *x, dictionary *fresh) {
    // An owner that gives no dictionary leaves the former query in force.
    if (!fresh)
        return;
    if (x->query)
        object_release(x->query);
    x->query = fresh; // the owner's new dictionary: its one retain is ours
}

void apply_tab(t_patcherbrowser *x, qlong tab, qlong sub) {
    // The tab's label includes the subcategory, so its row is repainted when that changes, after
    // the new value is stored for pb_tab_getitem to read.
    if (sub != x->subcategory) {
        x->subcategory = sub;
        if (x->filtertabs)
            qor::browserwindow::tell_long(x->filtertabs, "repaintrow", tab);
    }
    dictionary *d = nullptr;
    ask_object(x->owner, sym("ouc_dictionary"), tab, sub, &d);
    replace_query(x, d);
    save_selected_tab(x);
    send_query(x);
}

// Puts back the text, tab and subcategory last saved for the category. True means a tab was
// selected; on false, pb_initquery selects the first one.
bool restore_selected_tab(t_patcherbrowser *x) {
    dictionary *saved = patcherbrowser_savedtab(x->category);
    if (!saved)
        return false;
    // Restored before the tab, because selecting a tab sends a query that includes searchtext. The
    // field's "set" doesn't notify, so no query goes out for the text alone.
    if (symbol *filter = entry_sym(saved, "filter")) {
        x->searchtext = filter;
        if (x->searchfield)
            qor::browserwindow::tell_symbol(x->searchfield, "set", filter);
    }
    symbol *category = entry_sym(saved, "category");
    if (!category)
        return false;
    qlong count = 0;
    nth_tab(x, 0, &count);
    for (qlong t = 0; t < count; t++) {
        dictionary *tab = nth_tab(x, t);
        // Equal texts share one symbol, so comparing pointers compares the labels.
        if (entry_sym(tab, "label") != category)
            continue;
        qlong n = 0;
        atom *subs = subcategories(tab, &n);
        symbol *wanted = entry_sym(saved, "subcategory");
        // Left for pb_tab_itemselected to pick up, so it must be set before set_selected. With
        // subcategories All, Synth and Drums and "Drums" saved it becomes 2; a name no longer in
        // the list falls back to 0.
        x->pendingsubcategory = 0;
        for (qlong i = 0; subs && wanted && i < n; i++)
            if (atom_getsym(subs + i) == wanted) {
                x->pendingsubcategory = i;
                break;
            }
        set_selected(x->filtertabs, t);
        return true;
    }
    return false;
}

} // namespace

// The window owns tabs, so the old dictionary is freed, and the pointer is cleared before the
// owner is asked in case it gives no new one.
void patcherbrowser_readtabs(t_patcherbrowser *x) {
    if (x->tabs)
        object_free(x->tabs);
    x->tabs = nullptr;
    ask_object(x->owner, sym("filtertab"), &x->tabs);
    x->defaulttab = 0;
    if (x->tabs)
        dictionary_getlong(x->tabs, sym("defaultvalue"), &x->defaulttab);
}

namespace {

// ---- details ----

void show_details(t_patcherbrowser *x, qlong row) {
    object *box = x->details ? jbox_get_object(x->details) : nullptr;
    if (!box)
        return;
    // Cleared first, so a row without a result or without details leaves the box blank, and
    // "prepend2" below adds to an empty text.
    object_attr_setsym(box, sym("text"), sym(""));
    dictionary *result = row >= 0 ? nth_result(x, row) : nullptr;
    if (!result)
        return;
    const char *text = nullptr;
    char mustfree = 0;
    ask_object(x->owner, sym("makedetails"), result, &text, &mustfree);
    // sym() copies the characters, which is why the owner's buffer can be freed right after.
    if (text)
        qor::browserwindow::tell_symbol(box, "prepend2", sym(text));
    if (mustfree && text)
        sysmem_freeptr(const_cast<char *>(text));
}

// ---- the window's messages ----

void *pb_new() {
    auto *x = static_cast<t_patcherbrowser *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Clears the fields but not the object header, which object_alloc has already set up. pb_free
    // relies on the nulls to tell what was never made.
    std::memset(reinterpret_cast<char *>(x) + sizeof(object), 0, sizeof(t_patcherbrowser) - sizeof(object));
    x->searchtext = sym("");
    x->query = dictionary_new();
    x->subcategory = 0;
    // -1 means nothing is pending, since 0 is a real subcategory.
    x->pendingsubcategory = -1;
    // Attached so that the database's "update" reaches pb_notify, which then repeats the query.
    if ((x->listener = qordb_getlistener()))
        object_attach_byptr_register(x, x->listener, sym("nobox"));
    // The application object is watched for changes of its "activewindow" attribute, which close
    // the window.
    if (object *app = sym("qor")->thing)
        object_attach_byptr_register(x, app, sym("nobox"));
    return x;
}

// Clears clickframe, so a second call does nothing; several paths end here.
void forget_click_screen(t_patcherbrowser *x) {
    if (x->clickframe)
        object_method(x->clickframe, sym("removeclickscreen"));
    x->clickframe = nullptr;
}

void pb_free(t_patcherbrowser *x) {
    if (x->targetview && zgetfn(x->targetview, sym("commandupdate")))
        object_method(x->targetview, sym("commandupdate"));
    // The links to model, application and listener are cut before anything is released, so none of
    // them notifies a window that is half gone.
    if (x->model)
        object_detach_byptr(x, x->model);
    if (object *app = sym("qor")->thing)
        object_detach_byptr(x, app);
    if (x->listener)
        object_detach_byptr(x, x->listener);
    // Skipped when the view went first: pb_notify has then done this part and set targetview to
    // null.
    if (x->targetview) {
        object_detach_byptr(x, x->targetview);
        open_browsers().erase(x->targetview);
        patcherview_unlockunpinnedtoolbar(reinterpret_cast<patcherview *>(x->targetview), 1);
        forget_click_screen(x);
        x->targetview = nullptr;
    }
    if (object *p = x->patcher) {
        // Cleared and detached before object_free(p) below; otherwise the patcher's own "free"
        // notification would come back into pb_notify in the middle of this function.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        if (x->owner)
            object_method(x->owner, sym("close"));
        if (x->category)
            jmenu_command_setstate(x->category, 0);
        object_free(p);
    }
    // resultsdict and query are counted references and are released; tabs belongs to this window
    // alone and is freed.
    if (x->resultsdict)
        object_release(x->resultsdict);
    if (x->query)
        object_release(x->query);
    if (x->tabs)
        object_free(x->tabs);
    if (x->savedselection)
        sysmem_freeptr(x->savedselection);
}

// Runs from go() on a later pass, when the call that asked for the close has returned.
void free_later(t_patcherbrowser *x, symbol *, short, atom *) { object_free(x); }

// The window goes from within its own boxes' calls: freed on the next pass.
void go(t_patcherbrowser *x) { defer_low(x, reinterpret_cast<deferfn>(free_later), nullptr, 0, nullptr); }

// Switches between list and photo grid by deleting the result and tab boxes and building new ones.
// The owner's results_classname is set before patcherbrowser_makeresultboxes runs, and the new
// boxes are filled by repeating the query.
void switch_view(t_patcherbrowser *x, bool list) {
    object_attr_setsym(x->owner, sym("results_classname"), sym(list ? "results" : "photogrid"));
    if (list)
        object_method(x->owner, sym("close"));
    object **vc = x->viewcontrol;
    auto set_int = [](object *icon, qlong v) { qor::browserwindow::tell_long(icon, "int", v); };
    // Entries 0 and 1 of viewcontrol show the state of the grid, 3 and 4 that of the list. For the
    // list, entry 4 gets 1, entry 1 gets 0, and entry 3 takes the active colour.
    set_int(vc[1], list ? 0 : 1);
    set_int(vc[4], list ? 1 : 0);
    if (vc[0] && vc[3]) {
        jcolor_linkcolor(jbox_get_object(list ? vc[3] : vc[0]), sym("toolbar_active_unique"), sym("textcolor"));
        jcolor_linkcolor(jbox_get_object(list ? vc[0] : vc[3]), sym("qorwindow_posttext"), sym("textcolor"));
    }
    qlong n = 0;
    atom *av = nullptr;
    if (x->results && object_attr_getvalueof(jbox_get_object(x->results), sym("selected"), &n, &av) == QERR_NONE) {
        if (n > 0 && av) {
            if (x->savedselection)
                sysmem_freeptr(x->savedselection);
            // The allocated array is kept instead of freed: the new result box has no rows yet, so
            // pb_notify hands the selection back on "results_refreshed".
            x->savedselection = av;
            x->savedcount = n;
        } else if (av) {
            sysmem_freeptr(av);
        }
    }
    for (object **box : {&x->results, &x->filtertabs})
        if (*box) {
            object *b = *box;
            *box = nullptr;
            // The member is already null at this point, so calls that arrive during the deletion
            // don't use a dying box.
            object_method(x->patcher, sym("deleteobj"), b);
        }
    patcherbrowser_makeresultboxes(x);
    send_query(x);
}

void pb_clickscreen_mousedown(t_patcherbrowser *x, object *area) {
    // Entry 5 of viewcontrol is the list's click area; a click on any other area selects the grid.
    switch_view(x, area && area == x->viewcontrol[5]);
}

void pb_clickinscreen(t_patcherbrowser *x) {
    // While a subcategory menu is open the click belongs to the menu, so the window stays.
    if (!x->popupopen)
        go(x);
}

void pb_detailsaction(t_patcherbrowser *x, symbol *selector, qlong argc, atom *argv) {
    if (x->owner && selector)
        typedmess(x->owner, selector, short(argc), argv);
}

void pb_rowheight(t_patcherbrowser *, qlong *out) { *out = kRowHeight; }

// Inserts the result as if it had been dragged into the patcher, using the same dragger as a real
// drag. A result without a kind, or a window whose view is gone, does nothing.
void pb_itemdblclick(t_patcherbrowser *x, qlong row) {
    dictionary *result = nth_result(x, row);
    if (!entry_sym(result, "kind") || !x->targetview)
        return;
    object *dragger = nullptr;
    object_method(x, sym("results_getdrag"), reinterpret_cast<void *>(row), &dragger);
    if (!dragger)
        return;
    _jdrag *drag = jdrag_new();
    jdrag_addsource(drag, dragger, nullptr);
    if (object *p = patcherview_get_patcher(x->targetview))
        object_method(p, sym("insertdrag"), drag, x->targetview);
    // The descriptor is shared: emptied before the source it names goes.
    jdrag_new();
    object_free(dragger);
    // The drop shrank the window out of its way, as a drag's would; no
    // release of the pointer follows a double click to free it.
    if (x->shrunk)
        go(x);
}

// The name and file strings belong to symbols and info to the owner, so mustfree is 0 and the list
// frees nothing. file and info may be null when the caller doesn't want them.
void pb_getitem(t_patcherbrowser *x, qlong row, qlong, char **text, char **file, char **info, qlong *mustfree) {
    dictionary *result = nth_result(x, row);
    symbol *name = entry_sym(result, "displayname");
    *text = const_cast<char *>(name ? name->name : "");
    if (file) {
        symbol *f = entry_sym(result, "filename");
        *file = const_cast<char *>(f ? f->name : "");
    }
    if (info) {
        const char *got = nullptr;
        if (result)
            ask_object(x->owner, sym("getresultinfo"), row, result, &got);
        *info = const_cast<char *>(got);
    }
    *mustfree = 0;
}

void *pb_getnthresult(t_patcherbrowser *x, qlong index) { return nth_result(x, index); }

void pb_count(t_patcherbrowser *x, qlong *out) { *out = result_count(x); }

// Even rows are light and odd rows dark; an unselected row gets a fully transparent selection
// colour.
void pb_itemcolors(t_patcherbrowser *, qlong row, qlong selected, jrgba *bg, jrgba *sel, jrgba *text) {
    *bg = colour(row % 2 ? "patcherbrowser_results_darkrowbg" : "patcherbrowser_results_lightrowbg");
    *sel = selected ? colour("patcherbrowser_results_selected") : jrgba{0, 0, 0, 0};
    *text = colour("patcherbrowser_results_textcolor");
}

// Serves both "results_itemselected" and "results_displayinfo"; a negative row blanks the details.
void pb_itemselected(t_patcherbrowser *x, qlong row) { show_details(x, row); }

void pb_getdrag(t_patcherbrowser *x, qlong row, object **out) {
    *out = nullptr;
    dictionary *result = nth_result(x, row);
    symbol *kind = entry_sym(result, "kind");
    // Without a kind no dragger is made and out stays null, which pb_itemdblclick tests for.
    if (!kind || !*kind->name)
        return;
    atom a[3];
    // The order window, row, kind is the one dragger_new reads. The new object belongs to the
    // caller.
    atom_setobj(a, x);
    atom_setlong(a + 1, row);
    atom_setsym(a + 2, kind);
    *out = static_cast<object *>(object_new_typed(sym("nobox"), sym("browserdragger"), 3, a));
}

void pb_previewcomponent(t_patcherbrowser *x, qlong, void **component) {
    *component = nullptr;
    ask_object(x->owner, sym("createpreviewcomponent"), x, component);
}

void pb_rowfilename(t_patcherbrowser *x, qlong row, char **out) {
    symbol *f = entry_sym(nth_result(x, row), "filename");
    *out = const_cast<char *>(f ? f->name : "");
}

// A result without a "metadata" dictionary leaves into as it was.
void pb_addmetadata(t_patcherbrowser *x, qlong row, dictionary *into) {
    object *meta = nullptr;
    dictionary *result = nth_result(x, row);
    if (result && into && dictionary_getdictionary(result, sym("metadata"), &meta) == QERR_NONE && meta)
        dictionary_copyunique(into, reinterpret_cast<dictionary *>(meta));
}

void pb_contextmenu(t_patcherbrowser *x, qlong row, qlong item) {
    ask_object(x->owner, sym("contextmenu"), x, row, item);
}

void pb_getcontextmenu(t_patcherbrowser *x, qlong row, qlong *count, symbol ***items) {
    *count = 0;
    *items = nullptr;
    ask_object(x->owner, sym("getcontextmenu"), x, row, count, items);
}

void pb_tab_rowheight(t_patcherbrowser *x, qlong *out) {
    *out = x->owner ? object_attr_getlong(x->owner, sym("rowheight")) : kRowHeight;
}

void pb_tab_dblclick(t_patcherbrowser *, qlong) {}

// A selected tab with a subcategory above 0 shows both names: label "Audio" with subcategory
// "Filters" gives "Audio Filters". Subcategory 0 shows the label alone.
void pb_tab_getitem(t_patcherbrowser *x, qlong row, qlong selected, char **text, char **, char **, qlong *mustfree) {
    *mustfree = 0;
    dictionary *tab = nth_tab(x, row);
    symbol *label = entry_sym(tab, "label");
    *text = const_cast<char *>(label ? label->name : "");
    qlong n = 0;
    atom *subs = subcategories(tab, &n);
    if (!selected || !subs || x->subcategory <= 0 || x->subcategory >= n)
        return;
    symbol *sub = atom_getsym(subs + x->subcategory);
    // Only this combined text is allocated, so only this path sets mustfree to 1. If the
    // allocation fails, the plain label set above stands.
    char *both = static_cast<char *>(sysmem_newptr(kMostTabText + 1));
    if (!both)
        return;
    // *text still points at the label here, so it can't be redirected to the new buffer until
    // after this.
    std::snprintf(both, kMostTabText + 1, "%s %s", *text, sub ? sub->name : "");
    *text = both;
    *mustfree = 1;
}

void pb_tab_count(t_patcherbrowser *x, qlong *out) { nth_tab(x, 0, out); }

void pb_tab_itemcolors(t_patcherbrowser *, qlong, qlong selected, jrgba *bg, jrgba *sel, jrgba *text) {
    *bg = colour("browser_background");
    *text = colour(selected ? "toolbar_active_unique" : "patcherbrowser_results_textcolor");
    *sel = colour("patcherbrowser_results_selected");
    // Makes the selection bar invisible; a selected tab is marked by its text colour alone.
    sel->alpha = 0;
}

void pb_tab_itemselected(t_patcherbrowser *x, qlong row) {
    // Uses the subcategory left by restore_selected_tab once and then resets it, so a later click
    // on a tab starts at subcategory 0.
    const qlong sub = x->pendingsubcategory >= 0 ? x->pendingsubcategory : 0;
    x->pendingsubcategory = -1;
    apply_tab(x, row, sub);
}

void pb_tab_submenucount(t_patcherbrowser *x, qlong row, qlong *out) {
    *out = 0;
    ask_object(x->owner, sym("submenucount"), row, out);
}

void pb_tab_submenupopup(t_patcherbrowser *x, qlong row, qrect *screen) {
    qlong n = 0;
    atom *subs = subcategories(nth_tab(x, row), &n);
    if (!subs || !screen)
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 0, 0, 0);
    for (qlong i = 0; i < n; i++) {
        symbol *s = atom_getsym(subs + i);
        // Menu ids start at 1 because 0 means nothing was chosen. Picking the third item returns
        // 3, which becomes subcategory 2 below.
        jpopupmenu_additem(menu, int(i + 1), s ? s->name : "", nullptr, 0, 0, nullptr);
    }
    // Set for as long as the menu is up, so that pb_clickinscreen doesn't close the window under
    // it.
    x->popupopen = 1;
    const int chosen = jpopupmenu_popup_belowrect(menu, *screen, 0);
    x->popupopen = 0;
    jpopupmenu_destroy(menu);
    if (chosen > 0 && chosen <= n)
        apply_tab(x, row, chosen - 1);
}

// With tabs, no query is sent from here: the selection reaches pb_tab_itemselected, and apply_tab
// sends it. Without tabs the owner is asked for tab 0, subcategory 0, and the query goes out
// directly.
void pb_initquery(t_patcherbrowser *x) {
    if (x->filtertabs) {
        if (!restore_selected_tab(x))
            set_selected(x->filtertabs, 0);
        return;
    }
    dictionary *d = nullptr;
    ask_object(x->owner, sym("ouc_dictionary"), qlong(0), qlong(0), &d);
    replace_query(x, d);
    send_query(x);
}

void pb_sendquery(t_patcherbrowser *x) { send_query(x); }

void pb_updatefiltertabs(t_patcherbrowser *x) {
    // Read before the tabs are replaced. The row is kept if it still exists: with row 4 selected
    // and three tabs left, row 0 is chosen.
    const qlong row = selected_row(x->filtertabs);
    patcherbrowser_readtabs(x);
    send(x->filtertabs, "refresh");
    qlong count = 0;
    nth_tab(x, 0, &count);
    set_selected(x->filtertabs, row >= 0 && row < count ? row : 0);
}

// Narrows the window to a width of 1 instead of closing it, so the drag that started in it can
// finish. shrunk then makes pb_mouseup close it on release and stops pb_enableclickscreen from
// adding a screen.
void pb_shrink(t_patcherbrowser *x) {
    if (x->shrunk || !x->view)
        return;
    qrect r{};
    patcherview_get_rect(x->view, &r);
    r.width = 1;
    patcherview_set_rect(x->view, &r);
    x->shrunk = 1;
}

void pb_mouseup(t_patcherbrowser *x) {
    if (x->shrunk)
        go(x);
}

void pb_enableclickscreen(t_patcherbrowser *x, qlong on) {
    if (!on) {
        forget_click_screen(x);
        return;
    }
    if (x->shrunk || !x->targetview)
        return;
    // Any earlier screen is removed first, so the window has one at most; clickframe remembers
    // which view to ask for its removal.
    forget_click_screen(x);
    object_method(x->targetview, sym("addclickscreen"), x, reinterpret_cast<void *>(1), nullptr, nullptr,
                  nullptr);
    x->clickframe = x->targetview;
}

// Opens the documentation browser on a page built from the owner's "omnistring" and the search
// text. It runs deferred, after the "openquery" notification has returned.
void handoff(t_patcherbrowser *x, symbol *, short, atom *) {
    symbol *omni = x->owner ? object_attr_getsym(x->owner, sym("omnistring")) : nullptr;
    const std::string page = "#browse/" + qor::browserwindow::openquery_page(omni ? omni->name : "",
                                                                             x->searchtext->name);
    atom a[2];
    atom_setsym(a, sym(page.c_str()));
    atom_setsym(a + 1, sym("file"));
    // The documentation browser keeps itself; what is made here is not ours.
    object_new_typed(sym("nobox"), sym("unibrowser"), 2, a);
}

// Sorts notifications mostly by sender and then by message; what data points to depends on the
// message, so it is cast only after both are known.
void *pb_notify(t_patcherbrowser *x, symbol *, symbol *msg, void *sender, void *data) {
    if (sender && sender == x->targetview && msg == sym("free")) {
        object_detach_byptr(x, x->targetview);
        open_browsers().erase(x->targetview);
        forget_click_screen(x);
        // With targetview null, pb_free leaves out its whole view part, which has been done here.
        x->targetview = nullptr;
        go(x);
        return nullptr;
    }
    if (sender && sender == x->patcher && msg == sym("free")) {
        object_detach_byptr(x, x->patcher);
        if (x->owner)
            object_method(x->owner, sym("close"));
        // The boxes go with their patcher, so their pointers are dropped with it. The window
        // object itself stays, and pb_free finds no patcher left to close.
        x->patcher = x->view = nullptr;
        x->label = x->results = x->filtertabs = x->searchfield = x->details = x->divider = nullptr;
        for (object *&b : x->viewcontrol)
            b = nullptr;
        if (x->category)
            jmenu_command_setstate(x->category, 0);
        x->category = nullptr;
        return nullptr;
    }
    if (sender && sender == x->view && msg == sym("attr_modified")) {
        symbol *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        // Hiding the view unchecks the category's menu command, as closing does.
        if (name == sym("visible") && !object_attr_getlong(x->view, sym("visible")) && x->category)
            jmenu_command_setstate(x->category, 0);
        return nullptr;
    }
    if (sender && sender == x->listener) {
        // Only an update without data repeats the query.
        if (msg == sym("update") && !data)
            send_query(x);
        else if (msg == sym("free"))
            x->listener = nullptr;
        return nullptr;
    }
    if (sender && sender == x->model && msg == sym("results")) {
        auto *fresh = static_cast<dictionary *>(data);
        // The new dictionary is retained before the old one is released: if both are the same
        // object, releasing first could drop its last reference.
        if (fresh)
            object_retain(fresh);
        if (x->resultsdict)
            object_release(x->resultsdict);
        x->resultsdict = fresh;
        // Comes after the swap, because the list answers "refresh" by reading rows from
        // resultsdict.
        send(x->results ? jbox_get_object(x->results) : nullptr, "refresh");
        return nullptr;
    }
    if (sender && sender == x->results && msg == sym("free")) {
        x->results = nullptr; // deleted with the view switch or the patcher
        return nullptr;
    }
    if (sender && sender == x->results && msg == sym("results_refreshed")) {
        // The selection saved by switch_view is applied once, when the new box has its rows, and
        // then freed, so later refreshes leave the selection alone.
        if (x->savedselection) {
            object_attr_setvalueof(sender, sym("selected"), x->savedcount, x->savedselection);
            sysmem_freeptr(x->savedselection);
            x->savedselection = nullptr;
            x->savedcount = 0;
        }
        return nullptr;
    }
    if (msg == sym("searchtext")) {
        // The search field sends its text as a symbol. The text is stored first because send_query
        // reads it from the window.
        x->searchtext = data ? static_cast<symbol *>(data) : sym("");
        save_selected_tab(x);
        send_query(x);
        return nullptr;
    }
    if (msg == sym("openquery")) {
        defer_low(x, reinterpret_cast<deferfn>(handoff), nullptr, 0, nullptr);
        return nullptr;
    }
    if (msg == sym("attr_modified") && sender && sender == sym("qor")->thing) {
        symbol *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        if (name == sym("activewindow"))
            go(x);
    }
    return nullptr;
}

void make_classes() {
    qorclass *c = class_new("patcherbrowser", qor::as_method(pb_new), qor::as_method(pb_free),
                            sizeof(t_patcherbrowser), nullptr, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(pb_notify)},
        {"clickscreen_mousedown", qor::as_method(pb_clickscreen_mousedown)},
        {"clickinscreen", qor::as_method(pb_clickinscreen)},
        {"detailsaction", qor::as_method(pb_detailsaction)},
        {"results_getrowheight", qor::as_method(pb_rowheight)},
        {"results_itemdblclick", qor::as_method(pb_itemdblclick)},
        {"results_getitem", qor::as_method(pb_getitem)},
        {"getnthresult", qor::as_method(pb_getnthresult)},
        {"results_count", qor::as_method(pb_count)},
        {"results_itemcolors", qor::as_method(pb_itemcolors)},
        {"results_itemselected", qor::as_method(pb_itemselected)},
        {"results_displayinfo", qor::as_method(pb_itemselected)},
        {"results_getdrag", qor::as_method(pb_getdrag)},
        {"results_previewcomponent", qor::as_method(pb_previewcomponent)},
        {"results_rowfilename", qor::as_method(pb_rowfilename)},
        {"results_addmetadata", qor::as_method(pb_addmetadata)},
        {"results_contextmenu", qor::as_method(pb_contextmenu)},
        {"results_getcontextmenu", qor::as_method(pb_getcontextmenu)},
        {"filtertab_getrowheight", qor::as_method(pb_tab_rowheight)},
        {"filtertab_itemdblclick", qor::as_method(pb_tab_dblclick)},
        {"filtertab_getitem", qor::as_method(pb_tab_getitem)},
        {"filtertab_count", qor::as_method(pb_tab_count)},
        {"filtertab_itemcolors", qor::as_method(pb_tab_itemcolors)},
        {"filtertab_itemselected", qor::as_method(pb_tab_itemselected)},
        {"filtertab_itemsubmenucount", qor::as_method(pb_tab_submenucount)},
        {"filtertab_itemsubmenupopup", qor::as_method(pb_tab_submenupopup)},
        {"initquery", qor::as_method(pb_initquery)},
        {"sendquery", qor::as_method(pb_sendquery)},
        {"updatefiltertabs", qor::as_method(pb_updatefiltertabs)},
        {"shrink", qor::as_method(pb_shrink)},
        {"mouseup", qor::as_method(pb_mouseup)},
        {"enableclickscreen", qor::as_method(pb_enableclickscreen)},
    };
    // ATOM_CANT marks the methods as callable from code only; their arguments are passed
    // unchecked, so a caller has to match the C signature.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_register(sym("box"), c);
    g_class = c;

}

} // namespace

extern "C" {

void patcherbrowser_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The classes of the window's own boxes and its dragger are registered before the window
        // class that uses them.
        browsersearchfield_initclass();
        browserdetails_initclass();
        browserdragger_initclass();
        make_classes();
    });
}

// The new window has no target view yet; the caller sets targetview and then calls
// patcherbrowser_register.
t_patcherbrowser *patcherbrowser_new(void) {
    patcherbrowser_initclass();
    return static_cast<t_patcherbrowser *>(object_new(sym("box"), sym("patcherbrowser")));
}

t_patcherbrowser *patcherbrowser_visiblefortarget(object *target) {
    for (const auto &[view, window] : open_browsers())
        if (view == target)
            return window;
    return nullptr;
}

void patcherbrowser_register(t_patcherbrowser *x) {
    // Does nothing before targetview is set. A second window for the same view replaces the first
    // in the table.
    if (x && x->targetview)
        open_browsers()[x->targetview] = x;
}

// The dictionary belongs to the store and is replaced by the next save for that category, so a
// caller has to finish with it before selecting a tab.
dictionary *patcherbrowser_savedtab(symbol *category) {
    object *saved = nullptr;
    if (!tab_store() || !category ||
        dictionary_getdictionary(tab_store(), sym(qor::browserwindow::savedtab_key(category).c_str()), &saved) !=
            QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(saved);
}

void patcherbrowser_forgetsavedtabs(void) {
    if (tab_store())
        object_free(tab_store());
    // Back to null, so the next save creates a fresh store.
    tab_store() = nullptr;
}

} // extern "C"

namespace qor::browserwindow {

// Sends through typedmess because messages like "set" and "prepend2" are registered with typed
// arguments. A null box is ignored, and a null value goes out as the empty symbol.
void tell_symbol(object *box, const char *message, symbol *value) {
    if (!box)
        return;
    atom a;
    atom_setsym(&a, value ? value : sym(""));
    typedmess(jbox_get_object(box), sym(message), 1, &a);
}

void tell_long(object *box, const char *message, qlong value) {
    if (!box)
        return;
    atom a;
    atom_setlong(&a, value);
    typedmess(jbox_get_object(box), sym(message), 1, &a);
}

} // namespace qor::browserwindow
