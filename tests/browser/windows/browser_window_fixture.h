/*
** tests/browser/windows/browser_window_fixture.h
** What the file browser window tests share: an owner of object names
** read from a fixture content index (names starting with the search text,
** tabs "All", "Math" with the subcategories "int" and "float", and
** "Time"), its evaluations counted; one kind with the two view buttons
** and a details strip, one with neither.
*/
#pragma once

#include "tests/browser/owners/owners_fixture.h"

#include "browser/owners/category_registry.h"
#include "browser/owners/owner_class.h"

#include "qor/atom.h"
#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor::test::browserwindow {

// Supplies a search owner whose answers depend on a small, known set of names, so that window
// tests can predict what is listed. The tab and subcategory numbers given to ouc_dictionary become
// symbols in a dictionary, and query reads the "subcategory" key from such a dictionary to narrow
// its SQL. Both registered keys build the same NamesOwner; the two kinds differ in their flags and
// details height. The evaluation count and the close list are shared by all owners in the process
// and are not reset here, so a test has to clear them or compare against an earlier reading.
inline int g_evaluations = 0;
inline std::vector<std::string> g_closes;

class NamesOwner : public qor::owners::Owner {
public:
    // The statement handed back is a member of the owner, so it lasts until the next query on the
    // same owner overwrites it or the owner is destroyed.
    void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) override {
        ++g_evaluations;
        // Assigning the whole text and value list afresh drops any subcategory clause left by the
        // previous query.
        query_sql_.text = "SELECT _filename FROM _things WHERE _kind = 'object' AND _path = '/objects' AND _filename LIKE ?";
        // Values must stay in the order of their placeholders. The text "m" is bound as "m%", and
        // an empty text becomes "%", which matches every name.
        query_sql_.values = {qor::db::BoundValue::of(std::string(text->name) + "%")};
        symbol *sub = nullptr;
        // A null dictionary, a missing key or a null symbol leaves the search unnarrowed. With "m"
        // and "float" the bound values are "m%" and "float", which of the rows in add_names leaves
        // "mtof".
        if (extra && dictionary_getsym(extra, gensym("subcategory"), &sub) == QERR_NONE && sub) {
            query_sql_.text += " AND _text = ?";
            query_sql_.values.push_back(qor::db::BoundValue::of(std::string(sub->name)));
        }
        // The sort clause is added last because the optional condition has to stay inside WHERE.
        query_sql_.text += " ORDER BY _filename";
        *sql = &query_sql_;
    }
    // The query selects one column, so record[0] is the file name. The name returned points into
    // the record and is not a copy.
    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *, dictionary **,
                symbol **kind) override {
        *name = fields > 0 ? record[0] : "";
        *kind = gensym("object");
    }
    void filtertab(dictionary **tabs) override {
        *tabs = dictionary_new();
        std::vector<atom> list;
        for (const char *label : {"All", "Math", "Time"}) {
            dictionary *t = dictionary_new();
            dictionary_appendsym(t, gensym("label"), gensym(label));
            if (!std::strcmp(label, "Math")) {
                atom subs[2];
                atom_setsym(subs, gensym("int"));
                atom_setsym(subs + 1, gensym("float"));
                dictionary_appendatoms(t, gensym("subcategories"), 2, subs);
            }
            list.emplace_back();
            atom_setobj(&list.back(), t);
        }
        dictionary_appendatoms(*tabs, gensym("tabs"), qlong(list.size()), list.data());
        dictionary_appendlong(*tabs, gensym("defaultvalue"), 0);
    }
    // The dictionary is created before the range check, so a tab outside 0 to 2 still yields one,
    // but empty.
    void ouc_dictionary(qlong tab, qlong sub, dictionary **extra) override {
        // The order must match the labels in filtertab, since a tab is known here by its index
        // alone.
        static const char *labels[] = {"All", "Math", "Time"};
        *extra = dictionary_new();
        if (tab < 0 || tab > 2)
            return;
        dictionary_appendsym(*extra, gensym("category"), gensym(labels[tab]));
        // Tab 1 with sub 1 gives "float"; any other sub, negative ones included, gives "int".
        if (tab == 1)
            dictionary_appendsym(*extra, gensym("subcategory"), gensym(sub == 1 ? "float" : "int"));
    }
    // The text lives in a member, so it outlives the call and mustfree is 0. A result without
    // "displayname" leaves the bold part empty.
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        symbol *name = nullptr;
        dictionary_getsym(result, gensym("displayname"), &name);
        details_ = std::string("<b>") + (name ? name->name : "") + "</b><br />an object";
        *text = details_.c_str();
        *mustfree = 0;
    }
    void viewcontrol(symbol **first, symbol **second) override {
        *first = gensym("Grid");
        *second = gensym("List");
    }
    void close() override { g_closes.push_back("close"); }
};

// With the view buttons and a 60-pixel details strip.
const qor::owners::OwnerClassKind kFullKind{
    "browserwindow_test_full_owner", qor::owners::kAllButResultsClass | qor::owners::kResultsClassname,
    qor::owners::kViewControl | qor::owners::kClose,
    [](qor::owners::OwnerObject *, symbol *, symbol *) -> qor::owners::Owner * { return new NamesOwner; },
    22, 60, "Objects", "", "objects", "object", "", 0};
// Neither: no "viewcontrol", no details height.
const qor::owners::OwnerClassKind kPlainKind{
    "browserwindow_test_plain_owner", qor::owners::kAllButResultsClass | qor::owners::kResultsClassname,
    qor::owners::kClose,
    [](qor::owners::OwnerObject *, symbol *, symbol *) -> qor::owners::Owner * { return new NamesOwner; },
    22, 0, "Plain", "", "", "object", "", 0};

inline const char *kFullKey = "browserwindow_test_full";
inline const char *kPlainKey = "browserwindow_test_plain";

// Each callback names its owner class by a string that must equal the first field of the matching
// kind.
inline void register_owners() {
    qor::owners::owner_class_make(kFullKind);
    qor::owners::owner_class_make(kPlainKind);
    categoryowner_register(gensym(kFullKey), [](symbol *k, symbol *ns) {
        return qor::owners::owner_new("browserwindow_test_full_owner", k, ns);
    });
    categoryowner_register(gensym(kPlainKey), [](symbol *k, symbol *ns) {
        return qor::owners::owner_new("browserwindow_test_plain_owner", k, ns);
    });
}

// Object names in the index: "metro", "mtof", "int" and "float" ones
// (their subcategory in _text), and "timer".
inline void add_names() {
    qor::test::owners::add_rows({{"metro", "/objects", "object", nullptr, nullptr, nullptr, "time"},
                                 {"mtof", "/objects", "object", nullptr, nullptr, nullptr, "float"},
                                 {"int", "/objects", "object", nullptr, nullptr, nullptr, "int"},
                                 {"float", "/objects", "object", nullptr, nullptr, nullptr, "float"},
                                 {"timer", "/objects", "object", nullptr, nullptr, nullptr, "time"}});
}

} // namespace qor::test::browserwindow
