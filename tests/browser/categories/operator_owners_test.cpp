// The code-generator operator owners with classes the test registers in
// "dsp.yez" and an operator dictionary it binds there: the error and the
// lone "All" tab without the dictionary, the categories as tabs, results
// by category, prefix and substring, a category that is no dictionary,
// display names and details, and more categories than tabs.
#include "tests/browser/owners/owners_fixture.h"

#include "browser/categories/operator_owners.h"
#include "browser/owners/category_registry.h"

#include "support/boot.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::owners {
namespace {

using filter_fn = void (*)(object *, qlong, qlong, char **, dictionary *, const char **, char *,
                           dictionary **, symbol **);
using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
using results_fn = void (*)(object *, qlong *, qlong *);
using nth_fn = void (*)(object *, qlong, char ***);
using details_fn = void (*)(object *, dictionary *, const char **, char *);

// Adds a bare class for each name the name space does not hold yet. Classes stay registered from
// one test to the next, so the check lets SetUp run before every test without registering a name
// twice.
void register_in(const char *name_space, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (!class_getifloaded(gensym(name_space), gensym(name))) {
            // There is no constructor and only the object header as size: these tests never make
            // an instance, only the names count.
            qorclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
            class_register(gensym(name_space), c);
        }
}

// A dictionary of categories, each a dictionary of operators; a category
// named with a leading "=" holds a number instead.
dictionary *operator_dictionary(std::initializer_list<std::pair<const char *, std::vector<const char *>>> cats) {
    // The caller owns the result. Categories and operators are appended in the order of the list,
    // which the tests compare against.
    dictionary *d = dictionary_new();
    for (const auto &[name, ops] : cats) {
        // For example "=Broken" becomes the key "Broken" with the number 5; name + 1 steps over
        // the mark.
        if (name[0] == '=') {
            dictionary_appendlong(d, gensym(name + 1), 5);
            continue;
        }
        dictionary *sub = dictionary_new();
        for (const char *op : ops)
            dictionary_appendlong(sub, gensym(op), 1);
        // The tests free only the outer dictionary, never a category by itself.
        dictionary_appenddictionary(d, gensym(name), reinterpret_cast<object *>(sub));
    }
    return d;
}

std::vector<std::string> labels(object *owner) { return tab_labels(owner); }

// Gives each test a DSP owner and a Plivt owner, and frees whatever is still bound to the two name
// spaces when the test ends.
class OperatorOwners : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        qor::owners::yezop_categoryowner_initclass();
        // The names are picked for the searches: "newobj" is expected to be left out, "Zed" shows
        // the byte order, "wug.scale" has a dot, and "cos" contains "os" without starting with it.
        // They must be registered before the finalize below, which reads the list.
        register_in("dsp.yez", {"newobj", "phasor", "cycle", "cos", "mix", "mtof", "wug.scale", "accum", "Zed"});
        // The names run ops1, ops2 and on, so no lookup asks for a pair an earlier test has used.
        const std::string ns = "ops" + std::to_string(++serial);
        dsp = categoryowner_lookup(gensym("browseyezop_dsp"), gensym(ns.c_str()));
        wug = categoryowner_lookup(gensym("browseyezop_wug"), gensym(ns.c_str()));
        ASSERT_NE(dsp, nullptr);
        ASSERT_NE(wug, nullptr);
        // Only the DSP owner is finalized here; a test that searches the other one has to finalize
        // it first.
        object_method(dsp, gensym("finalize"));
    }
    void TearDown() override {
        for (const char *space : {"dsp.yez", "wug.yez"}) {
            auto *bound = static_cast<object *>(gensym(space)->thing);
            // The symbol is cleared before the object is freed, so it never points at a freed
            // object.
            gensym(space)->thing = nullptr;
            if (bound)
                object_free(bound);
        }
    }
    // Replaces the pointer without freeing what was there. What stays bound at the end belongs to
    // TearDown, so a test that frees a dictionary itself has to unbind it first.
    void bind(const char *space, object *what) { gensym(space)->thing = what; }
    // The results of a search in a tab's category, by name.
    std::vector<std::string> find(object *owner, const char *text, const char *category = nullptr) {
        dictionary *extra = dictionary_new();
        // A null category leaves the key out altogether, while an empty one is passed on as a
        // symbol; the cases below test both.
        if (category)
            dictionary_appendsym(extra, gensym("category"), gensym(category));
        // The pointer starts as a dummy that is not null and is never followed, so finding null
        // afterwards proves that the query wrote it.
        const categoryowner_statement *sql = reinterpret_cast<categoryowner_statement *>(1);
        // The query leaves its rows in the owner, where "results" and "nthresult" then read them.
        // The extra dictionary is freed in between, so the rows must not depend on it.
        reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")))(owner, gensym(text), extra, &sql);
        object_free(extra);
        EXPECT_EQ(sql, nullptr) << "no SQL: the owner answers its rows";
        qlong count = -1, fields = -1;
        reinterpret_cast<results_fn>(object_getmethod(owner, gensym("results")))(owner, &count, &fields);
        std::vector<std::string> out;
        for (qlong i = 0; i < count; i++) {
            char **record = nullptr;
            reinterpret_cast<nth_fn>(object_getmethod(owner, gensym("nthresult")))(owner, i, &record);
            out.emplace_back(record && record[0] ? record[0] : "<none>");
        }
        if (count > 0)
            EXPECT_EQ(fields, 1);
        return out;
    }
    // Asks for the dictionary of one tab, by index from 0, and returns its category. The caller
    // has to free that dictionary.
    std::string category_of(object *owner, qlong tab) {
        dictionary *d = nullptr;
        object_method(owner, gensym("ouc_dictionary"), tab, 0L, &d);
        symbol *s = nullptr;
        std::string out = dictionary_getsym(d, gensym("category"), &s) == QERR_NONE && s ? s->name : "<none>";
        // The count has to agree with the answer: one entry for a tab with a category, an empty
        // dictionary for "All" or an index past the last tab.
        EXPECT_EQ(dictionary_getentrycount(d), out == "<none>" ? 0 : 1);
        object_free(d);
        return out;
    }

    object *dsp = nullptr, *wug = nullptr;
    static inline int serial = 0;
};

TEST_F(OperatorOwners, AttributesOfBothLanguages) {
    struct Case {
        object *owner;
        const char *classname, *description;
    };
    // SetUp has not finalized the second owner, so these values have to hold before any finalize.
    for (const Case &c : {Case{dsp, "yezop_dsp_categoryowner", "Yez DSP Operators"},
                          Case{wug, "yezop_wug_categoryowner", "Yez Plivt Operators"}}) {
        SCOPED_TRACE(c.classname);
        EXPECT_STREQ(object_classname(c.owner)->name, c.classname);
        EXPECT_STREQ(object_attr_getsym(c.owner, gensym("label"))->name, "Operators");
        EXPECT_STREQ(object_attr_getsym(c.owner, gensym("description"))->name, c.description);
        for (const char *empty : {"omnistring", "prefix", "kind"})
            EXPECT_STREQ(object_attr_getsym(c.owner, gensym(empty))->name, "") << empty;
        EXPECT_EQ(object_attr_getlong(c.owner, gensym("rowheight")), 20);
        EXPECT_EQ(object_attr_getlong(c.owner, gensym("detailsheight")), 40);
        EXPECT_EQ(object_attr_getchar(c.owner, gensym("multiselect")), 0);
    }
}

TEST_F(OperatorOwners, WithoutTheDictionaryOnlyAllAndTheErrorEachTime) {
    // A working dictionary comes first, so that a tab list kept from it would be noticed once it
    // is gone.
    dictionary *before = operator_dictionary({{"Osc", {"cycle"}}});
    bind("dsp.yez", reinterpret_cast<object *>(before));
    EXPECT_EQ(labels(dsp), (std::vector<std::string>{"All", "Osc"}));
    bind("dsp.yez", nullptr); // the extension went: no tab is left to name "Osc"
    object_free(before);
    // The second round binds a real object of the wrong class, so a check for null alone would not
    // pass. It stays bound after the loop and TearDown frees it.
    for (object *bound : {static_cast<object *>(nullptr), static_cast<object *>(object_new(gensym("nobox"), gensym("linklist")))}) {
        SCOPED_TRACE(bound ? "another class bound" : "nothing bound");
        bind("dsp.yez", bound);
        // A new capture for each round: one tab list and one search make the two errors expected
        // below.
        PostCapture posts;
        EXPECT_EQ(labels(dsp), std::vector<std::string>{"All"});
        // The classes are still registered, yet without the dictionary even an empty search gives
        // no rows.
        EXPECT_EQ(find(dsp, ""), std::vector<std::string>{});
        EXPECT_EQ(posts.count("yezop_dsp can't get operator dictionary"), 2u);
        EXPECT_EQ(category_of(dsp, 1), "<none>");
    }
    PostCapture posts;
    EXPECT_EQ(labels(wug), std::vector<std::string>{"All"});
    EXPECT_EQ(posts.count("yezop_wug can't get operator dictionary"), 1u);
}

TEST_F(OperatorOwners, CategoriesAreTabsAndNarrowTheResults) {
    bind("dsp.yez", reinterpret_cast<object *>(operator_dictionary(
                        {{"Oscillators", {"phasor", "cycle"}}, {"Math", {"mtof", "cos", "mix"}}, {"=Broken", {}}})));
    EXPECT_EQ(labels(dsp), (std::vector<std::string>{"All", "Oscillators", "Math", "Broken"})) << "keys in order";
    EXPECT_EQ(category_of(dsp, 0), "<none>");
    // The tabs count from 0 for "All", so 1 is Oscillators, 2 Math and 3 Broken; 4 is past the
    // end. Broken gets a tab although its value is a number.
    EXPECT_EQ(category_of(dsp, 2), "Math");
    EXPECT_EQ(category_of(dsp, 4), "<none>");

    struct Case {
        const char *what, *text, *category;
        std::vector<std::string> names;
    };
    // "os" finds nothing since "cos" only contains it, while the three characters of "cal" match
    // inside "wug.scale". Without a category "Zed" precedes "accum", as capitals have lower byte
    // values. Within Math "mtof" stays before "mix", the order of the dictionary rather than of
    // the bytes.
    const Case cases[] = {
        {"all but newobj, in byte order", "", nullptr,
         {"Zed", "accum", "cos", "cycle", "mix", "mtof", "phasor", "wug.scale"}},
        {"a category's operators in its order", "", "Oscillators", {"phasor", "cycle"}},
        {"two characters: the start only", "os", nullptr, {}},
        {"two characters at the start", "co", nullptr, {"cos"}},
        {"three characters anywhere", "cal", nullptr, {"wug.scale"}},
        {"the case is kept", "Acc", nullptr, {}},
        {"within a category", "m", "Math", {"mtof", "mix"}},
        {"a category whose value is no dictionary", "", "Broken", {}},
        {"a category the dictionary lacks: everything", "ph", "Elsewhere", {"phasor"}},
        {"an empty category: everything", "Z", "", {"Zed"}},
    };
    // All cases run on one owner, so each query has to replace the rows of the one before: Broken
    // must come back empty right after Math gave two.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find(dsp, c.text, c.category), c.names);
    }

    char *name = const_cast<char *>("wug.scale");
    const char *display = nullptr;
    char skip = 0;
    dictionary *meta = nullptr;
    symbol *kind = nullptr;
    reinterpret_cast<filter_fn>(object_getmethod(dsp, gensym("filter")))(dsp, 0, 1, &name, nullptr, &display,
                                                                         &skip, &meta, &kind);
    EXPECT_STREQ(display, "wug");
    EXPECT_EQ(skip, 0);
    // Symbols are compared by pointer, since gensym returns the same symbol for the same text.
    EXPECT_EQ(kind, gensym("object"));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(dictionary_getentrycount(meta), 0);
    // The filter hands its metadata dictionary to the caller, even an empty one.
    object_free(meta);

    dictionary *result = dictionary_new();
    dictionary_appendsym(result, gensym("filename"), gensym("a<b"));
    const char *text = nullptr;
    // Starts as 1, so the 0 below must have been written by the method; the text stays with the
    // owner and is not freed here.
    char mustfree = 1;
    reinterpret_cast<details_fn>(object_getmethod(dsp, gensym("makedetails")))(dsp, result, &text, &mustfree);
    EXPECT_EQ(mustfree, 0);
    EXPECT_EQ(std::string(text).rfind("<b>a", 0), 0u);
    EXPECT_EQ(std::string(text).find("a<b"), std::string::npos) << "the name is escaped: " << text;
    // Ten characters are four for the closing bold tag and six for the line break.
    EXPECT_EQ(std::string(text).substr(std::string(text).size() - 10), "</b><br />");
    object_free(result);
}

// In the other language's name space, whose whole list no other test reads.
TEST_F(OperatorOwners, EveryFinalizeReadsTheNameSpaceAgain) {
    // An empty dictionary is enough to search all operators; with none bound every search would
    // come back empty and prove nothing.
    bind("wug.yez", reinterpret_cast<object *>(operator_dictionary({})));
    register_in("wug.yez", {"newobj", "blur"});
    object_method(wug, gensym("finalize"));
    EXPECT_EQ(find(wug, "late"), std::vector<std::string>{});
    register_in("wug.yez", {"latecomer"});
    EXPECT_EQ(find(wug, "late"), std::vector<std::string>{}) << "until the next finalize";
    object_method(wug, gensym("finalize"));
    // The list is compared whole, so a class registered in "wug.yez" by another test would break
    // this one. "newobj" is left out here too.
    EXPECT_EQ(find(wug, ""), (std::vector<std::string>{"blur", "latecomer"}));
}

TEST_F(OperatorOwners, MoreCategoriesThanTabsKeepTheFirstAndLogTheRestOnce) {
    dictionary *d = dictionary_new();
    // The names count down from cat200 to cat81, so sorted tabs could not pass for tabs in the
    // dictionary's order.
    for (int i = 0; i < 120; i++)
        dictionary_appenddictionary(d, gensym(("cat" + std::to_string(200 - i)).c_str()),
                                    reinterpret_cast<object *>(dictionary_new()));
    bind("wug.yez", reinterpret_cast<object *>(d));
    PostCapture posts;
    std::vector<std::string> tabs = labels(wug);
    ASSERT_EQ(tabs.size(), 100u);
    EXPECT_EQ(tabs[1], "cat200") << "in the dictionary's order";
    // "All" takes one of the 100 tabs and leaves 99 for categories. Tab 99 is the entry with i =
    // 98, and 200 - 98 = 102; the other 120 - 99 = 21 are the ones logged.
    EXPECT_EQ(tabs[99], "cat102");
    EXPECT_EQ(category_of(wug, 99), "cat102");
    EXPECT_EQ(category_of(wug, 100), "<none>");
    // The list is built a second time within the same capture, and the count must still be 1.
    labels(wug);
    EXPECT_EQ(posts.count("21 categories beyond the first 99", PostCapture::kSystemLog), 1u);
}

} // namespace
} // namespace qor::test::owners
