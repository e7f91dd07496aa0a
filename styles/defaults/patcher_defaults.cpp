/*
** styles/defaults/patcher_defaults.cpp
** Named default lists per patcher. A table per name maps a patcher to a
** counted copy of its atoms; entries go with their patcher, so a new
** patcher made at a freed one's address inherits nothing.
*/
#include "qor/defaults.h"

#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "styles/defaults/defaults_store.h"

#include <algorithm>
#include <map>
#include <new>

namespace {

// Stores named atom lists per patcher and answers a lookup from the nearest patcher that has one,
// going up through the parents. This key, never dereferenced, marks the list used when none of
// them has an entry.
object *const kEveryPatcher = reinterpret_cast<object *>(-1);

// Sole owner of one atom buffer. Copying is disabled, since two owners would free the same buffer.
struct Held {
    atombuf *buf = nullptr;
    Held() = default;
    explicit Held(atombuf *b) : buf(b) {}
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    Held(Held &&o) noexcept : buf(o.buf) { o.buf = nullptr; }
    // Swapping hands the old buffer to the temporary on the right, whose destructor frees it; that
    // is how setting a name again releases the earlier list.
    Held &operator=(Held &&o) noexcept {
        std::swap(buf, o.buf);
        return *this;
    }
    ~Held() {
        if (buf)
            atombuf_free(buf);
    }
};

using Table = std::map<symbol *, std::map<object *, Held>>;

Table &table() {
    static Table *t = new Table; // lives to the process's end, as patchers may
    return *t;
}

} // namespace

namespace qor {

// Names the patcher has no entry under are left alone.
void patcher_defaults_forget(object *patcher) {
    for (auto &[name, entries] : table())
        entries.erase(patcher);
}

} // namespace qor

extern "C" {

qerr patcher_setdefault(object *patcher, symbol *name, qlong argc, const atom *argv) {
    if (!name || argc < 0 || (argc > 0 && !argv))
        return QERR_GENERIC;
    atombuf *copy = atombuf_new(argc, argv);
    if (!copy)
        return QERR_GENERIC;
    try {
        table()[name][patcher] = Held(copy);
    } catch (const std::bad_alloc &) {
        atombuf_free(copy);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

qerr patcher_getdefault(object *patcher, symbol *name, qlong *argc, atom *argv) {
    auto named = name ? table().find(name) : table().end();
    if (named == table().end() || !argc)
        return QERR_GENERIC;
    auto &entries = named->second;
    auto found = entries.end();
    // The walk ends at the first entry found, at the top patcher, or at the marker, which must not
    // be asked for a parent.
    for (object *p = patcher; p && p != kEveryPatcher && found == entries.end();
         p = jpatcher_get_parentpatcher(p))
        found = entries.find(p);
    if (found == entries.end())
        found = entries.find(kEveryPatcher);
    if (found == entries.end() || !found->second.buf)
        return QERR_GENERIC;
    const atombuf *b = found->second.buf;
    // *argc is the room in argv on entry and the full length on return. With room for 3 and a list
    // of 5, 3 atoms are copied and *argc becomes 5; a null argv just asks for the length.
    const qlong capacity = argv ? std::max<qlong>(*argc, 0) : 0;
    const qlong n = std::min(capacity, qlong(b->a_argc));
    std::copy(b->a_argv, b->a_argv + n, argv);
    *argc = b->a_argc;
    return QERR_NONE;
}

// Removes only the patcher's own entry, so a later lookup can still find a parent's. Fails when
// there was none.
qerr patcher_removedefault(object *patcher, symbol *name) {
    auto named = name ? table().find(name) : table().end();
    if (named == table().end() || !named->second.erase(patcher))
        return QERR_GENERIC;
    return QERR_NONE;
}

} // extern "C"
