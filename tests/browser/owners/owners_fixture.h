// What the owner and model tests share: a fixture content index in a
// temporary folder, collections made up in memory behind the testers'
// calls, and a stand-in collection manager to notify from.
#pragma once

#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "browser/owners/collection_testers.h"
#include "browser/owners/owner_class.h"

#include "support/boot.h"
#include "support/temp_folder.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qor::test::owners {

// Collections by name, each a list of file names, read through the
// testers' calls as the collection functions would answer.
struct FakeCollections {
    static inline std::map<std::string, std::vector<std::string>> *all = nullptr;
    static inline int lookups = 0;

    struct Collection {
        object ob;
        symbol *name;
    };

    static qorclass *collection_class() {
        static qorclass *c = [] {
            auto getname = [](Collection *x) -> void * { return x->name; };
            qorclass *k = class_new("owners_test_collection", nullptr, nullptr, sizeof(Collection),
                                    nullptr, 0);
            class_addmethod(k, as_method(+getname), "getname", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }

    static inline qor::owners::CollectionCalls saved{};
    static void install(std::map<std::string, std::vector<std::string>> &collections) {
        if (!all)
            saved = qor::owners::collection_calls();
        all = &collections;
        qor::owners::CollectionCalls &calls = qor::owners::collection_calls();
        calls.getallnames = [](qlong, std::vector<symbol *> &names) {
            for (const auto &[name, files] : *all)
                names.push_back(gensym(name.c_str()));
            return !names.empty();
        };
        calls.findnamed = [](symbol *name, qlong) -> object * {
            ++lookups;
            if (!all->count(name->name))
                return nullptr;
            auto *x = static_cast<Collection *>(object_alloc(collection_class()));
            x->name = name;
            return &x->ob;
        };
        calls.maketestdictionary = [](object *c) {
            dictionary *d = dictionary_new();
            for (const auto &f : (*all)[reinterpret_cast<Collection *>(c)->name->name])
                dictionary_appendlong(d, gensym(f.c_str()), 1);
            return d;
        };
    }
    static void remove() {
        if (all)
            qor::owners::collection_calls() = saved; // the collections on disk again
        all = nullptr;
    }
};

// An object of class "collectionmanager": the program's own when it is
// made, else one of a stand-in class of that name.
inline object *collection_manager() {
    if (auto *bound = static_cast<object *>(gensym("##collectionmanager##")->thing))
        if (object_classname(bound) == gensym("collectionmanager"))
            return bound;
    static object *stand_in = [] {
        qorclass *c = class_findbyname(gensym("nobox"), gensym("collectionmanager"));
        if (!c) {
            c = class_new("collectionmanager", nullptr, nullptr, sizeof(object), nullptr, 0);
            class_register(gensym("nobox"), c);
        }
        return static_cast<object *>(object_alloc(c));
    }();
    return stand_in;
}

// The browser window as an owner sees it: the results it shows, by row
// ("getnthresult").
struct OwnerWindow {
    object ob;
    dictionary *results;
};
inline void *nth_result(OwnerWindow *x, qlong row) {
    qlong n = 0;
    atom *av = nullptr;
    if (!x->results || dictionary_getatoms(x->results, gensym("results"), &n, &av) != QERR_NONE || row < 0 ||
        row >= n)
        return nullptr;
    return atom_getobj(av + row);
}
inline OwnerWindow *owner_window_new() {
    static qorclass *c = [] {
        qorclass *k = class_new("owners_test_window", nullptr, nullptr, sizeof(OwnerWindow), nullptr, 0);
        class_addmethod(k, as_method(nth_result), "getnthresult", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *w = static_cast<OwnerWindow *>(object_alloc(c));
    w->results = nullptr;
    return w;
}

// The labels of filter tabs, whose "defaultvalue" is 0; of an owner's.
inline std::vector<std::string> tab_labels(dictionary *tabs) {
    std::vector<std::string> out;
    qlong n = 0, def = -1;
    atom *av = nullptr;
    if (dictionary_getatoms(tabs, gensym("tabs"), &n, &av) != QERR_NONE)
        return {"<no tabs>"};
    for (qlong i = 0; i < n; i++) {
        symbol *label = nullptr;
        dictionary_getsym(static_cast<dictionary *>(atom_getobj(av + i)), gensym("label"), &label);
        out.emplace_back(label ? label->name : "<none>");
    }
    dictionary_getlong(tabs, gensym("defaultvalue"), &def);
    EXPECT_EQ(def, 0);
    return out;
}
inline std::vector<std::string> tab_labels(object *owner) {
    dictionary *tabs = nullptr;
    object_method(owner, gensym("filtertab"), &tabs);
    std::vector<std::string> out = tab_labels(tabs);
    object_free(tabs);
    return out;
}

// A row of the content index, only the columns the owners read.
struct IndexRow {
    const char *filename, *path, *kind;
    const char *package = nullptr, *typedesc = nullptr, *name = nullptr, *text = nullptr,
               *meta = nullptr, *desc = nullptr;
};

inline void add_rows(std::initializer_list<IndexRow> rows) {
    auto text = [](const char *t) {
        return t ? qor::db::BoundValue::of(std::string(t)) : qor::db::BoundValue();
    };
    for (const IndexRow &r : rows)
        ASSERT_EQ(qor::index::query_bound(
                      nullptr,
                      "INSERT INTO _things (_filename, _path, _kind, _package, _typedesc, _name,"
                      " _text, _meta, _desc, _status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '')",
                      {text(r.filename), text(r.path), text(r.kind), text(r.package),
                       text(r.typedesc), text(r.name), text(r.text), text(r.meta), text(r.desc)}),
                  0);
}

// What a search of an owner lists on the index: its statement run, each
// row passed through its filter with two fields, and what `row` writes of
// an accepted one (the record, display name, metadata's "path" and kind),
// sorted, since rows of one name come in no set order.
using SearchedRow = std::function<std::string(char **record, const char *name, const char *path, symbol *kind)>;
inline std::vector<std::string> searched(object *owner, const char *text, const char *category,
                                         const SearchedRow &row) {
    using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
    using filter_fn = void (*)(object *, qlong, qlong, char **, dictionary *, const char **, char *,
                               dictionary **, symbol **);
    dictionary *extra = dictionary_new();
    if (category)
        dictionary_appendsym(extra, gensym("category"), gensym(category));
    const categoryowner_statement *sql = nullptr;
    reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")))(owner, gensym(text), extra, &sql);
    object *result = nullptr;
    EXPECT_EQ(qor::index::query_bound(&result, sql->text.c_str(), sql->values), 0) << sql->text;
    std::vector<std::string> rows;
    auto filter = reinterpret_cast<filter_fn>(object_getmethod(owner, gensym("filter")));
    for (qlong i = 0; char **r = db_result_nextrecord(result); i++) {
        const char *name = nullptr;
        char skip = 0;
        dictionary *meta = nullptr;
        symbol *kind = nullptr;
        filter(owner, i, 2, r, extra, &name, &skip, &meta, &kind);
        if (skip)
            continue;
        const char *path = "";
        dictionary_getstring(meta, gensym("path"), &path);
        rows.push_back(row(r, name, path, kind));
        object_free(meta);
    }
    object_free(result);
    object_free(extra);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A content index in a temporary folder, and rows put into it.
class IndexFixture : public ::testing::Test {
protected:
    using Row = IndexRow;

    void SetUp() override {
        boot();
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
    }
    void TearDown() override {
        qor::index::close();
        FakeCollections::remove();
    }

    void add(const Row &r) { add_rows({r}); }
    void add(std::initializer_list<Row> rows) { add_rows(rows); }

    TempFolder store{"qor_owners_index"};
};

} // namespace qor::test::owners
