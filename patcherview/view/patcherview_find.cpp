/*
** patcherview/view/patcherview_find.cpp
** Find in a patcher view: the find bar of the window's root view sends its
** actions here; the view runs the search in its patcher (text changes in
** a burst make one search, through the find queue element), keeps the
** boxes found and the subpatchers with further matches, steps through
** the boxes, and opens a subpatcher with matches. A locked view searches
** only through its "findmaster". Main thread only.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>

namespace {

// Carries the find bar's messages to a search and the results back to the bar. Text changes, the
// return key and executefind set the queue element; patcherview_search then reads text and flags
// back from the root view's frame, sends "find" to the patcher and stores the two arrays it
// answers in the view. The stepping, select-all and subpatcher handlers work from those arrays,
// which the view owns until patcherview_clearsearchresults frees them. Calls to the frame go
// through the hook table, and each hook is tested before use.
symbol *sym(const char *name) { return gensym(name); }

// The find bar is the root view's frame's; without one every call to it
// does nothing.
juce::Component *bar_frame(patcherview *x) { return qor::patcherview_rootview(x)->v_frame; }

void set_result_text(patcherview *x, int which, const char *text) {
    if (juce::Component *f = bar_frame(x); f && qor::view_hooks().frame_set_find_result)
        qor::view_hooks().frame_set_find_result(f, which, text);
}

void set_enablement(patcherview *x, bool on) {
    if (juce::Component *f = bar_frame(x); f && qor::view_hooks().frame_set_find_enablement)
        qor::view_hooks().frame_set_find_enablement(f, on);
}

// A copy of the bar's text, freed by the caller; null without a bar.
char *find_text(patcherview *x) {
    juce::Component *f = bar_frame(x);
    return f && qor::view_hooks().frame_find_text ? qor::view_hooks().frame_find_text(f) : nullptr;
}

// Without a bar or a hook the answer is 0, the same as a bar with no flag set; getfindflags tests
// for the bar first to keep the two apart.
unsigned long find_flags(patcherview *x) {
    juce::Component *f = bar_frame(x);
    return f && qor::view_hooks().frame_find_flags ? qor::view_hooks().frame_find_flags(f) : 0;
}

void schedule(patcherview *x) {
    if (x->v_findqelem)
        sysqelem_set(x->v_findqelem);
}

// The master of a locked view is taken only at its word.
object *find_master(patcherview *x) {
    // An unlocked view is its own master and needs no "showfind" method.
    if (!x->v_locked)
        return &x->v_ob;
    object *master = x->v_findmaster;
    if (!master || !my_object_getmethod(master, sym("showfind")))
        return nullptr;
    // Stays 0 when the master writes nothing, which then counts as a refusal.
    qlong show = 0;
    object_method(master, sym("showfind"), &show);
    return show ? master : nullptr;
}

// The patcher answers box ids; the view keeps the boxes themselves, and
// leaves out an id that names no box of its patcher.
void ids_to_boxes(patcherview *x) {
    // Compacts the array in place: `kept` never passes `i`, so no entry is overwritten before it
    // is read. With three results whose second id names no box, the third box moves to slot 1 and
    // the count drops to 2.
    qlong kept = 0;
    for (qlong i = 0; i < x->v_findcount; i++) {
        atom *a = x->v_findresults + i;
        object *box = atom_gettype(a) == ATOM_OBJ ? static_cast<object *>(atom_getobj(a))
                      : atom_gettype(a) == ATOM_SYM ? jpatcher_getboxfromid(x->v_patcher, atom_getsym(a))
                                                     : nullptr;
        if (box)
            atom_setobj(x->v_findresults + kept++, box);
    }
    x->v_findcount = kept;
}

void focus_canvas(patcherview *x) {
    if (x->v_component)
        x->v_component->grabKeyboardFocus();
}

// The selection has to be set before the scroll message, which goes by what is selected. The 1
// asks for an animated scroll. Focus goes to the canvas last, so keys typed next reach it and not
// the find bar.
void select_results(patcherview *x, qlong count, atom *results) {
    object_attr_setvalueof(x, sym("selectedboxes"), count, results);
    object_method(x, sym("scrollselectedobjectsintoview"), reinterpret_cast<void *>(qlong(1)));
    focus_canvas(x);
}

void select_current(patcherview *x) {
    // The index outlives a search and is -1 after stepping back with no results, so it is checked
    // against the present count before it is used.
    if (x->v_findindex >= 0 && x->v_findindex < x->v_findcount)
        select_results(x, 1, x->v_findresults + x->v_findindex);
}

// ---- messages of the find bar ----

void *updatefind(patcherview *x) {
    schedule(x);
    return nullptr;
}

// A locked view ignores the request, so a caller must unlock it first, as findresults2clicked
// does. The bar is shown before its text is set, and the search is queued last so that it reads
// the new text.
void *executefind(patcherview *x, char *text) {
    if (x->v_locked)
        return nullptr;
    patcherview_find(x);
    if (juce::Component *f = bar_frame(x); f && qor::view_hooks().frame_set_find_text)
        qor::view_hooks().frame_set_find_text(f, text ? text : "");
    schedule(x);
    return nullptr;
}

void *findreturnkeypressed(patcherview *x) {
    schedule(x);
    // These are the boxes of the last finished search; the one queued above runs later and
    // replaces the array then.
    for (qlong i = 0; i < x->v_findcount; i++)
        patcherview_showboxes(&x->v_ob, 1, x->v_findresults + i, nullptr, 0, 1, 1, 0);
    return nullptr;
}

void *findnextclicked(patcherview *x) {
    // Wraps to the first box: with three results, index 2 goes to 0.
    x->v_findindex = x->v_findindex + 1 < x->v_findcount ? x->v_findindex + 1 : 0;
    select_current(x);
    return nullptr;
}

void *findprevclicked(patcherview *x) {
    const qlong old = x->v_findindex;
    // Wraps to the last box: with three results, index 0 goes to 2. With none it becomes -1, which
    // select_current passes over.
    x->v_findindex = old <= 0 ? x->v_findcount - 1 : old - 1;
    select_current(x);
    return nullptr;
}

void *findselectallclicked(patcherview *x) {
    if (x->v_findcount)
        select_results(x, x->v_findcount, x->v_findresults);
    return nullptr;
}

void findresults1clicked(patcherview *, double, double) {}

// Which subpatcher result to open: the only one, else the one chosen from
// a menu at the screen point; -1 for none.
qlong choose_subpatcher(patcherview *x, double px, double py) {
    if (x->v_findsubcount < 1)
        return -1;
    // A single result needs no menu; the caller still checks that its id names a patcher.
    if (x->v_findsubcount == 1)
        return 0;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return -1;
    t_jfont *font = jfont_create(systemfontsym()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, 11.5);
    jrgba header = {0.5, 0.5, 0.5, 1.0};
    const jrgba text = {0.23921568627450981, 0.20784313725490197, 0.20784313725490197, 1.0};
    const jrgba background = {0.9568627450980393, 0.984313725490196, 0.8431372549019608, 1.0};
    const jrgba highlight = {0.8470588235294118, 0.8666666666666667, 0.7529411764705882, 1.0};
    if (font)
        jpopupmenu_setfont(menu, font);
    jpopupmenu_setheadercolor(menu, &header);
    jpopupmenu_setcolors(menu, text, background, text, highlight);
    for (qlong i = 0; i < x->v_findsubcount; i++) {
        // Subpatcher results come in pairs of atoms, the patcher's id and its number of matches,
        // so entry i starts at 2 * i.
        const atom *pair = x->v_findsubresults + 2 * i;
        object *sub = atom_gettype(pair) == ATOM_SYM ? jpatcher_frompatcherid(atom_getsym(pair)) : nullptr;
        if (!sub)
            continue;
        char description[512] = "";
        jpatcher_getdescription(sub, description, sizeof description);
        const long long n = atom_getlong(pair + 1);
        // Large enough for a full description of 511 characters, the longest 64-bit number and the
        // words around them.
        char item[600];
        std::snprintf(item, sizeof item, "%s (%lld match%s)", description, n, n == 1 ? "" : "es");
        // Item numbers start at 1 because a popup answer below 1 means no choice. They follow the
        // result's position even when an entry was skipped: if the second of three has no patcher,
        // the menu holds items 1 and 3, and choosing 3 answers index 2.
        jpopupmenu_additem(menu, int(i + 1), item, nullptr, 0, 0, nullptr);
    }
    const int choice = jpopupmenu_popup(menu, qpt{px, py}, 0);
    jpopupmenu_destroy(menu);
    // The font is released after the menu that was given it.
    if (font)
        jfont_destroy(font);
    return choice < 1 ? -1 : qlong(choice - 1);
}

// The subpatcher's view: its tab brought to the front when this window's
// tabs hold it, else the view its patcher shows.
object *subpatcher_view(patcherview *x, object *sub) {
    // May be null when the patcher has no view yet; the tab is then not tried, and the view is
    // asked for again after "vis".
    object *view = jpatcher_get_firstview(sub);
    auto show_tab = qor::view_hooks().frame_show_tab;
    // Tabs belong to the window's frame, so they are tried only from the root view.
    if (view && qor::patcherview_rootview(x) == x && x->v_frame && show_tab &&
        show_tab(x->v_frame, view))
        return view;
    object_method(sub, sym("vis"));
    return jpatcher_get_firstview(sub);
}

void findresults2clicked(patcherview *x, double px, double py) {
    const qlong index = choose_subpatcher(x, px, py);
    if (index < 0 || index >= x->v_findsubcount)
        return;
    const atom *pair = x->v_findsubresults + 2 * index;
    object *sub = atom_gettype(pair) == ATOM_SYM ? jpatcher_frompatcherid(atom_getsym(pair)) : nullptr;
    object *target = sub ? subpatcher_view(x, sub) : nullptr;
    if (!target)
        return;
    // The target is unlocked first because executefind does nothing in a locked view. The text is
    // this method's own copy and is freed once the message returns. Without a bar to read from,
    // the subpatcher is shown but not searched.
    if (char *text = find_text(x)) {
        patcherview_set_locked(target, 0);
        object_method(target, sym("executefind"), text);
        sysmem_freeptr(text);
    }
}

void *finddoneclicked(patcherview *x) {
    // Slot 0 is the bar's state for the unlocked view and slot 1 for the locked one. Closing while
    // unlocked leaves slot 1 as it was; closing while locked clears both.
    x->v_findvisible[0] = 0;
    if (x->v_locked)
        x->v_findvisible[1] = 0;
    if (juce::Component *f = bar_frame(x); f && qor::view_hooks().frame_set_find_visible)
        qor::view_hooks().frame_set_find_visible(f, false, false);
    return nullptr;
}

// A non-null answer means yes; patcherview_find asks its master this to decide whether the bar
// offers select all.
void *find_enableselectall(patcherview *) { return reinterpret_cast<void *>(qlong(1)); }

void *find_active(patcherview *x) {
    return reinterpret_cast<void *>(qlong(x->v_findvisible[x->v_locked ? 1 : 0]));
}

// The caller takes over the copy and must free it. Without a bar `*text` is left untouched, so it
// should be set beforehand.
void *getfindtext(patcherview *x, char **text) {
    if (text)
        if (char *copy = find_text(x))
            *text = copy;
    return nullptr;
}

// Changes only the bar's text; unlike executefind it neither shows the bar nor queues a search.
void *setfindtext(patcherview *x, char *text) {
    if (juce::Component *f = bar_frame(x); f && qor::view_hooks().frame_set_find_text)
        qor::view_hooks().frame_set_find_text(f, text ? text : "");
    return nullptr;
}

void *getfindflags(patcherview *x, unsigned long *flags) {
    if (flags && bar_frame(x) && qor::view_hooks().frame_find_flags)
        *flags = find_flags(x);
    return nullptr;
}

void *setfindflags(patcherview *x, unsigned long flags) {
    if (juce::Component *f = bar_frame(x); f && qor::view_hooks().frame_set_find_flags)
        qor::view_hooks().frame_set_find_flags(f, flags);
    return nullptr;
}

void *setfindresult1text(patcherview *x, char *text) {
    set_result_text(x, 1, text ? text : "");
    return nullptr;
}

void *setfindresult2text(patcherview *x, char *text) {
    set_result_text(x, 2, text ? text : "");
    return nullptr;
}

void *setfindenablement(patcherview *x, qlong on) {
    set_enablement(x, on != 0);
    return nullptr;
}

} // namespace

extern "C" {

// Shows the bar in the root view's frame on behalf of this view. Nothing changes when there is no
// frame or when a locked view's master declines. The master is handed to the frame even when it is
// the view itself.
void patcherview_find(patcherview *x) {
    patcherview *root = qor::patcherview_rootview(x);
    const qor::ViewHooks &h = qor::view_hooks();
    if (!root->v_frame)
        return;
    object *master = find_master(x);
    if (!master)
        return;
    const bool selectall = object_method(master, sym("find_enableselectall")) != nullptr;
    if (h.frame_set_find_visible)
        h.frame_set_find_visible(root->v_frame, true, selectall);
    x->v_findvisible[0] = 1;
    if (x->v_locked)
        x->v_findvisible[1] = 1;
    if (h.frame_set_find_master)
        h.frame_set_find_master(root->v_frame, master);
}

// Pointers and counts are reset together, since the handlers trust the counts when they index the
// arrays.
void patcherview_clearsearchresults(patcherview *x) {
    sysmem_freeptr(x->v_findresults);
    sysmem_freeptr(x->v_findsubresults);
    x->v_findresults = x->v_findsubresults = nullptr;
    x->v_findcount = x->v_findsubcount = 0;
}

} // extern "C"

namespace qor {

void patcherview_search(void *owner, void *) {
    auto *x = static_cast<patcherview *>(owner);
    if (x->v_locked || !x->v_patcher)
        return;
    char *text = find_text(x);
    const unsigned long flags = find_flags(x);
    // The old arrays are freed before the patcher gets the addresses of the fields, or its answer
    // would overwrite the only pointers to them.
    patcherview_clearsearchresults(x);
    object_method(x->v_patcher, sym("find"), text ? text : const_cast<char *>(""),
                  reinterpret_cast<void *>(flags), &x->v_findcount, &x->v_findresults,
                  &x->v_findsubcount, &x->v_findsubresults);
    sysmem_freeptr(text);
    // A count without an array is dropped here, so the loops and the subpatcher line below never
    // read through null.
    if (!x->v_findresults)
        x->v_findcount = 0;
    if (!x->v_findsubresults)
        x->v_findsubcount = 0;
    // Has to come before the bar is updated: it can lower the count, and the number shown should
    // be that of boxes that can be stepped to.
    ids_to_boxes(x);
    set_enablement(x, x->v_findcount != 0);
    char line[256];
    std::snprintf(line, sizeof line, "%ld %s", long(x->v_findcount),
                  str_tr(x->v_findcount == 1 ? "match" : "matches"));
    set_result_text(x, 1, line);
    // Left empty when no subpatcher matches, which wipes the text of the previous search. One
    // subpatcher shows its number of matches, such as "(3 in a subpatcher)"; several show how many
    // subpatchers there are.
    line[0] = 0;
    if (x->v_findsubcount == 1)
        std::snprintf(line, sizeof line, str_tr("(%lld in a subpatcher)"),
                      static_cast<long long>(atom_getlong(x->v_findsubresults + 1)));
    else if (x->v_findsubcount > 1)
        std::snprintf(line, sizeof line, str_tr("(%ld subpatchers have matches)"),
                      long(x->v_findsubcount));
    set_result_text(x, 2, line);
}

bool patcherview_find_visible(patcherview *x) {
    juce::Component *f = bar_frame(x);
    return f && view_hooks().frame_find_visible && view_hooks().frame_find_visible(f);
}

void patcherview_find_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    // One handler serves two names, so a changed text and a plain update both just queue a search.
    // Names such as "executefind" and "find_enableselectall" are also sent from this code and must
    // stay spelled alike.
    cant(updatefind, "updatefind");
    cant(updatefind, "findtextchanged");
    cant(executefind, "executefind");
    cant(findreturnkeypressed, "findreturnkeypressed");
    cant(findnextclicked, "findnextclicked");
    cant(findprevclicked, "findprevclicked");
    cant(findselectallclicked, "findselectallclicked");
    cant(findresults1clicked, "findresults1clicked");
    cant(findresults2clicked, "findresults2clicked");
    cant(finddoneclicked, "finddoneclicked");
    cant(find_enableselectall, "find_enableselectall");
    cant(find_active, "find_active");
    cant(getfindtext, "getfindtext");
    cant(setfindtext, "setfindtext");
    cant(getfindflags, "getfindflags");
    cant(setfindflags, "setfindflags");
    cant(setfindresult1text, "setfindresult1text");
    cant(setfindresult2text, "setfindresult2text");
    cant(setfindenablement, "setfindenablement");
}

} // namespace qor
