/*
** browser/owners/collections_owner.cpp
** The collections owner "browsecollections": one tab per user and
** package collection, and as results the members of the chosen one (a
** file list's names, or what a stored search finds), narrowed by the
** search text and given their kinds from the content index. It makes its
** rows itself.
*/
#include "browser/owners/owner_family.h"
#include "browser/owners/owner_kinds.h"
#include "browser/owners/collection_testers.h"

#include "browser/collections/collections.h"
#include "browser/index/qordb.h"
#include "browser/search/search_text.h"

#include "files/formats/filekind_internal.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qor::owners {

namespace {

// Serves collections as browser tabs and the members of the chosen collection as result rows.
// Finalizing loads the collections and their names into two parallel lists; a query finds the
// chosen name there, reads the members, narrows them by the text and looks up their kinds in one
// go. The rows then wait in the owner, where the result and filter calls read them by index until
// the next query replaces them. The folder a stored search supplies travels in a result's metadata
// and later decides the name a dragged result gets.
constexpr size_t kTabs = 100;
constexpr size_t kMatchChars = 512; // of a name and of the search text

// A member of a collection: its file name and, from a stored search,
// its folder.
struct Entry {
    std::string name, path;
};

// The cut comes before the lowering, so a name of 600 bytes takes part in matching with its first
// 512 only.
std::string lowered(const std::string &text) {
    return qor::search::text::lower(text.substr(0, std::min(text.size(), kMatchChars)));
}

// Empty text, a name that begins with it, or from three characters on a
// name holding it anywhere; case aside.
bool matches(const std::string &name, const std::string &text) {
    if (text.empty())
        return true;
    // The text must come in lowered already; only the name is lowered here. With "dr", "Drum.wav"
    // matches and "mydrum.wav" does not; with "dru" both do.
    const std::string n = lowered(name);
    return n.compare(0, text.size(), text) == 0 || (text.size() > 2 && n.find(text) != std::string::npos);
}

std::vector<Entry> members(collection *c) {
    std::vector<Entry> entries;
    symbol *type = collection_gettype(c);
    if (type == gensym("filelist")) {
        for (std::string &text : collection_texts(c))
            entries.push_back({std::move(text), std::string()});
    } else if (type == gensym("query")) {
        std::string search;
        // The words are joined by single spaces into one search line: "bass" and "loop" become
        // "bass loop".
        for (const std::string &word : collection_texts(c))
            search += (search.empty() ? "" : " ") + word;
        dictionary *answer = dictionary_new();
        qlong n = 0;
        atom *rows = nullptr;
        // A stored search without words is not run at all and yields no members.
        if (!search.empty() && unibrowser_search_dosearch(search.c_str(), answer) == QERR_NONE &&
            dictionary_getatoms(answer, gensym("sqlresult"), &n, &rows) == QERR_NONE)
            for (qlong i = 0; i < n; i++)
                if (atom_gettype(rows + i) == ATOM_OBJ) {
                    auto *row = reinterpret_cast<dictionary *>(atom_getobj(rows + i));
                    // These texts are read out of the answer's rows, so they are copied into the
                    // entry before the answer is freed below.
                    const char *file = entry_text(row, "_filename");
                    const char *path = entry_text(row, "_path");
                    if (file && file[0])
                        entries.push_back({file, path ? path : ""});
                }
        object_free(answer);
    }
    return entries;
}

// The kinds of all the names at once: one statement, whatever the
// collection's size. A name the index does not know has the empty kind.
std::vector<symbol *> kinds_of(const std::vector<Entry> &entries) {
    std::vector<symbol *> kinds(entries.size(), gensym(""));
    if (entries.empty())
        return kinds;
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry &e : entries)
        names.push_back(e.name);
    object *result = nullptr;
    // The names travel as one JSON array in a single bound value, so the statement has one
    // placeholder for three names or three thousand.
    if (qor::index::query_bound(&result,
                                "SELECT _filename, _kind FROM _things WHERE _filename COLLATE NOCASE IN "
                                "(SELECT value FROM json_each(?)) ORDER BY _id",
                                {db::BoundValue::of(db::json_text_array(names))}) != QERR_NONE ||
        !result) {
        if (result)
            object_free(result);
        return kinds;
    }
    // The index's order of names ignores case: rows of another case come
    // too, and only a name's own text is looked up.
    std::unordered_map<std::string, symbol *> first;
    // Rows come in the order of _id and emplace keeps the first: if one name has rows with ids 3
    // and 9, the kind of row 3 stands. Rows lacking a name or a kind are passed over.
    while (char **row = db_result_nextrecord(result))
        if (row[0] && row[1])
            first.emplace(row[0], gensym(row[1]));
    object_free(result);
    for (size_t i = 0; i < entries.size(); i++)
        if (auto found = first.find(entries[i].name); found != first.end())
            kinds[i] = found->second;
    return kinds;
}

class CollectionsOwner : public Owner {
public:
    // The same clean-up hangs on the tabs' teardown and on the destructor. It leaves both lists
    // empty, so a second run frees nothing twice.
    explicit CollectionsOwner(OwnerObject *x) : tabs_(&x->ob, 0, kTabs) {
        tabs_.on_teardown([this] { drop_collections(); });
    }
    ~CollectionsOwner() override { drop_collections(); }

    void finalize() override {
        // Loading twice would append every collection again, hence the early return.
        if (tabs_.done())
            return;
        atomarray *all = nullptr;
        if (collection_getallnames(&all, kCollectionSources) == QERR_NONE && all) {
            qlong n = 0;
            atom *av = nullptr;
            atomarray_getatoms(all, &n, &av);
            for (qlong i = 0; i < n; i++)
                if (collection *c = collection_findnamed(atom_getsym(av + i), kCollectionSources)) {
                    collections_.push_back(c);
                    names_.push_back(collection_getname(c));
                }
            object_free(all);
        }
        keep_first_tabs(names_, kTabs, told_, "collections_categoryowner");
        // collections_[i] must stay the partner of names_[i]. When the names have been cut from
        // 103 to 100, the last three collections are freed here to match.
        while (collections_.size() > names_.size()) {
            object_free(collections_.back());
            collections_.pop_back();
        }
        tabs_.finalize();
    }
    void filtertab(dictionary **tabs) override { *tabs = tabs_dictionary(names_.data(), names_.size(), false); }
    void ouc_dictionary(qlong tab, qlong, dictionary **extra) override {
        *extra = category_dictionary(tab >= 0 && size_t(tab) < names_.size() ? names_[size_t(tab)] : nullptr);
    }
    void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) override {
        *sql = nullptr;
        // Emptied before the category is looked up, so a missing or unknown category leaves no
        // rows from the query before.
        entries_.clear();
        kinds_.clear();
        symbol *category = extra_category(extra);
        collection *chosen = nullptr;
        for (size_t i = 0; category && i < names_.size() && !chosen; i++)
            if (names_[i] == category)
                chosen = collections_[i];
        if (!chosen)
            return;
        const std::string wanted = lowered(text->name);
        for (Entry &e : members(chosen))
            if (matches(e.name, wanted))
                entries_.push_back(std::move(e));
        // Taken only after the filtering, so that kinds_[i] belongs to entries_[i].
        kinds_ = kinds_of(entries_);
    }
    void results(qlong *count, qlong *fields) override {
        *count = qlong(entries_.size());
        *fields = 2;
    }
    void nthresult(qlong row, char ***record) override {
        *record = nullptr;
        if (row < 0 || size_t(row) >= entries_.size())
            return;
        // The record points into the entries' own strings: it holds until the next query, and the
        // next call for a row overwrites the two pointers.
        record_[0] = entries_[size_t(row)].name.data();
        record_[1] = entries_[size_t(row)].path.data();
        *record = record_;
    }
    void filter(qlong row, qlong fields, char **record, dictionary *, const char **name, char *,
                dictionary **metadata, symbol **kind) override {
        // Kept in a member because the caller gets only a pointer; the next filter call replaces
        // the text.
        display_ = fields > 0 && record[0] ? record[0] : "";
        *name = display_.c_str();
        *kind = row >= 0 && size_t(row) < kinds_.size() ? kinds_[size_t(row)] : gensym("");
        *metadata = dictionary_new_hashsize(1);
        // The path is always entered, empty for a member of a file list, and getname reads it
        // back.
        dictionary_appendsym(*metadata, gensym("path"), gensym(fields > 1 && record[1] ? record[1] : ""));
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        const char *file = result_filename(result);
        // A name of no known kind still gets the kind "file".
        symbol *kind = nullptr;
        filekind_getname_fromfilename(file, FOURCC('T', 'E', 'X', 'T'), &kind);
        if (!kind)
            kind = gensym("");
        details_ = "<b>" + markup_text(file) + "</b><br />" + markup_text(kind->name);
        // The kind attribute belongs to the whole owner, so it shows the result whose details were
        // made last.
        attrs().kind = kind;
        *text = details_.c_str();
        *mustfree = 0;
    }
    void getname(object *window, qlong row, symbol *fallback, symbol **name) override {
        dictionary *result = result_at(window, row);
        // A path marks a row from a stored search that gave a folder: it goes by its file name.
        // Without one the caller's fallback stands.
        const char *path = entry_text(result_metadata(result), "path");
        *name = path && path[0] ? gensym(result_filename(result)) : fallback;
    }
    void notify(symbol *, symbol *msg, object *sender, void *data) override { tabs_.notify(sender, msg, data); }
    void close() override { tabs_.close(); }

private:
    // Only the tabs' lists go; rows of the last query hold their own strings and stay readable.
    void drop_collections() {
        for (collection *c : collections_)
            object_free(c);
        collections_ = std::vector<collection *>();
        names_ = std::vector<symbol *>();
    }

    CollectionTabs tabs_;
    bool told_ = false;
    std::vector<collection *> collections_; // read for this owner, freed with its list
    std::vector<symbol *> names_;
    std::vector<Entry> entries_;
    std::vector<symbol *> kinds_;
    char *record_[2] = {nullptr, nullptr};
};

} // namespace

// The attribute mask is 511 without bit 128, that is 383: every shared attribute but the results
// class name. The constructor ignores the key and name space it is handed.
const OwnerClassKind kCollectionsKind{
    "collections_categoryowner", kAllButResultsClass,
    kResults | kNotify | kClose | kGetName,
    [](OwnerObject *x, symbol *, symbol *) -> Owner * { return new CollectionsOwner(x); },
    20, 40, "Collections", "collections", "", "", "", 0};

} // namespace qor::owners
