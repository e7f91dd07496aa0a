/*
** runtime/transport/itm_clock_index.cpp
** The index of a transport's regular list: for every tick, the last
** element holding a clock of that tick. A clock goes in after the last
** one of an equal or smaller tick, found in log time rather than by a walk
** of the list, so installing many clocks at random ticks stays linear.
*/
#include "runtime/transport/itm_record.h"

#include "core/containers/linklist_internal.h"

#include <iterator>
#include <map>

namespace {

using Index = std::map<double, linklist_element *>;

Index &index_of(itm *t) { return *static_cast<Index *>(t->regularindex); }

double tick_of(linklist_element *e) { return static_cast<itmclock *>(e->item)->tick; }

} // namespace

namespace qor {

void itm_index_new(itm *t) { t->regularindex = new Index; }

void itm_index_free(itm *t) {
    delete static_cast<Index *>(t->regularindex);
    t->regularindex = nullptr;
}

bool itm_regular_insert(itm *t, itmclock *c) {
    Index &index = index_of(t);
    linklist_element *e = ll_newelement(c);
    if (!e)
        return false;
    auto above = index.upper_bound(c->tick);
    linklist_element *after = above == index.begin() ? nullptr : std::prev(above)->second;
    ListLock held = ll_wrlock(t->regular);
    ll_link_after(t->regular, e, after);
    ll_unlock(held);
    index[c->tick] = e;
    return true;
}

void itm_regular_remove(itm *t, itmclock *c) {
    Index &index = index_of(t);
    auto at = index.find(c->tick);
    if (at == index.end())
        return;
    linklist_element *e = at->second;
    while (e && e->item != c && e->item && tick_of(e) == c->tick)
        e = e->prev;
    if (!e || e->item != c)
        return;
    if (at->second == e) {
        linklist_element *before = e->prev;
        if (before && before->item && tick_of(before) == c->tick)
            at->second = before;
        else
            index.erase(at);
    }
    linklist_chuckptr(t->regular, e);
}

void itm_regular_reindex(itm *t) {
    Index &index = index_of(t);
    index.clear();
    for (linklist_element *e = t->regular->l_head; e; e = e->next)
        if (e->item)
            index[tick_of(e)] = e;
}

} // namespace qor
