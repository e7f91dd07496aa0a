/*
** boxes/lines/astar.cpp
** The grid search: open cells ordered by total cost with the newest first
** among equals, open and closed cells found by their whole (x, y), the
** time limit read on the timer clock once per expanded cell.
**
** Cells are keyed by the pair itself, never by a packed word: packing y
** above 16 bits of x makes cells 65,536 apart (and every negative x) share
** a key, so a cell never visited would count as closed.
*/
#include "boxes/lines/astar.h"

#include "core/classes/class_record.h"
#include "runtime/scheduler/scheduler_seams.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

constexpr qlong kTableSlots = 997;

enum : char { kMade = 0, kOpen = 1, kClosed = 2 };

struct CellKey {
    qlong x;
    qlong y;
    bool operator==(const CellKey &o) const { return x == o.x && y == o.y; }
};

struct CellHash {
    size_t operator()(const CellKey &k) const {
        const uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 29));
    }
};

// An entry of the open order; stale once its cell was inserted again or
// closed (its serial no longer matches the cell's).
struct OpenEntry {
    qlong f;
    qlong serial;
    t_astarnode *node;
};

// Lowest total cost first; among equals the later insertion first.
struct OpenAfter {
    bool operator()(const OpenEntry &a, const OpenEntry &b) const {
        return a.f != b.f ? a.f > b.f : a.serial < b.serial;
    }
};

struct SearchState {
    std::deque<t_astarnode> nodes; // every cell made; freed with the search
    std::unordered_map<CellKey, t_astarnode *, CellHash> cells{kTableSlots};
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, OpenAfter> open;
    qlong serial = 0;
    t_astarnode *goalnode = nullptr;
};

} // namespace

struct t_astar {
    object ob;
    object *owner;
    qlong startx;
    qlong starty;
    qlong goalx;
    qlong goaly;
    qlong orthogonal;
    qlong timelimit;
    SearchState *state;
};

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

void astar_release(t_astar *x) {
    delete x->state;
    x->state = nullptr;
}

void make_class() {
    qorclass *c = class_new("astar", nullptr, qor::as_method(astar_release),
                            sizeof(t_astar), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

t_astarnode *find(SearchState &s, qlong x, qlong y) {
    auto it = s.cells.find({x, y});
    return it == s.cells.end() ? nullptr : it->second;
}

// A closed cell stays closed: inserting it again does nothing.
qlong insert_open(SearchState &s, t_astarnode *n) {
    if (n->state == kClosed)
        return -1;
    n->state = kOpen;
    n->serial = ++s.serial;
    s.open.push({n->f, n->serial, n});
    return 0;
}

t_astarnode *pop_open(SearchState &s) {
    while (!s.open.empty()) {
        OpenEntry e = s.open.top();
        s.open.pop();
        if (e.node->state == kOpen && e.node->serial == e.serial)
            return e.node;
    }
    return nullptr;
}

t_astarnode *make_node(SearchState &s, qlong x, qlong y) {
    s.nodes.emplace_back();
    t_astarnode *n = &s.nodes.back();
    n->x = x;
    n->y = y;
    s.cells[{x, y}] = n;
    return n;
}

const qlong kStepX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
const qlong kStepY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// The owner's cost method, called with the signature it was added with.
template <typename F> F owner_method(object *owner, const char *name) {
    method m = owner ? object_getmethod(owner, gensym(name)) : nullptr;
    return m ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(m)) : nullptr;
}

qlong elapsed_since(double start) { return qlong(qor::timer_now() - start); }

} // namespace

extern "C" {

void astar_initclass(void) { std::call_once(g_once, make_class); }

t_astar *astar_new(object *owner, qlong timelimit) {
    astar_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<t_astar *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->state = new (std::nothrow) SearchState;
    if (!x->state) {
        object_free(x);
        return nullptr;
    }
    x->owner = owner;
    x->timelimit = timelimit;
    return x;
}

void astar_free(t_astar *search) {
    if (search)
        object_free(search);
}

void astar_setorthogonal(t_astar *search, qlong orthogonal) { search->orthogonal = orthogonal; }

qlong astar_movementcost(t_astar *, t_astarnode *node, qlong x, qlong y, qlong) {
    const qlong dx = std::llabs(node->x - x);
    const qlong dy = std::llabs(node->y - y);
    return dx == dy ? 14 * dx : 10 * (dx + dy);
}

qlong astar_heuristiccost(t_astar *search, qlong x, qlong y) {
    return 10 * (std::llabs(x - search->goalx) + std::llabs(y - search->goaly));
}

qlong astar_process(t_astar *search, qlong startx, qlong starty, qlong goalx, qlong goaly) {
    const double start = qor::timer_now();
    object *owner = search->owner;
    auto owner_move = owner_method<astar_movementcost_method>(owner, "movementcost");
    auto owner_guess = owner_method<astar_heuristiccost_method>(owner, "heuristiccost");
    auto move = [&](t_astarnode *n, qlong x, qlong y, qlong d) {
        return owner_move ? owner_move(owner, search, n, x, y, d)
                          : astar_movementcost(search, n, x, y, d);
    };
    auto guess = [&](qlong x, qlong y) {
        return owner_guess ? owner_guess(owner, search, x, y) : astar_heuristiccost(search, x, y);
    };
    search->startx = startx;
    search->starty = starty;
    search->goalx = goalx;
    search->goaly = goaly;
    SearchState &s = *search->state;

    t_astarnode *first = find(s, startx, starty);
    if (!first)
        first = make_node(s, startx, starty);
    insert_open(s, first);
    const qlong d0 = search->orthogonal ? 1 : 0;
    const qlong dstep = search->orthogonal ? 2 : 1;
    for (t_astarnode *n = pop_open(s); n; n = pop_open(s)) {
        if (elapsed_since(start) > search->timelimit)
            return -1;
        n->state = kClosed;
        if (n->x == goalx && n->y == goaly) {
            s.goalnode = n;
            return 0;
        }
        for (qlong d = d0; d < 8; d += dstep) {
            const qlong x = n->x + kStepX[d];
            const qlong y = n->y + kStepY[d];
            t_astarnode *next = find(s, x, y);
            if (next && next->state == kClosed)
                continue;
            const qlong g = x == goalx && y == goaly ? n->g : n->g + move(n, x, y, d);
            if (next) {
                if (g >= next->g)
                    continue;
            } else {
                next = make_node(s, x, y);
            }
            next->g = g;
            next->h = guess(x, y);
            next->f = next->g + next->h;
            next->parent = n;
            next->direction = d;
            insert_open(s, next);
        }
    }
    return -1;
}

void astar_getpath(t_astar *search, qlong *count, qlong **points) {
    *count = 0;
    *points = nullptr;
    const t_astarnode *goal = search->state->goalnode;
    if (!goal)
        return;
    qlong n = 0;
    for (const t_astarnode *c = goal; c; c = c->parent)
        n++;
    auto *block = static_cast<qlong *>(sysmem_newptr(qlong(sizeof(qlong)) * 2 * n));
    if (!block)
        return;
    qlong k = n;
    for (const t_astarnode *c = goal; c; c = c->parent) {
        k--;
        block[2 * k] = c->x;
        block[2 * k + 1] = c->y;
    }
    *count = n;
    *points = block;
}

} // extern "C"

namespace qor {

void astar_goal(const t_astar *search, qlong *x, qlong *y) {
    *x = search->goalx;
    *y = search->goaly;
}

} // namespace qor
