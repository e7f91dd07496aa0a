/*
** boxes/watchpoints/history.cpp
** The history ring of a watchpoint (class "history", nobox): a fixed
** block of atoms filled from the front, then overwritten oldest first;
** its recent values and its whole text, and the text window that shows it.
*/
#include "boxes/watchpoints/wiretap.h"
#include "boxes/watchpoints/wiretap_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Stores a watchpoint's values in a ring and gives them back as text. history_appendatom writes;
// history_textrecent reads a few values newest first, and history_totext_count reads oldest first,
// which history_open puts in a window. They share start, the slot of the oldest atom, and length,
// the number held: start stays 0 until the block is full, then length stays at capacity and start
// moves. Nothing here takes a lock, so callers must keep calls on one history apart.
qorclass *g_class = nullptr;
std::once_flag g_once;

// What history_textrecent uses when no count is asked for, and the ceiling on a count that is.
constexpr qlong kRecentDefault = 3;
constexpr qlong kRecentMost = 16;

// The block can be null here: history_new frees the object this way when the block could not be
// had.
void history_free(t_history *h) {
    if (h->atoms)
        sysmem_freeptr(h->atoms);
    h->atoms = nullptr;
}

void make_class() {
    g_class = class_new("history", nullptr, qor::as_method(history_free), sizeof(t_history),
                        nullptr, 0);
    if (g_class)
        class_register(gensym("nobox"), g_class);
}

// The atom at a place counted from the oldest.
const atom *nth(const t_history *h, qlong i) {
    // With capacity 5 and start 3, place 4 is slot (3 + 4) % 5 = 2.
    return h->atoms + (h->start + i) % h->capacity;
}

// One atom's text appended, a space before all but the first.
void append_atom(std::string &out, const atom *a) {
    // The text is written into this local buffer, so there is nothing to free. An atom that gives
    // no text is left out.
    char buffer[256] = "";
    char *text = buffer;
    qlong size = sizeof buffer;
    if (atom_gettext(1, a, &size, &text, GETTEXT_NO_QUOTES) != QERR_NONE)
        return;
    if (!out.empty())
        out += ' ';
    out += buffer;
}

// A run of stored atoms as text into a new block; null for none.
char *span_text(const atom *atoms, qlong count, qlong flags) {
    // A count of zero is normal: it is what the second run gets when the atoms do not pass the
    // block's end.
    if (count <= 0)
        return nullptr;
    // A null pointer with size 0 makes atom_gettext allocate the block, which the caller then
    // frees.
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(count, atoms, &size, &text, flags) != QERR_NONE)
        return nullptr;
    return text;
}

} // namespace

extern "C" {

t_history *history_new(qlong capacity) {
    // The class is tried for once only; if that failed, later calls return null as well.
    std::call_once(g_once, make_class);
    if (!g_class)
        return nullptr;
    if (capacity <= 0)
        capacity = WIRETAP_HISTORY_CAPACITY;
    auto *h = static_cast<t_history *>(object_alloc(g_class));
    if (!h)
        return nullptr;
    h->atoms = static_cast<atom *>(sysmem_newptrclear(capacity * qlong(sizeof(atom))));
    if (!h->atoms) {
        object_free(h);
        return nullptr;
    }
    // The start and length are not set here: an empty ring counts on object_alloc giving zeroed
    // memory.
    h->capacity = capacity;
    return h;
}

void history_appendatom(t_history *h, const atom *a) {
    if (!h || !a || !h->atoms)
        return;
    // Free slots are used first. With capacity 3, a fourth atom finds 0 + 3 < 3 false, overwrites
    // slot 0 and moves start to 1, where the oldest now is.
    if (h->start + h->length < h->capacity) {
        h->atoms[h->length++] = *a;
        return;
    }
    h->atoms[h->start] = *a;
    if (++h->start >= h->capacity)
        h->start = 0;
}

void history_textrecent(t_history *h, qlong n, qlong size, char *buffer) {
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    // The newest atom is left out of this text, so a single stored atom gives an empty string.
    if (!h || h->length <= 1)
        return;
    if (n <= 0)
        n = kRecentDefault;
    n = std::min({n, kRecentMost, h->length - 1});
    std::string out;
    // With 5 atoms held and n at 3 this takes places 3, 2 and 1, skipping the newest at 4.
    for (qlong i = h->length - 2; i >= h->length - 1 - n; --i)
        append_atom(out, nth(h, i));
    std::snprintf(buffer, size_t(size), "%s", out.c_str());
}

qerr history_totext_count(t_history *h, qlong n, qlong flags, qlong *length, char **text) {
    if (!h || !length || !text)
        return QERR_GENERIC;
    *length = 0;
    *text = nullptr;
    // Zero, a negative count or one too large means everything held; a smaller one takes that many
    // from the oldest end.
    if (n <= 0 || n > h->length)
        n = h->length;
    if (n == 0)
        return QERR_NONE;
    // Stored in at most two runs: from start to the block's end, then
    // from its beginning.
    const qlong tail = std::min(n, h->capacity - h->start);
    // With capacity 5, start 3 and n 5, tail is 2: slots 3 and 4 come first, then slots 0 to 2.
    char *first = span_text(h->atoms + h->start, tail, flags);
    char *second = span_text(h->atoms, n - tail, flags);
    const size_t a = first ? std::strlen(first) : 0, b = second ? std::strlen(second) : 0;
    // The two extra bytes hold the joining space and the closing zero.
    char *joined = static_cast<char *>(sysmem_newptr(qlong(a + b + 2)));
    if (joined) {
        std::memcpy(joined, first ? first : "", a);
        size_t at = a;
        if (a && b)
            joined[at++] = ' ';
        std::memcpy(joined + at, second ? second : "", b);
        joined[at + b] = 0;
        *length = qlong(at + b);
    }
    if (first)
        sysmem_freeptr(first);
    if (second)
        sysmem_freeptr(second);
    *text = joined;
    return joined ? QERR_NONE : QERR_OUTOFMEM;
}

void history_open(t_history *h, symbol **name) {
    qlong length = 0;
    char *text = nullptr;
    // An empty history succeeds with null text, so success alone is not enough to open a window.
    if (history_totext_count(h, 0, 0, &length, &text) != QERR_NONE || !text || !length) {
        if (text)
            sysmem_freeptr(text);
        return;
    }
    auto *editor = static_cast<object *>(object_new(gensym("nobox"), gensym("vov")));
    if (editor) {
        object_method(editor, gensym("settext"), text, gensym("utf-8"));
        char title[512];
        std::snprintf(title, sizeof title, "%s (%s)", str_tr("Wiretap History"),
                      name && *name ? (*name)->name : "");
        object_attr_setsym(editor, gensym("title"), gensym(title));
    }
    sysmem_freeptr(text);
}

} // extern "C"
