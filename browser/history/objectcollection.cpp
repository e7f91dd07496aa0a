/*
** browser/history/objectcollection.cpp
** Object collections: a table from "namespace|boxclass" to named lists of
** texts, saved into the simple preferences once per burst of changes.
** Their stored form, under the key "objectcollection":
**
**   { "<namespace>|<boxclass>": { "<list>": [ "<text>" … ] … } … }
**
** A key is split at its first "|"; a list that is no array of texts, and
** texts met again in one list, are passed over.
*/
#include "browser/history/objectcollection.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps the lists in one process-wide table and mirrors it into the simple preferences. An added
// text goes to the front of its list and, if that changed anything, sets a queue element that
// later writes the whole table. At start-up the stored dictionaries are read back into the same
// table under the same rules: no empty texts, no repeats and a limit on "recent". Texts and keys
// are interned symbols, so they are compared by address.
constexpr size_t kRecentMax = 20;
constexpr int kKeyMax = 255;

using Lists = std::map<symbol *, std::vector<symbol *>>;
std::map<symbol *, Lists> *g_collections = nullptr;
std::once_flag g_once;
qelem *g_save = nullptr;
// True from a scheduled change until the save runs or the table is cleared.
bool g_pending = false;

std::map<symbol *, Lists> &collections() {
    std::call_once(g_once, [] { g_collections = new std::map<symbol *, Lists>; });
    return *g_collections;
}

// Null when the key would be cut: a cut key could name another collection.
symbol *collection_key(symbol *name_space, symbol *boxclass) {
    char key[kKeyMax + 1];
    const int n = std::snprintf(key, sizeof key, "%s|%s", name_space->name, boxclass->name);
    // snprintf answers the length the whole key needs, not what fitted, so anything above 255 was
    // cut. "box" and "newobj" give "box|newobj", 10 characters.
    return n < 0 || n > kKeyMax ? nullptr : gensym(key);
}

// Answers whether the list changed: a text already first changes nothing.
bool add_to_list(std::vector<symbol *> &texts, symbol *list, symbol *s) {
    if (!texts.empty() && texts.front() == s)
        return false;
    // Taking the text out before putting it in front keeps it in the list once: adding c to a, b,
    // c gives c, a, b.
    texts.erase(std::remove(texts.begin(), texts.end(), s), texts.end());
    texts.insert(texts.begin(), s);
    // The newest stands first, so cutting the end of a 21-text list drops the one used longest
    // ago. Lists of other names have no limit.
    if (list == gensym("recent") && texts.size() > kRecentMax)
        texts.resize(kRecentMax);
    return true;
}

void run_save(void *) {
    g_pending = false;
    qor::history::objectcollection_save();
}

// Several changes before the main thread comes round save once.
void schedule_save() {
    if (!g_save)
        g_save = qelem_new(nullptr, run_save); // lives for the run
    g_pending = true;
    qelem_set(g_save);
}

object *texts_array(const std::vector<symbol *> &texts) {
    std::vector<atom> atoms(texts.size());
    for (size_t i = 0; i < texts.size(); i++)
        atom_setsym(&atoms[i], texts[i]);
    return reinterpret_cast<object *>(atomarray_new(qlong(atoms.size()), atoms.data()));
}

std::vector<symbol *> stored_texts(dictionary *lists, symbol *name) {
    std::vector<symbol *> texts;
    qlong n = 0;
    atom *values = nullptr;
    if (dictionary_getatoms(lists, name, &n, &values) != QERR_NONE)
        return texts;
    for (qlong i = 0; i < n; i++)
        if (atom_gettype(values + i) == ATOM_SYM) {
            symbol *s = atom_getsym(values + i);
            // The first of two equal texts stays, which is the newer place in the list.
            if (s->name[0] && std::find(texts.begin(), texts.end(), s) == texts.end())
                texts.push_back(s);
        }
    if (name == gensym("recent") && texts.size() > kRecentMax)
        texts.resize(kRecentMax);
    return texts;
}

void restore_collection(symbol *key, dictionary *lists) {
    const char *bar = std::strchr(key->name, '|');
    // Both halves must have text: "box", "|newobj" and "box|" are all refused.
    if (!bar || bar == key->name || !bar[1])
        return;
    // Rebuilding the key through collection_key puts stored keys under the same length limit as
    // added ones. "a|b|c" splits into "a" and "b|c" and comes out unchanged.
    symbol *stored = collection_key(gensym(std::string(key->name, bar).c_str()), gensym(bar + 1));
    if (!stored)
        return;
    qlong count = 0;
    symbol **names = nullptr;
    if (dictionary_getkeys_ordered(lists, &count, &names) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        std::vector<symbol *> texts = stored_texts(lists, names[i]);
        // Replaces a list of that name already in the table; a list left with no texts makes no
        // entry.
        if (!texts.empty())
            collections()[stored][names[i]] = std::move(texts);
    }
    dictionary_freekeys(lists, count, names);
}

} // namespace

namespace qor::history {

// Builds the stored form afresh from the whole table, innermost dictionaries first, so collections
// no longer in the table are not carried over.
void objectcollection_save(void) {
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs)
        return;
    dictionary *all = dictionary_new();
    for (const auto &[key, lists] : collections()) {
        dictionary *d = dictionary_new();
        for (const auto &[name, texts] : lists)
            dictionary_appendatomarray(d, name, texts_array(texts));
        dictionary_appenddictionary(all, key, reinterpret_cast<object *>(d));
    }
    dictionary_appenddictionary(prefs, gensym("objectcollection"), reinterpret_cast<object *>(all));
}

bool objectcollection_savepending(void) { return g_pending; }

// Merges into the table rather than clearing it first: lists that are not stored stay as they are.
// It fills the table directly and so schedules no save.
void objectcollection_restore(void) {
    dictionary *prefs = simpleprefs_dictionary();
    object *stored = nullptr;
    if (!prefs || dictionary_getdictionary(prefs, gensym("objectcollection"), &stored) != QERR_NONE ||
        !stored)
        return;
    auto *d = reinterpret_cast<dictionary *>(stored);
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        object *lists = nullptr;
        if (dictionary_getdictionary(d, keys[i], &lists) == QERR_NONE && lists)
            restore_collection(keys[i], reinterpret_cast<dictionary *>(lists));
    }
    dictionary_freekeys(d, count, keys);
}

} // namespace qor::history

extern "C" {

void objectcollection_initclass(void) {
    gensym("recent");
    gensym("favorite");
    collections();
    qor::history::objectcollection_restore();
}

void objectcollection_addtext(symbol *name_space, symbol *boxclass, symbol *list,
                              const char *text) {
    if (!name_space || !boxclass || !list || !text || !text[0])
        return;
    symbol *key = collection_key(name_space, boxclass);
    // The [] lookups make a missing collection or list on the way. The text was checked to be
    // non-empty, so a new list gets its first entry at once.
    if (key && add_to_list(collections()[key][list], list, gensym(text)))
        schedule_save();
}

// The box is recorded by its class name, under the box class "newobj".
void objectcollection_addobject(symbol *name_space, symbol *list, object *box) {
    if (box)
        objectcollection_addtext(name_space, gensym("newobj"), list, object_classname(box)->name);
}

// The answer is the full length even when fewer are written: with 20 texts and max 8, out gets 8
// and the answer is 20. A null out just asks for the count.
qlong objectcollection_gettexts(symbol *name_space, symbol *boxclass, symbol *list, symbol **out,
                                qlong max) {
    if (!name_space || !boxclass || !list)
        return 0;
    symbol *key = collection_key(name_space, boxclass);
    // find, unlike [], leaves the table as it was when the collection is unknown.
    auto c = key ? collections().find(key) : collections().end();
    if (c == collections().end())
        return 0;
    auto l = c->second.find(list);
    if (l == c->second.end())
        return 0;
    for (qlong i = 0; out && i < max && i < qlong(l->second.size()); i++)
        out[i] = l->second[size_t(i)];
    return qlong(l->second.size());
}

void objectcollection_clear(void) {
    collections().clear();
    // A save still queued would otherwise run later and write the emptied table over the stored
    // collections.
    if (g_save)
        qelem_unset(g_save);
    g_pending = false;
}

} // extern "C"
