/*
** boxes/objectbox/jnewobj_query.cpp
** The class names offered while a class name is typed into an object box:
** in the box namespace from the object database, the object-name table
** and the typed-class history; in another class namespace from its class
** table.
**
** Typed text never becomes query syntax. Each query dictionary is built
** entry by entry, the text one value of its key whatever it holds ("@",
** quotes, blanks), and its LIKE wildcards and the escape character are
** escaped so that "%" or "_" typed matches only itself.
*/
#include "boxes/base/boxes_hooks.h"
#include "boxes/objectbox/jnewobj_completion.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Gathers the class names that complete a typed text and hands them out as two parallel arrays,
// names and kinds. For the box namespace the escaped text becomes query dictionaries chosen by
// mode, a search hook fills an answer dictionary from them, and the rows pass through a Collected
// that drops repeats before matches from the name table join in modes 0 and 1. For another
// namespace no query is built: the sorted keys of its class table are tested against the text
// directly. The arrays come from sysmem, while the symbols in them belong to the symbol table.
symbol *sym(const char *text) { return gensym(text); }

// What follows the key, kind and status in a query.
enum class Tail {
    // The key, kind and status are the whole query.
    none,
    select_distinct, // "@select _name _kind @distinct 1"
    abstractions,    // "@_tags %abstraction%"
};

// `key` holds the patterns (one, or a pattern and "%abstraction%").
dictionary *query(const char *key, std::initializer_list<std::string> patterns, const char *kind,
                  Tail tail) {
    // The caller owns the result. For example, "_name" with the pattern "cyc%", kind "object" and
    // select_distinct gives _name, _kind and _status entries, then select holding the two symbols
    // _name and _kind, then distinct 1.
    dictionary *d = dictionary_new();
    std::vector<atom> values(patterns.size());
    size_t i = 0;
    for (const std::string &p : patterns)
        atom_setsym(&values[i++], sym(p.c_str()));
    // A single pattern is stored as a plain symbol, and two become an atom array under the same
    // key.
    if (values.size() == 1)
        dictionary_appendsym(d, sym(key), values[0].a_w.w_sym);
    else
        dictionary_appendatoms(d, sym(key), qlong(values.size()), values.data());
    dictionary_appendsym(d, sym("_kind"), sym(kind));
    dictionary_appendsym(d, sym("_status"), sym(""));
    if (tail == Tail::select_distinct) {
        atom select[2];
        atom_setsym(select, sym("_name"));
        atom_setsym(select + 1, sym("_kind"));
        dictionary_appendatoms(d, sym("select"), 2, select);
        dictionary_appendlong(d, sym("distinct"), 1);
    } else if (tail == Tail::abstractions) {
        dictionary_appendsym(d, sym("_tags"), sym("%abstraction%"));
    }
    return d;
}

dictionary *objects(const char *key, const std::string &pattern) {
    return query(key, {pattern}, "object", Tail::select_distinct);
}
dictionary *abstractions(const char *key, const std::string &pattern) {
    return query(key, {pattern}, "patcher", Tail::abstractions);
}

// The caller must free each dictionary returned. For the text "cyc" the three patterns are "cyc%"
// (begins with it), "%cyc%" (holds it anywhere) and "%.cyc%" (holds it right after a dot). A mode
// outside 0 to 3 gives no queries, and search then does nothing.
std::vector<dictionary *> queries_for(qlong mode, const std::string &escaped) {
    const std::string prefix = escaped + "%", contains = "%" + escaped + "%",
                      dotted = "%." + escaped + "%";
    switch (mode) {
    case 0: return {objects("_name", prefix), abstractions("_name", prefix)};
    // This must stay a single query, because search passes only queries[0] on in mode 1.
    case 1: return {objects("_name", dotted)};
    case 2:
        return {objects("_name", dotted),
                objects("_name", contains),
                query("_desc", {contains}, "object", Tail::none),
                abstractions("_desc", contains),
                objects("_tags", contains),
                query("_tags", {contains, "%abstraction%"}, "patcher", Tail::none)};
    case 3: {
        // Counted in characters of the escaped text, as the patterns are.
        const std::string &pattern = escaped.size() == 1 ? prefix : contains;
        // With "c" the pattern is "c%", and with "cy" it is "%cy%". A single typed character that
        // gains an escape character already counts as two, so it is looked for anywhere in the
        // name.
        std::vector<dictionary *> q = {objects("_name", pattern), abstractions("_name", pattern)};
        // Tags and descriptions join from three characters on: "cy" makes two queries and "cyc"
        // makes six.
        if (escaped.size() >= 3) {
            q.push_back(objects("_tags", contains));
            q.push_back(query("_tags", {contains, "%abstraction%"}, "patcher", Tail::none));
            q.push_back(query("_desc", {contains}, "object", Tail::none));
            q.push_back(abstractions("_desc", contains));
        }
        return q;
    }
    default: return {};
    }
}

// Works byte by byte. The cast matters because std::tolower is undefined for negative char values,
// which bytes above 127 can be.
std::string folded(const char *text) {
    std::string out = text;
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A text shorter than the prefix compares unequal, and an empty prefix fits every text.
bool begins_with(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Names collected once each, compared without case.
struct Collected {
    // Entry i of kinds belongs to entry i of names, so the two may only grow together, as add
    // does. seen holds the folded form of each name.
    std::vector<symbol *> names, kinds;
    std::vector<std::string> seen;

    bool has(const std::string &key) const {
        for (const std::string &s : seen)
            if (s == key)
                return true;
        return false;
    }
    // The first arrival wins and keeps its spelling and kind: after "Cycle" a later "cycle" is
    // dropped. The order in which sources are added therefore decides which kind is reported.
    void add(symbol *name, symbol *kind) {
        std::string key = folded(name->name);
        if (has(key))
            return;
        seen.push_back(std::move(key));
        names.push_back(name);
        kinds.push_back(kind);
    }
};

// The database's answer: "results", a list of dictionaries with "_name"
// and "_kind".
void take_results(dictionary *answer, qlong mode, const std::string &typed, Collected &out) {
    // argv is not freed here. What is kept are symbols made from the strings, so nothing collected
    // depends on the answer, which the caller frees afterwards.
    qlong argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(answer, sym("results"), &argc, &argv) != QERR_NONE || !argv)
        return;
    for (qlong i = 0; i < argc; i++) {
        // The cast checks nothing, so row is used only after the atom proves to hold an object and
        // that object's class name proves to be "dictionary".
        auto *row = static_cast<dictionary *>(atom_getobj(argv + i));
        if (atom_gettype(argv + i) != ATOM_OBJ || !row ||
            object_classname(row) != sym("dictionary"))
            continue;
        const char *name = nullptr, *kind = nullptr;
        if (dictionary_getstring(row, sym("_name"), &name) != QERR_NONE || !name || !name[0])
            continue;
        // A row without a kind is still kept, with the empty symbol as its kind.
        dictionary_getstring(row, sym("_kind"), &kind);
        // Mode 0 offers the names that begin with the text already.
        if (mode != 0 && begins_with(folded(name), typed))
            continue;
        out.add(sym(name), sym(kind ? kind : ""));
    }
}

// When the hook is missing the answer stays without "results", and take_results then collects
// nothing. Mode 1 runs its one query alone; the other modes pass the whole list to the OR search.
void search(qlong mode, std::vector<dictionary *> &queries, dictionary *answer) {
    const qor::BoxesHooks &h = qor::boxes_hooks();
    if (queries.empty())
        return;
    if (mode == 1) {
        if (h.qordb_search)
            h.qordb_search(answer, queries[0]);
    } else if (h.qordb_search_or) {
        h.qordb_search_or(answer, qlong(queries.size()), queries.data());
    }
}

template <typename T> T *new_array(size_t n) {
    return static_cast<T *>(sysmem_newptrclear(qlong(n * sizeof(T))));
}

// Hands the collection over; false when there was nothing or no memory.
bool hand_over(const std::vector<symbol *> &names, const std::vector<symbol *> &kinds,
               qlong *count, symbol ***names_out, symbol ***kinds_out) {
    // names and kinds must have the same length, since both arrays are sized from names. The
    // outputs are written only after both allocations succeed, so a false return leaves them as
    // they were.
    if (names.empty())
        return false;
    symbol **n = new_array<symbol *>(names.size()), **k = new_array<symbol *>(names.size());
    if (!n || !k) {
        sysmem_freeptr(n);
        sysmem_freeptr(k);
        return false;
    }
    std::memcpy(n, names.data(), names.size() * sizeof(symbol *));
    std::memcpy(k, kinds.data(), kinds.size() * sizeof(symbol *));
    *count = qlong(names.size());
    *names_out = n;
    *kinds_out = k;
    return true;
}

// The search in the digest is case-sensitive. A missing hook, reference entry or digest counts as
// no match.
bool digest_holds(symbol *name_space, symbol *name, const char *text) {
    auto refinfo = qor::boxes_hooks().class_refinfo;
    dictionary *info = refinfo ? refinfo(name_space, name) : nullptr;
    const char *digest = nullptr;
    return info && dictionary_getstring(info, sym("digest"), &digest) == QERR_NONE && digest &&
           std::strstr(digest, text);
}

} // namespace

extern "C" {

void jnewobj_boxclass_autocompletion_query(jnewobj *, const char *text, qlong mode,
                                           qlong *count, symbol ***names, symbol ***kinds,
                                           hashtab **history) {
    if (!text || !count || !names || !kinds || !history)
        return;
    *count = 0;
    *names = *kinds = nullptr;
    *history = nullptr;
    char *escaped = sqlstring_escape(text);
    if (!escaped)
        return;
    std::vector<dictionary *> queries = queries_for(mode, escaped);
    dictionary *answer = dictionary_new();
    search(mode, queries, answer);
    Collected found;
    // The comparison uses the typed text folded but not escaped, because the names in the rows
    // carry no escape characters. With an empty text every name begins with it, so modes other
    // than 0 take no rows.
    take_results(answer, mode, folded(text), found);
    // The queries and the answer can go only now, after the rows have been turned into symbols.
    for (dictionary *q : queries)
        object_free(q);
    object_free(answer);
    sysmem_freeptr(escaped);

    // Database rows were added before these, so a name known to both keeps the kind the database
    // gave it, and only the remaining names are marked "object".
    if (mode == 0 || mode == 1) {
        qlong n = 0;
        symbol **matches = nullptr;
        nametab_getmatches(text, &n, &matches, mode == 0);
        for (qlong i = 0; matches && i < n; i++)
            found.add(matches[i], sym("object"));
        sysmem_freeptr(matches);
    }
    // The history is fetched whatever the mode and even when no name was found.
    if (auto stamps = qor::boxes_hooks().userhistory_stamps)
        *history = stamps(sym("newobj"), text);
    // The result can be ignored: the zero count and null arrays set at the start already say that
    // nothing was found.
    hand_over(found.names, found.kinds, count, names, kinds);
}

void jnewobj_patcherdomain_autocompletion_query(jnewobj *, symbol *name_space,
                                                const char *text, qlong mode, qlong *count,
                                                symbol ***names, symbol ***kinds,
                                                hashtab **history) {
    if (!text || !count || !names || !kinds || !history)
        return;
    *history = nullptr;
    hashtab *classes = class_namespace_fromsym(name_space);
    qlong n = 0;
    symbol **all = nullptr;
    if (!classes || hashtab_getkeys(classes, &n, &all) != QERR_NONE || !all)
        return;
    // Sorting comes before the capped loop, so when there are more than kNamespaceQueryMax matches
    // the ones kept are the first in sorted order.
    symbolarray_sort(n, all);
    const size_t length = std::strlen(text);
    std::vector<symbol *> matched;
    for (qlong i = 0; i < n && qlong(matched.size()) < qor::kNamespaceQueryMax; i++) {
        const char *name = all[i]->name;
        // The comparison is case-sensitive here, unlike the box query. An empty text has length 0
        // and is a prefix of every name, so mode 0 then lists names up to the cap.
        const bool prefix = std::strncmp(name, text, length) == 0;
        // The three modes never offer the same name twice for one text. With "add", mode 0 takes
        // "adder", mode 1 takes "vadd", and mode 2 takes names without "add" whose digest holds
        // it. A single character matches in mode 0 only.
        const bool contains = !prefix && length > 1 && std::strstr(name, text);
        if ((mode == 0 && prefix) || (mode == 1 && contains) ||
            (mode == 2 && length >= 2 && !prefix && !contains &&
             digest_holds(name_space, all[i], text)))
            matched.push_back(all[i]);
    }
    // Only the key array is released; the symbols in matched stay valid.
    sysmem_freeptr(all);
    hand_over(matched, std::vector<symbol *>(matched.size(), sym("object")), count, names, kinds);
}

} // extern "C"
