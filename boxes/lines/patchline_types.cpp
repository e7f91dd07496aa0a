/*
** boxes/lines/patchline_types.cpp
** The type a patch line carries: found at the end of its outlet's source
** chain (through the "inlet" objects of subpatchers to whatever feeds
** the subpatcher box outside), and the paint method that type chooses
** from a table other modules may add to.
*/
#include "boxes/lines/patchline_types.h"

#include "boxes/lines/patchline_internal.h"

#include "core/classes/class_record.h"

#include "core/messaging/inout_internal.h"

#include "qor/hashtab.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>
#include <new>
#include <vector>
#include <unordered_map>

namespace {

// Kept for the process's life; entries are replaced, never removed, so a
// line may keep pointing at the entry it chose.
std::unordered_map<symbol *, jpatchline_paintentry *> &paint_table() {
    static auto *table = new std::unordered_map<symbol *, jpatchline_paintentry *>();
    return *table;
}

// Every entry ever made, the replaced ones included.
std::vector<jpatchline_paintentry *> &paint_entries() {
    static auto *entries = new std::vector<jpatchline_paintentry *>();
    return *entries;
}

std::mutex &paint_lock() {
    static std::mutex lock;
    return lock;
}

// The n-th outlet among an inlet's recorded sources, oldest first as the
// connections were made; null when there is none.
outlet *nth_source(inlet *in, qlong skip) {
    dll *oldest = in->i_feeders;
    while (oldest && oldest->d_prev)
        oldest = oldest->d_prev;
    for (dll *n = oldest; n; n = n->d_next) {
        auto *o = reinterpret_cast<outlet *>(n->d_target);
        if (!qor::is_outlet(o))
            continue;
        if (skip-- == 0)
            return o;
    }
    return nullptr;
}

// Relays nested deeper than any patch is would only be a loop: lines
// from a subpatcher box's outlet back into its own inlet relay forever.
constexpr int kMaxRelays = 1024;

// Follows the relays from o; null when a relay leads nowhere or around.
outlet *chain_end(outlet *o, qlong skip, object **owner) {
    for (int hops = 0; o && o->o_chaininlet; ++hops) {
        if (hops == kMaxRelays)
            return nullptr;
        inlet *in = o->o_chaininlet;
        if (!qor::is_inlet(in))
            return nullptr;
        o = nth_source(in, skip);
        if (o && owner)
            *owner = o->o_owner;
    }
    return o;
}

} // namespace

using qor::line_rec;

extern "C" {

symbol *outlet_gets2(outlet *o, object **owner, qlong *ordinal) {
    if (owner && o)
        *owner = o->o_owner;
    outlet *end = chain_end(o, 0, owner);
    if (!end)
        return nullptr;
    if (ordinal)
        *ordinal = outlet_ordinal(end);
    return end->o_type;
}

qlong outlet_gets2_nth(outlet *o, qlong n, object **owner, symbol **type, qlong *ordinal,
                       qlong allow) {
    if (!o || n < 0 || (!o->o_chaininlet && n > 0 && !allow))
        return 0;
    if (owner)
        *owner = o->o_owner;
    outlet *end = o->o_chaininlet ? chain_end(o, n, owner) : o;
    if (!end)
        return 0;
    if (type)
        *type = end->o_type;
    if (ordinal)
        *ordinal = outlet_ordinal(end);
    return 1;
}

void jpatchline_addpaintmethod(symbol *type, jpatchline_paintfn fn, double a, double b) {
    if (!type || !fn)
        return;
    std::lock_guard<std::mutex> hold(paint_lock());
    try {
        auto *entry = new jpatchline_paintentry{fn, a, b};
        // The replaced entry stays: lines that chose it keep a valid pointer.
        paint_entries().push_back(entry);
        paint_table()[type] = entry;
    } catch (const std::bad_alloc &) {
        // The type keeps the painter it had.
    }
}

const jpatchline_paintentry *jpatchline_findpaintmethod(symbol *type) {
    std::lock_guard<std::mutex> hold(paint_lock());
    auto it = paint_table().find(type);
    return it == paint_table().end() ? nullptr : it->second;
}

symbol *jpatchline_gettype(object *line) {
    jpatchline *x = line_rec(line);
    if (!x)
        return nullptr;
    if (x->l_outlet)
        return outlet_gets2(static_cast<outlet *>(x->l_outlet), nullptr, nullptr);
    if (x->l_inlet && qor::is_inlet(x->l_inlet))
        return static_cast<inlet *>(x->l_inlet)->i_selector;
    return nullptr;
}

void jpatchline_initpaintmethod(object *line) {
    jpatchline *x = line_rec(line);
    if (!x)
        return;
    x->l_paintmethod = nullptr;
    symbol *type = jpatchline_gettype(line);
    if (!type)
        type = x->l_defpaintmethod;
    if (type)
        x->l_paintmethod = jpatchline_findpaintmethod(type);
}

qlong jpatchline_istype(object *line, symbol *type) {
    jpatchline *x = line_rec(line);
    if (!x || !type)
        return 0;
    if (!x->l_outlet)
        return x->l_inlet && jpatchline_gettype(line) == type;
    for (qlong n = 0;; n++) {
        symbol *found = nullptr;
        if (!outlet_gets2_nth(static_cast<outlet *>(x->l_outlet), n, nullptr, &found, nullptr, 0))
            return 0;
        if (found == type)
            return 1;
    }
}

qlong jpatchline_ismultichannelsignal(object *line) {
    jpatchline *x = line_rec(line);
    return x && x->l_paintmethod &&
           x->l_paintmethod->fn == jpatchline_paint_multichannelsignal;
}

qlong jpatchline_issignaltype(object *line) {
    jpatchline *x = line_rec(line);
    return x && x->l_paintmethod &&
           (x->l_paintmethod->fn == jpatchline_paint_signal ||
            x->l_paintmethod->fn == jpatchline_paint_multichannelsignal);
}

} // extern "C"
