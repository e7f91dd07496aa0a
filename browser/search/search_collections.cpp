/*
** browser/search/search_collections.cpp
** "collection:" and "recent:" terms, the listing of every collection and
** the completion of collection names. A collection is looked for in the
** places its location names:
**
**   "vantrell"   the factory list
**   "user"       the user's "collections" folder
**   (none)       the user's, then the factory list, then each package's
**   other text   the "collections" folder of the package of that name
**
** and the first place whose collection gives a condition answers. A file
** list becomes one bound JSON array of names, however long; a stored
** search is translated as a nested search, whose order and limit pass to
** the search that names it. A stored search that names itself, directly
** or through others, stops after a few levels.
*/
#include "browser/search/search_text.h"
#include "browser/search/search_collections.h"
#include "browser/search/search_tokens.h"

#include "browser/collections/collections.h"

#include "files/loading/recent_items.h"

#include "qor/atomarray.h"
#include "qor/filedialog.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace qor::search {
namespace {

using db::BoundValue;

constexpr int kNestingMax = 8;
// Counts the stored searches being parsed inside one another at this moment. Eight may be open;
// condition_of gives no condition for a ninth, which ends a search that names itself.
int s_nesting = 0;

// Null means the application's own recent lists; set_recent_lists puts others in their place, and
// passing null brings the defaults back.
RecentList s_recent_files = nullptr, s_recent_projects = nullptr;

using qor::search::text::lower;
using qor::search::text::unquote;

// One placeholder serves any number of names. For a.wav and b.wav the single bound value is the
// array ["a.wav","b.wav"]. With an empty array, IN matches no row and NOT IN matches every row.
std::string names_in(const std::vector<std::string> &names, const char *negation,
                     db::BoundValues &values) {
    values.push_back(BoundValue::of(db::json_text_array(names)));
    return std::string(" (_filename") + negation + " IN (SELECT value FROM json_each(?))) ";
}

// Builds the SQL condition for one collection and appends its bound values in the order of the
// placeholders. An empty string means the collection gives no condition, and the caller goes on to
// the next place.
std::string condition_of(collection *c, QueryBuilder &outer, db::BoundValues &values) {
    const qlong kind = collection_getkind(c);
    if (kind == COLLECTION_KIND_FILELIST) {
        std::vector<std::string> names;
        for (std::string &t : collection_texts(c))
            if (!t.empty())
                names.push_back(std::move(t));
        // A list without names gives no condition rather than one that matches nothing, so a
        // collection of the same name elsewhere can still answer.
        return names.empty() ? std::string() : names_in(names, "", values);
    }
    if (kind != COLLECTION_KIND_QUERY || s_nesting >= kNestingMax)
        return {};
    std::string text;
    for (const std::string &t : collection_texts(c))
        text += (text.empty() ? "" : " ") + t;
    TokenList tokens = unibrowser_search_searchstring_to_tokenlist(text.c_str());
    if (tokens.empty())
        return {};
    QueryBuilder nested(tokens, true);
    s_nesting++;
    const int parsed = unibrowser_search_parse(nested);
    // Lowered straight after the parse and before the result is tested, so a failed parse does not
    // use up a level for good.
    s_nesting--;
    if (parsed != 0)
        return {};
    nested.passto(outer);
    const std::string q = nested.querystring();
    if (q.empty())
        return {};
    values.insert(values.end(), nested.values.begin(), nested.values.end());
    // The parentheses keep the stored search together as one term, so an OR inside it cannot mix
    // with the terms around it.
    return " (" + q + ") ";
}

struct Place {
    const char *listfile;
    int16_t path;
};

// The order of the result is the order of search. A folder number of 0 means there is no such
// folder, and that place is left out. The words "user" and "vantrell" are taken before package
// names, so a package called either cannot be reached by its location.
std::vector<Place> places_for(const std::string &location, bool located) {
    std::vector<Place> places;
    const bool everywhere = !located;
    if (everywhere || location == "user")
        if (int16_t user = collection_userfolder(false))
            places.push_back({nullptr, user});
    if (everywhere || location == "vantrell")
        if (int16_t factory = collection_factoryfolder())
            places.push_back({"factory_content.json", factory});
    if (everywhere || (location != "user" && location != "vantrell"))
        for (const collection_packagefolder &p : collection_packagefolders())
            if (everywhere || p.package == location)
                places.push_back({nullptr, p.path});
    return places;
}

void gather(qlong count, atom *atoms, std::vector<std::string> &names) {
    for (qlong i = 0; atoms && i < count; i++) {
        if (atom_gettype(atoms + i) != ATOM_SYM)
            continue;
        char file[PATH_FILENAME_MAX] = "";
        int16_t folder = 0;
        // Only the file name is kept and its folder dropped, so a recent file also matches files
        // of the same name in other folders. Atoms that are not symbols, and paths that cannot be
        // resolved, are skipped.
        if (path_frompathname(atom_getsym(atoms + i)->name, &folder, file) == QERR_NONE && file[0])
            names.push_back(file);
    }
}

// True when the name, or a later word in it, starts with the typed word. "Drum Loops" matches "dr"
// and "lo" but not "oop". The word must already be in lower case; an empty one matches every name.
bool matches(const std::string &name, const std::string &word) {
    const std::string l = lower(name);
    return l.compare(0, word.size(), word) == 0 || l.find(" " + word) != std::string::npos;
}

atomarray *matching(const std::vector<symbol *> &names, const std::string &word) {
    std::vector<atom> found;
    for (symbol *n : names)
        if (matches(n->name, word)) {
            atom a;
            atom_setsym(&a, n);
            found.push_back(a);
        }
    // Null instead of an empty array lets callers leave out the key of a place that has no match.
    return found.empty() ? nullptr : atomarray_new(qlong(found.size()), found.data());
}

std::vector<symbol *> names_of(const char *listfile, int16_t path) {
    qlong n = 0;
    symbol **names = nullptr;
    std::vector<symbol *> out;
    if (path && collection_getnamesinvol(listfile, path, &n, &names) == QERR_NONE)
        out.assign(names, names + n);
    // Only the array is freed. The symbols copied from it are still used by the caller.
    sysmem_freeptr(names);
    return out;
}

} // namespace

std::string unibrowser_search_collection_contents_to_string(const std::string &value, QueryBuilder &outer,
                                 db::BoundValues &values) {
    const std::string text = unquote(value);
    // Split at the first @: Drums@user gives the name "Drums" and the location "user". Without an
    // @ all places are searched, while a trailing @ still counts as a location.
    const size_t at = text.find('@');
    const std::string name = text.substr(0, at);
    const std::string location = at == std::string::npos ? std::string() : text.substr(at + 1);
    if (name.empty())
        return {};
    for (const Place &p : places_for(location, at != std::string::npos)) {
        collection *c = collection_getnamedinvol(p.listfile, p.path, gensym(name.c_str()));
        if (!c)
            continue;
        // Values are gathered apart for each place and handed over only with the condition that is
        // used. Values left from a rejected place would shift those bound to later placeholders.
        db::BoundValues mine;
        std::string condition = condition_of(c, outer, mine);
        object_free(c);
        if (condition.empty())
            continue;
        values.insert(values.end(), mine.begin(), mine.end());
        return condition;
    }
    return {};
}

void set_recent_lists(RecentList files, RecentList projects) {
    s_recent_files = files;
    s_recent_projects = projects;
}

// Merges recent files and recent projects into one list of names; recent false turns the condition
// round, to files in neither list. Each list hands over an array of atoms, which is freed here
// once its names are copied.
std::string unibrowser_search_recentfiles_to_string(bool recent, db::BoundValues &values) {
    std::vector<std::string> names;
    for (RecentList list : {s_recent_files ? s_recent_files : recent_getlist,
                            s_recent_projects ? s_recent_projects : recent_project_getlist}) {
        qlong n = 0;
        atom *atoms = nullptr;
        list(&n, &atoms);
        gather(n, atoms, names);
        if (atoms)
            sysmem_freeptr(atoms);
    }
    return names_in(names, recent ? "" : " NOT", values);
}

void complete_collection_names(const std::string &typed, dictionary *result) {
    std::string word = lower(unquote(typed));
    // A location typed after the @ is cut off and does not narrow the search: names from every
    // place are offered.
    word = word.substr(0, word.find('@'));
    dictionary *found = dictionary_new();
    if (atomarray *user = matching(names_of(nullptr, collection_userfolder(false)), word))
        dictionary_appendatomarray(found, gensym("collections"), reinterpret_cast<object *>(user));
    if (atomarray *factory =
            matching(names_of("factory_content.json", collection_factoryfolder()), word))
        dictionary_appendatomarray(found, gensym("vantrell"), reinterpret_cast<object *>(factory));
    std::vector<atom> packages;
    for (const collection_packagefolder &p : collection_packagefolders())
        if (atomarray *some = matching(names_of(nullptr, p.path), word)) {
            // Each package with a match becomes a dictionary of its own, with the package name as
            // its one key and the matching names as the value.
            dictionary *one = dictionary_new();
            dictionary_appendatomarray(one, gensym(p.package.c_str()), reinterpret_cast<object *>(some));
            atom a;
            atom_setobj(&a, one);
            packages.push_back(a);
        }
    if (!packages.empty())
        dictionary_appendatoms(found, gensym("packages"), qlong(packages.size()), packages.data());
    // Added even when nothing matched, so the caller finds an empty dictionary under "sqlresult"
    // instead of a missing key.
    dictionary_appenddictionary(result, gensym("sqlresult"), reinterpret_cast<object *>(found));
}

} // namespace qor::search

extern "C" {

qerr unibrowser_search_collection_getall(dictionary *d) {
    if (!d)
        return QERR_GENERIC;
    for (const auto &[key, source] : {std::pair{"factory", COLLECTION_SOURCE_FACTORY},
                                      std::pair{"collections", COLLECTION_SOURCE_USER}}) {
        atomarray *all = nullptr;
        // The array passes to the dictionary if it has entries; an empty one is freed here and its
        // key left out.
        collection_getall(&all, source);
        if (all && atomarray_getsize(all) > 0)
            dictionary_appendatomarray(d, gensym(key), reinterpret_cast<object *>(all));
        else if (all)
            object_free(all);
    }
    atomarray *packages = atomarray_new(0, nullptr);
    // The array has to own its entries, since the dictionaries made in the loop are referred to
    // from nowhere else.
    atomarray_flags(packages, ATOMARRAY_OWNS_OBJECTS);
    for (const collection_packagefolder &p : collection_packagefolders()) {
        atomarray *entries = collection_getatomarrayforvol(nullptr, p.path);
        if (!entries || atomarray_getsize(entries) == 0) {
            if (entries)
                object_free(entries);
            continue;
        }
        // A package is wrapped as a container entry with name, type and contents. Packages without
        // collections were skipped above, so no container is empty.
        dictionary *one = dictionary_new();
        dictionary_appendsym(one, gensym("name"), gensym(p.package.c_str()));
        dictionary_appendsym(one, gensym("type"), gensym("container"));
        dictionary_appendatomarray(one, gensym("contents"), reinterpret_cast<object *>(entries));
        atom a;
        atom_setobj(&a, one);
        atomarray_appendatom(packages, &a);
    }
    // Unlike the two keys above, "packages" is added even when its array is empty.
    dictionary_appendatomarray(d, gensym("packages"), reinterpret_cast<object *>(packages));
    return QERR_GENERIC;
}

} // extern "C"
