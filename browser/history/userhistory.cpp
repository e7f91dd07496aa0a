/*
** browser/history/userhistory.cpp
** The typing history: a list per history class, newest first, one entry
** per name, found by its text through a table so that moving a name to
** the front costs about the same in a long history as in a short one; and
** its file in the preferences folder. The file, "userhistory.qorpref":
**
**   { "<class>": [ { "kind": "<kind>", "othertext": "<text>", "date": <n>,
**                    "text": "<name>" } … ] … }
**
** Each array is in list order, newest first; "othertext" is written only
** when it is not empty. Reading gives the k-th of n entries the date
** n - k and the class the counter n: stored dates are not read, so a
** file edited by hand cannot put an entry out of its place.
*/
#include "browser/history/userhistory.h"

#include "browser/history/damaged_file.h"
#include "files/json/json_file.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *kFileName = "userhistory.qorpref";

struct Entry {
    symbol *text;
    symbol *kind;
    symbol *other;
    qlong date;
};

// The list order is the order of the dates, which are unique within a class
// and grow with every use: a move to the front is a new date on the entry
// found by its text, and only a search or a save puts entries in order.
// The entries sit in one open-addressed table keyed by the text's address,
// at most half full: finding a name touches one or two neighbouring slots
// whatever the history's length, where a node-based map would reach into
// its bucket array and then into a node of its own.
struct History {
    std::vector<Entry> slots; // a slot without a text is free
    size_t used = 0;
    qlong counter = 0;

    size_t slot_of(symbol *text) const {
        const size_t mask = slots.size() - 1;
        size_t i = size_t((reinterpret_cast<uintptr_t>(text) * 0x9E3779B97F4A7C15ULL) >> 16) & mask;
        while (slots[i].text && slots[i].text != text)
            i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<Entry> old = std::move(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        for (const Entry &e : old)
            if (e.text)
                slots[slot_of(e.text)] = e;
    }
    bool has(symbol *text) const { return !slots.empty() && slots[slot_of(text)].text == text; }
    void put(const Entry &e) {
        if ((used + 1) * 2 > slots.size())
            grow();
        Entry &slot = slots[slot_of(e.text)];
        if (!slot.text)
            used++;
        slot = e;
    }
    template <class F> void each(F &&fn) const {
        for (const Entry &e : slots)
            if (e.text)
                fn(e);
    }
    static void sort_newest_first(std::vector<const Entry *> &entries) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry *a, const Entry *b) { return a->date > b->date; });
    }
    std::vector<const Entry *> ordered() const {
        std::vector<const Entry *> out;
        out.reserve(used);
        each([&](const Entry &e) { out.push_back(&e); });
        sort_newest_first(out);
        return out;
    }
};

using ClassTable = std::unordered_map<symbol *, History>;

ClassTable *g_classes = nullptr;
std::once_flag g_once;

symbol *empty() { return gensym(""); }

ClassTable &classes() {
    userhistory_init();
    return *g_classes;
}

symbol *entry_symbol(dictionary *d, const char *key) {
    symbol *s = nullptr;
    if (dictionary_entryisatomarray(d, gensym(key)) ||
        dictionary_getsym(d, gensym(key), &s) != QERR_NONE)
        return nullptr;
    return s;
}

dictionary *element_dictionary(const atom *a) {
    if (atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    auto *o = static_cast<object *>(atom_getobj(a));
    return o && object_classname(o) == gensym("dictionary") ? reinterpret_cast<dictionary *>(o)
                                                           : nullptr;
}

// The class's list from one array of the file; answers the entries passed
// over (a value that is no array counts as one).
qlong restore_class(ClassTable &table, symbol *name, dictionary *d) {
    object *array = nullptr;
    qlong n = 0;
    atom *values = nullptr;
    if (dictionary_getatomarray(d, name, &array) != QERR_NONE || !array ||
        atomarray_getatoms(reinterpret_cast<atomarray *>(array), &n, &values) != QERR_NONE)
        return 1;
    if (n <= 0)
        return 0;
    History h;
    qlong skipped = 0;
    for (qlong k = 0; k < n; k++) {
        dictionary *e = element_dictionary(values + k);
        symbol *text = e ? entry_symbol(e, "text") : nullptr;
        symbol *kind = e ? entry_symbol(e, "kind") : nullptr;
        if (!text || !text->name[0] || !kind || h.has(text)) {
            skipped++;
            continue;
        }
        symbol *other = entry_symbol(e, "othertext");
        h.put(Entry{text, kind, other ? other : empty(), n - k});
    }
    h.counter = n;
    table[name] = std::move(h);
    return skipped;
}

dictionary *entry_dictionary(const Entry &e) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("kind"), e.kind);
    if (e.other && e.other->name[0])
        dictionary_appendsym(d, gensym("othertext"), e.other);
    dictionary_appendlong(d, gensym("date"), e.date);
    dictionary_appendsym(d, gensym("text"), e.text);
    return d;
}

bool preferences_folder(int16_t *path) { return preferences_path(nullptr, 0, path) == QERR_NONE; }

qlong restore_dictionary(ClassTable &table, dictionary *d) {
    qlong skipped = 0;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return 0;
    for (qlong i = 0; i < count; i++)
        skipped += restore_class(table, keys[i], d);
    dictionary_freekeys(d, count, keys);
    return skipped;
}

void restore_file(ClassTable &table, int16_t path) {
    if (!qor::history::file_exists(kFileName, path))
        return;
    dictionary *d = qor::json_readdictionary_file(kFileName, path);
    if (!d) {
        qor::history::setaside_damaged("userhistory", kFileName, path);
        return;
    }
    const qlong skipped = restore_dictionary(table, d);
    object_free(d);
    if (skipped)
        object_error(nullptr, "userhistory: %lld entries of \"%s\" lack a text or kind, or repeat "
                              "one, and were passed over", static_cast<long long>(skipped),
                     kFileName);
}

} // namespace

namespace qor::history {

void userhistory_restore(void) {
    int16_t path = 0;
    if (preferences_folder(&path))
        userhistory_restorefile(path);
}

void userhistory_restorefile(int16_t folder) {
    userhistory_init();
    restore_file(*g_classes, folder);
}

qlong userhistory_restorefrom(dictionary *d) { return d ? restore_dictionary(classes(), d) : 0; }

dictionary *userhistory_todictionary(void) {
    dictionary *d = dictionary_new();
    for (const auto &[name, h] : classes()) {
        const std::vector<const Entry *> entries = h.ordered();
        std::vector<atom> elements(entries.size());
        for (size_t i = 0; i < entries.size(); i++)
            atom_setobj(&elements[i], entry_dictionary(*entries[i]));
        atomarray *array = atomarray_new(qlong(elements.size()), elements.data());
        atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
        dictionary_appendatomarray(d, name, reinterpret_cast<object *>(array));
    }
    return d;
}

} // namespace qor::history

extern "C" {

// Never freed: the history lives as long as the run. The file is read
// here, once, so that whichever comes first, an add or a search, sees it.
void userhistory_init(void) {
    std::call_once(g_once, [] {
        g_classes = new ClassTable;
        int16_t path = 0;
        if (preferences_folder(&path))
            restore_file(*g_classes, path);
    });
}

void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *other) {
    if (!historyclass || !text || !kind)
        return;
    History &h = classes()[historyclass];
    h.put(Entry{text, kind, other ? other : empty(), ++h.counter});
}

void userhistory_search(symbol *historyclass, const char *text, qlong *count,
                        historyentry **entries) {
    if (!historyclass || !text || !count || !entries)
        return;
    auto found = classes().find(historyclass);
    if (found == classes().end())
        return;
    std::vector<const Entry *> hits;
    found->second.each([&](const Entry &e) {
        if (std::strstr(e.text->name, text))
            hits.push_back(&e);
    });
    History::sort_newest_first(hits);
    *count = qlong(hits.size());
    *entries = nullptr;
    if (hits.empty())
        return;
    auto *out =
        static_cast<historyentry *>(sysmem_newptrclear(qlong(hits.size() * sizeof(historyentry))));
    if (!out) {
        *count = 0;
        return;
    }
    for (size_t i = 0; i < hits.size(); i++)
        out[i] = historyentry{{}, hits[i]->text, hits[i]->kind, hits[i]->other, hits[i]->date};
    *entries = out;
}

void userhistory_save(void) {
    if (!g_classes || g_classes->empty())
        return;
    int16_t path = 0;
    if (!preferences_folder(&path))
        return;
    dictionary *d = qor::history::userhistory_todictionary();
    if (qor::json_writedictionary_file(d, kFileName, path) != QERR_NONE)
        object_error(nullptr, "userhistory: could not write \"%s\"; the old file is kept",
                     kFileName);
    object_free(d);
}

void userhistory_clear(void) { classes().clear(); }

} // extern "C"
