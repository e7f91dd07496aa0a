/*
** browser/owners/collection_testers.cpp
** The testers keep each collection's file names as a set of name
** symbols: membership of one file is one look-up a collection, and a
** walk of all testers costs no text comparison.
*/
#include "browser/owners/collection_testers.h"

#include "browser/collections/collections.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/db.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace qor::owners {

namespace {

// Turns user and package collections into sets of file name symbols and answers membership
// questions from those sets. A build goes from the list of names to each collection object, then
// to its test dictionary, whose keys become the set. One list serves the whole process, so a build
// must come first: until then the queries find no collection. A change told by the collection
// manager discards the list and rebuilds it whole.
struct Tester {
    symbol *name;
    std::unordered_set<symbol *> files;
};

struct Testers {
    bool built = false;
    std::vector<Tester> list; // in the order the names came
};

Testers &testers() {
    static Testers *t = new Testers;
    return *t;
}

// A null dictionary or a failed key read gives an empty set. The set holds the symbols themselves,
// so the key array can go back right after the loop.
std::unordered_set<symbol *> file_set(dictionary *d) {
    std::unordered_set<symbol *> files;
    qlong count = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys(d, &count, &keys) == QERR_NONE) {
        files.reserve(size_t(count));
        for (qlong i = 0; i < count; i++)
            files.insert(keys[i]);
        dictionary_freekeys(d, count, keys);
    }
    return files;
}

} // namespace

namespace {

// False stands for a failed read and for a list without a usable name alike; empty names are
// dropped here.
bool all_names(qlong sources, std::vector<symbol *> &names) {
    atomarray *all = nullptr;
    if (collection_getallnames(&all, sources) != QERR_NONE || !all)
        return false;
    qlong n = 0;
    atom *av = nullptr;
    atomarray_getatoms(all, &n, &av);
    for (qlong i = 0; i < n; i++)
        if (symbol *s = atom_getsym(av + i); s && s->name[0])
            names.push_back(s);
    object_free(all);
    return !names.empty();
}

object *named(symbol *name, qlong sources) {
    return reinterpret_cast<object *>(collection_findnamed(name, sources));
}

dictionary *test_dictionary(object *c) {
    dictionary *d = nullptr;
    if (collection_maketestdictionary(reinterpret_cast<collection *>(c), &d) != QERR_NONE)
        return nullptr;
    return d;
}

} // namespace

CollectionCalls &collection_calls() {
    static CollectionCalls calls{all_names, named, test_dictionary};
    return calls;
}

bool testers_built() { return testers().built; }
size_t tester_count() { return testers().list.size(); }

} // namespace qor::owners

using qor::owners::collection_calls;
using qor::owners::testers;

extern "C" {

void categoryowner_setupcollections(void) {
    auto &t = testers();
    t.list.clear();
    const qor::owners::CollectionCalls &calls = collection_calls();
    std::vector<symbol *> names;
    // The source mask 5 is 1 + 4, user and package collections together.
    if (calls.getallnames && calls.findnamed &&
        calls.getallnames(qor::owners::kCollectionSources, names))
        for (symbol *name : names) {
            object *collection = calls.findnamed(name, qor::owners::kCollectionSources);
            if (!collection)
                continue; // not found by its own name: left out
            // The collection's own name is preferred to the one it was looked up by, since later
            // tests compare this symbol by pointer.
            auto *own = static_cast<symbol *>(object_method(collection, gensym("getname")));
            dictionary *d = calls.maketestdictionary ? calls.maketestdictionary(collection) : nullptr;
            t.list.push_back({own ? own : name, qor::owners::file_set(d)});
            if (d)
                object_free(d);
            object_free(collection);
        }
    // Set even when no collection was found, so that an empty outcome is not built again at every
    // owner lookup.
    t.built = true;
}

void categoryowner_setupcollections_once(void) {
    if (!testers().built)
        categoryowner_setupcollections();
}

void categoryowner_reinitializecollections(void) {
    testers().list.clear();
    testers().built = false;
    categoryowner_setupcollections();
}

qlong categoryowner_handlecollectionnotify(object *, object *sender, symbol *msg, void *data) {
    // The class is checked first because data is read as a symbol just below.
    if (!sender || !data || object_classname(sender) != gensym("collectionmanager"))
        return 0;
    cpost("collections_categoryowner_notify: collection %s: %s\n",
          static_cast<symbol *>(data)->name, msg ? msg->name : "");
    categoryowner_reinitializecollections();
    return 1;
}

void categoryowner_testcollectionmembership(object *, symbol *filename, std::vector<symbol *> &list) {
    if (!filename)
        return;
    // The list may arrive with names in it; the search by pointer keeps a name from being added
    // twice.
    for (const auto &tester : testers().list)
        if (tester.files.count(filename) &&
            std::find(list.begin(), list.end(), tester.name) == list.end())
            list.push_back(tester.name);
}

qlong categoryowner_isfileincollection(symbol *filename, symbol *collection) {
    // The first tester of that name decides. An unknown collection answers 0, just as a file
    // outside a known one does.
    for (const auto &tester : testers().list)
        if (tester.name == collection)
            return tester.files.count(filename) ? 1 : 0;
    return 0;
}

void categoryowner_sortcollectionlist(std::vector<symbol *> &list) {
    std::sort(list.begin(), list.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
}

} // extern "C"
