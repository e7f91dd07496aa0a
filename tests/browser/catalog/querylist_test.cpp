/*
** tests/browser/catalog/querylist_test.cpp
** The query list: its thirteen categories filled once from a query kind
** (the abstraction kinds kept as their own), contains and starts-with
** marks, a filter text cut to 63 bytes at a character, two lists sharing
** one set of marks, and the rows and headers its model answers.
*/
#include "browser/catalog/query_list.h"
#include "browser/catalog/querylist.h"

#include "core/classes/class_record.h"
#include "support/boot.h"
#include "support/nobox_patcher.h"
#include "support/object_box.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" void jpatcher_api_init(void);

namespace {

symbol *sym(const char *text) { return gensym(text); }

// A query kind as the content index answers "get": names and kinds by
// category name.
struct StandInKind {
    object ob;
    symbol *category;
};

void *kind_new(symbol *category) {
    static qorclass *c = class_findbyname(sym("nobox"), sym("querylist_test_kind"));
    auto *x = static_cast<StandInKind *>(object_alloc(c));
    x->category = category;
    return x;
}

void kind_get(StandInKind *x, qlong *count, symbol ***names, symbol ***kinds) {
    std::vector<const char *> rows;
    if (x->category == sym("objects"))
        rows = {"metro", "cycle~", "trigger"};
    else if (x->category == sym("pfft abstractions"))
        rows = {"spectral.metro"};
    else if (x->category == sym("patchers"))
        rows = {"a.qorpat"};
    *count = qlong(rows.size());
    *names = *count ? static_cast<symbol **>(sysmem_newptr(*count * qlong(sizeof(symbol *)))) : nullptr;
    *kinds = *count ? static_cast<symbol **>(sysmem_newptr(*count * qlong(sizeof(symbol *)))) : nullptr;
    for (qlong i = 0; i < *count; i++) {
        (*names)[i] = sym(rows[size_t(i)]);
        (*kinds)[i] = sym(x->category == sym("objects") ? "object" : "patcher");
    }
}

class QueryListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qor::test::boot();
        jpatcher_api_init();
        qorclass *c = class_new("querylist_test_kind", qor::as_method(kind_new), nullptr, sizeof(StandInKind),
                                nullptr, ATOM_SYM, 0);
        class_addmethod(c, qor::as_method(kind_get), "get", ATOM_CANT, 0);
        class_register(sym("nobox"), c);
        querylist_initclass();
        querylist_init(sym("querylist_test_kind"));
    }
    static querylist_category &named(const char *name) {
        for (auto &c : querylist_categories())
            if (c.name == sym(name))
                return c;
        static querylist_category none;
        return none;
    }
    static std::vector<std::string> marked(const char *category) {
        std::vector<std::string> out;
        querylist_category &c = named(category);
        for (int i = 0; i < c.passed; i++)
            out.push_back(qor::catalog::QueryList::marked(&c, i)->name->name);
        return out;
    }
    // A list box in a patcher of its own, as a document holds it.
    object *box() {
        object *p = qor::test::nobox_patcher(0, 0, 400, 400);
        if (!p)
            return nullptr;
        patchers.push_back(p);
        object *b = qor::test::make_class_box(p, "querylist");
        return b ? jbox_get_object(b) : nullptr;
    }
    void TearDown() override {
        for (object *p : patchers)
            object_free(p);
    }
    std::vector<object *> patchers;
};

TEST_F(QueryListTest, ThirteenCategoriesFilledOnceWithTheAbstractionKindsTheirOwn) {
    ASSERT_EQ(querylist_categories().size(), 13u);
    EXPECT_EQ(querylist_categories().front().name, sym("objects"));
    EXPECT_EQ(querylist_categories().back().name, sym("audio"));
    EXPECT_EQ(named("objects").entries.size(), 3u);
    EXPECT_EQ(named("pfft abstractions").entries[0]->kind, sym("pfft_patcher"));
    EXPECT_EQ(named("patchers").entries[0]->kind, sym("patcher"));
    EXPECT_TRUE(named("midi").entries.empty());
    querylist_init(sym("querylist_test_kind")); // once a run
    EXPECT_EQ(named("objects").entries.size(), 3u);
    // Open and shows-all start off; setting them tells nobody.
    EXPECT_FALSE(named("objects").open);
}

TEST_F(QueryListTest, ContainsAndStartsWithMarksSharedByEveryList) {
    object *first = box(), *second = box();
    ASSERT_TRUE(first && second);
    const struct {
        const char *message, *text;
        std::vector<std::string> objects, pfft;
    } cases[] = {
        {"perform_filter_contains", "tro", {"metro"}, {"spectral.metro"}},
        {"perform_filter_startswith", "tro", {}, {}},
        {"perform_filter_startswith", "me", {"metro"}, {}},
        {"perform_filter_contains", "", {"metro", "cycle~", "trigger"}, {"spectral.metro"}},
        {"perform_filter_startswith", "t", {"trigger"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.text);
        atom a;
        atom_setsym(&a, sym(c.text));
        typedmess(first, sym(c.message), 1, &a);
        EXPECT_EQ(marked("objects"), c.objects);
        EXPECT_EQ(marked("pfft abstractions"), c.pfft);
    }
    // The second list shows the marks the first one's filter made, and an
    // omitted text marks everything.
    qor::catalog::QueryList model(second);
    EXPECT_EQ(model.getNumRowsForSection(&named("objects")), 1);
    EXPECT_FALSE(model.isSectionHeaderVisible(&named("pfft abstractions")));
    typedmess(second, sym("perform_filter_startswith"), 0, nullptr);
    EXPECT_EQ(model.getNumRowsForSection(&named("objects")), 3);
    EXPECT_TRUE(model.isSectionHeaderVisible(&named("pfft abstractions")));
    EXPECT_FALSE(model.isSectionHeaderVisible(&named("midi")));
    symbol **names = nullptr;
    qlong count = 0;
    object_method(first, sym("getcategories"), &count, &names);
    EXPECT_EQ(count, 13);
    sysmem_freeptr(names);
}

TEST_F(QueryListTest, AFilterTextIsCutTo63BytesAtACharacter) {
    const std::string eighty(80, 'a');
    EXPECT_EQ(querylist_filtertext(eighty.c_str()), std::string(63, 'a'));
    // 62 plain bytes and a two-byte character across the cut: it goes whole.
    const std::string split = std::string(62, 'a') + "\xC3\xA9" + "bbb";
    EXPECT_EQ(querylist_filtertext(split.c_str()), std::string(62, 'a'));
    EXPECT_EQ(querylist_filtertext("metro"), "metro");
    EXPECT_EQ(querylist_filtertext(nullptr), "");
}

} // namespace
