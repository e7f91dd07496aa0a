/*
** patcher/patchers/patcher_ids.cpp
** Patcher ids and box ids. Patchers are found by id in one process-wide
** table, which also reaches every live patcher when a file they load
** changed. Each patcher keeps every linked box under its id, so a new id is
** checked and a box found by id without walking the box list; the list is
** walked only when a box's id changed behind the patcher's back. It also
** keeps each linked box's element of the box list, so that a box is placed
** in the stacking order, or taken out, without a search of the list.
*/
#include "core/containers/linklist_internal.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/lines/lines_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <vector>

namespace {

// Keeps the tables that find a patcher by its id, and a box by its id within a patcher, and that
// say which boxes and lines a patcher holds. Linking and unlinking change the patcher's list and
// its p_extra tables together, so a box or line added to the list by another road would be unknown
// to the lookups. Line tables are left by the ends recorded at entry, which jpatcher_rekeyline
// brings up to date. While free_contents empties the lists itself, p_freeingboxes turns the unlink
// calls into no-ops.
constexpr qlong PATCHERID_SLOTS = 497;

hashtab *g_patcherids = nullptr;
qlong g_nextpatcherid = 1;

// Made at first use. The table refers to patchers without owning them; each takes itself out
// through patcherid_remove when it is freed.
hashtab *patcherids() {
    if (!g_patcherids) {
        g_patcherids = hashtab_new(PATCHERID_SLOTS);
        hashtab_flags(g_patcherids, HASHTAB_REFERENCE);
    }
    return g_patcherids;
}

symbol *box_id(object *box) {
    qor::PatchersHooks &h = qor::patchers_hooks();
    return h.box_id ? h.box_id(box) : object_attr_getsym(box, gensym("id"));
}

// A null or empty id counts as no id: such a box is linked but not entered in the id cache.
bool usable(symbol *id) { return id && id->name[0]; }

// With no hook set the key keeps null boxes and -1 indexes, which enter_ends does not put in
// linekeys.
jpatcher_linekey line_key(object *line) {
    jpatcher_linekey k = {nullptr, -1, nullptr, -1};
    if (qor::patchers_hooks().line_ends)
        qor::patchers_hooks().line_ends(line, &k.box1, &k.outlet, &k.box2, &k.inlet);
    return k;
}

// The line is found by its ends and counted at each end it has.
void enter_ends(jpatcher *x, object *line, const jpatcher_linekey &k) {
    // The first line under a key keeps it. If two lines run from outlet 0 of one box to inlet 1 of
    // another, the second is counted but not keyed.
    if (k.box1 && k.box2)
        x->p_extra->linekeys.try_emplace(k, line);
    // The last member tells outlet (true) from inlet (false), so outlet 0 and inlet 0 of one box
    // are counted apart.
    qor::linecount_add(x, {k.box1, k.outlet, true}, 1);
    qor::linecount_add(x, {k.box2, k.inlet, false}, 1);
}

void leave_ends(jpatcher *x, object *line, const jpatcher_linekey &k) {
    auto it = x->p_extra->linekeys.find(k);
    // The entry may belong to another line with the same ends, which must stay findable when this
    // one leaves.
    if (it != x->p_extra->linekeys.end() && it->second == line)
        x->p_extra->linekeys.erase(it);
    qor::linecount_add(x, {k.box1, k.outlet, true}, -1);
    qor::linecount_add(x, {k.box2, k.inlet, false}, -1);
}

} // namespace

namespace qor {

void patcherid_enter(jpatcher *x) {
    if (x->p_patcherid)
        hashtab_storeflags(patcherids(), x->p_patcherid, x, HASHTAB_REFERENCE);
}

// The entry goes only if it still leads to this patcher; another may have been entered under the
// same id since.
void patcherid_remove(jpatcher *x) {
    void *found = nullptr;
    if (x->p_patcherid && hashtab_lookup(patcherids(), x->p_patcherid, &found) == QERR_NONE &&
        found == x)
        hashtab_chuckkey(patcherids(), x->p_patcherid);
}

// A box entered under an id already cached replaces the earlier one there.
void boxids_enter(jpatcher *x, object *box) {
    symbol *id = box_id(box);
    if (x->p_boxids && usable(id))
        x->p_boxids->byid[id] = box;
}

void boxids_remove(jpatcher *x, object *box) {
    if (!x->p_boxids)
        return;
    symbol *id = box_id(box);
    auto it = usable(id) ? x->p_boxids->byid.find(id) : x->p_boxids->byid.end();
    if (it != x->p_boxids->byid.end() && it->second == box) {
        x->p_boxids->byid.erase(it);
        return;
    }
    // The id changed since the box was linked: drop it wherever it is.
    std::erase_if(x->p_boxids->byid, [box](const auto &entry) { return entry.second == box; });
}

// Only the pointer's value is looked up, so each_box can ask about a box that has been freed
// meanwhile.
bool patcher_holdsbox(jpatcher *x, object *box) {
    return x->p_extra && x->p_extra->boxes.count(box);
}

bool patcher_movebox(jpatcher *x, object *box, object *ref, bool after) {
    if (!x->p_extra || !x->p_boxes)
        return false;
    auto it = x->p_extra->boxes.find(box);
    // A null ref also leaves `at` at the end, which is why the test below looks at ref before
    // calling that a failure.
    auto at = ref ? x->p_extra->boxes.find(ref) : x->p_extra->boxes.end();
    if (it == x->p_extra->boxes.end() || (ref && at == x->p_extra->boxes.end()))
        return false;
    assert(it->second->item == box);
    // The element itself is moved, not remade, so the pointer kept in boxes stays good.
    ll_move_element(x->p_boxes, it->second, ref ? at->second : nullptr, after);
    return true;
}

bool patcher_holdsline(jpatcher *x, object *line) {
    return x->p_extra && x->p_extra->lines.count(line);
}

namespace {

std::vector<object *> list_items(linklist *list) {
    std::vector<object *> items;
    for (linklist_element *e = list ? list->l_head : nullptr; e; e = e->next)
        if (e->item)
            items.push_back(static_cast<object *>(e->item));
    return items;
}

} // namespace

std::vector<object *> patcher_views(jpatcher *x) { return list_items(x->p_views); }

std::vector<object *> patcher_boxes(jpatcher *x) { return list_items(x->p_boxes); }

bool view_is_root(object *view) {
    static symbol *const root_message = gensym("rootpatcherview");
    object *root = nullptr;
    if (!view || !object_getmethod(view, root_message))
        return false;
    object_method(view, root_message, &root);
    return root == view;
}

} // namespace qor

extern "C" {

// The first call gives "pat-1", the next "pat-2". The id is only made here; patcherid_enter puts
// the patcher in the table.
symbol *jpatcher_newpatcherid(void) {
    char text[32];
    std::snprintf(text, sizeof text, "pat-%lld", static_cast<long long>(g_nextpatcherid++));
    return gensym(text);
}

// Every live patcher is in the id table. Their ids are taken first: a
// reload frees patchers and makes others while the walk goes on.
void jpatcher_dopupdate(symbol *name) {
    if (!name || !name->name[0])
        return;
    loader_startrecursecheck();
    qlong count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(patcherids(), &count, &keys) != QERR_NONE)
        return;
    std::vector<symbol *> ids(keys, keys + count);
    sysmem_freeptr(keys);
    // Each id is looked up afresh, so a patcher freed by an earlier "classupdate" is passed over.
    for (symbol *id : ids)
        if (object *p = jpatcher_frompatcherid(id))
            object_method(p, gensym("classupdate"), name);
}

object *jpatcher_frompatcherid(symbol *id) {
    void *found = nullptr;
    if (!id || hashtab_lookup(patcherids(), id, &found) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(found);
}

void jpatcher_linkbox(object *p, object *box) {
    jpatcher *x = qor::patcher_record(p);
    // A box already held is refused: a second element in the list would have no entry in boxes.
    if (!x || !box || !x->p_boxes || x->p_extra->boxes.count(box))
        return;
    linklist_element *e = qor::ll_insert_element(x->p_boxes, box, nullptr);
    if (!e)
        return;
    x->p_extra->boxes.emplace(box, e);
    x->p_extra->lastlinked = box;
    qor::boxids_enter(x, box);
}

void jpatcher_unlinkbox(object *p, object *box) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || x->p_freeingboxes)
        return;
    auto it = x->p_extra->boxes.find(box);
    if (it == x->p_extra->boxes.end())
        return;
    linklist_chuckptr(x->p_boxes, it->second);
    x->p_extra->boxes.erase(it);
    if (x->p_extra->lastlinked == box)
        x->p_extra->lastlinked = nullptr;
    // Asks the box for its id, so the box must still be able to answer when it is unlinked.
    qor::boxids_remove(x, box);
}

void jpatcher_linkline(object *p, object *line) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !line || !x->p_lines || x->p_extra->lines.count(line))
        return;
    linklist_insertindex(x->p_lines, line, 0);
    const jpatcher_linekey k = line_key(line);
    x->p_extra->lines.emplace(line, k);
    enter_ends(x, line, k);
    // The ends are told only once the list, the keys and the counts hold the line.
    qor::line_tell_ends(line, 1);
    jpatcher_linkednotify(p, line);
}

void jpatcher_rekeyline(object *p, object *line) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !line)
        return;
    auto it = x->p_extra->lines.find(line);
    if (it == x->p_extra->lines.end())
        return;
    // An end joined or renumbered after the line was linked: found and
    // counted by its ends as they are now.
    const jpatcher_linekey k = line_key(line);
    if (k == it->second)
        return;
    // For a line moved from outlet 0 to outlet 1 of the same box, outlet 0 loses one and outlet 1
    // gains one, while the inlet goes down and up again to the same count.
    leave_ends(x, line, it->second);
    it->second = k;
    enter_ends(x, line, k);
}

void jpatcher_unlinkline(object *p, object *line) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || x->p_freeingboxes || !x->p_extra->lines.count(line))
        return;
    qor::line_tell_ends(line, 0);
    linklist_chuckobject(x->p_lines, line);
    auto it = x->p_extra->lines.find(line);
    // Uses the recorded ends, not the line's present ones, so the counts that drop are those it
    // raised.
    leave_ends(x, line, it->second);
    x->p_extra->lines.erase(it);
    std::erase(x->p_extra->connecting, line);
    if (x->p_extra->lastline == line)
        x->p_extra->lastline = nullptr;
}

void jpatcher_linkview(object *p, object *view) {
    jpatcher *x = qor::patcher_record(p);
    if (x && view && x->p_views && linklist_objptr2index(x->p_views, view) < 0)
        linklist_append(x->p_views, view);
}

void jpatcher_unlinkview(object *p, object *view) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->p_views && !x->p_freeingboxes)
        linklist_chuckobject(x->p_views, view);
}

// With the counter at 3 and "obj-3" and "obj-4" taken, this gives "obj-5" and leaves the counter
// at 6. The id is not entered until a box bearing it is linked.
symbol *jpatcher_newobjid(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_boxids)
        return nullptr;
    char text[32];
    for (;;) {
        std::snprintf(text, sizeof text, "obj-%lld", static_cast<long long>(x->p_nextboxid++));
        symbol *id = gensym(text);
        if (!x->p_boxids->byid.count(id))
            return id;
    }
}

// Reads the cache alone, without the walk of the list that jpatcher_getboxfromid falls back on.
qlong jpatcher_boxidinuse(object *p, symbol *id) {
    jpatcher *x = qor::patcher_record(p);
    return x && x->p_boxids && usable(id) && x->p_boxids->byid.count(id) ? 1 : 0;
}

object *jpatcher_getboxfromid(object *p, symbol *id) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_boxids || !usable(id))
        return nullptr;
    auto &byid = x->p_boxids->byid;
    auto it = byid.find(id);
    if (it != byid.end()) {
        // The box may have changed its id without jpatcher_boxidchanged; a stale entry is dropped
        // and the list decides.
        if (box_id(it->second) == id)
            return it->second;
        byid.erase(it);
    }
    // Also reached on a plain miss, so asking for an unknown id costs a full walk. The first match
    // from the front is cached.
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next) {
        auto *box = static_cast<object *>(e->item);
        if (box && box_id(box) == id) {
            byid[id] = box;
            return box;
        }
    }
    return nullptr;
}

// Called once the box has its new id: the removal then misses under that id and sweeps the old
// entry out by box.
void jpatcher_boxidchanged(object *p, object *box) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra || !x->p_extra->boxes.count(box))
        return;
    qor::boxids_remove(x, box);
    qor::boxids_enter(x, box);
}

} // extern "C"
