// The shared ground of the category owners: the registry's owners by key
// and name space, the collection testers and their rebuild, the search
// conditions with their bound patterns run on a fixture index, the
// description markers and "querykind".
#include "tests/browser/owners/owners_fixture.h"

#include "browser/owners/category_registry.h"
#include "browser/owners/collection_testers.h"
#include "browser/owners/owner_conditions.h"
#include "browser/owners/querykind.h"

#include "support/post_capture.h"
#include "tests/browser/collections/collection_fixture.h"

#include "qor/db.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace qor::test::owners {
namespace {

// State through which the constructor below talks to its test: it counts its calls here, and the
// test switches refusal on and off. The members are static and outlive a test, so a test sets both
// before it relies on them.
struct Made {
    static inline int calls = 0;
    static inline bool refuse = false;
    static inline object *last = nullptr;
};

// Makes and registers the class on the first call and hands out the same pointer afterwards,
// because the initializer of a function-local static runs once. Both the counting constructor and
// the stranger in the notice test allocate from it, so registration must not happen again on a
// second call.
qorclass *plain_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("owners_test_plain", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The count goes up before the refusal is looked at, so a refused call counts too. That lets the
// test tell "asked and refused" from "not asked at all".
object *counting_constructor(symbol *, symbol *) {
    ++Made::calls;
    Made::last = Made::refuse ? nullptr : static_cast<object *>(object_alloc(plain_class()));
    return Made::last;
}

// The call count is traced through the whole test: 1 after the refusal, 2 once "box" has its
// owner, 3 once "dsp.yez" has one. The repeated lookups between these must leave it alone, which
// shows that the stored owner is returned and no twin is built.
TEST(CategoryRegistry, OneOwnerForEachKeyAndNameSpace) {
    boot();
    symbol *key = gensym("owners_test_key");
    categoryowner_register(key, counting_constructor);
    // Set to zero after registering, so that the numbers below measure lookups alone.
    Made::calls = 0;
    Made::refuse = true;
    EXPECT_EQ(categoryowner_lookup(key, gensym("box")), nullptr);
    EXPECT_EQ(Made::calls, 1);
    Made::refuse = false;
    object *box = categoryowner_lookup(key, gensym("box"));
    EXPECT_EQ(Made::calls, 2) << "a constructor that answered null is asked again";
    ASSERT_NE(box, nullptr);
    // The pointer is compared, not just checked for null: an equal but newly built owner would
    // lose whatever state the first one had gathered.
    EXPECT_EQ(categoryowner_lookup(key, gensym("box")), box);
    object *other = categoryowner_lookup(key, gensym("dsp.yez"));
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, box);
    EXPECT_EQ(categoryowner_lookup(key, gensym("dsp.yez")), other);
    EXPECT_EQ(Made::calls, 3);
    // A key that nobody registered has no constructor to ask, so the lookup answers null and the
    // count of 3 above stays the whole story.
    EXPECT_EQ(categoryowner_lookup(gensym("owners_test_unknown"), gensym("box")), nullptr);
    // The key has 15 characters and the name space 250, together 265, so the pair is over the
    // limit whatever stands between the two parts. A shortened name could make two pairs share one
    // owner; null is expected instead.
    EXPECT_EQ(categoryowner_lookup(key, gensym(std::string(250, 'n').c_str())), nullptr)
        << "a pair's name longer than 255 characters";
}

class CollectionTesters : public IndexFixture {
protected:
    // The fake collections must be in place before the rebuild, since the testers are made from
    // what the collection functions report at that moment. The tests change the map afterwards and
    // expect a later rebuild to see it, so the fake has to read this very map and not a copy.
    void SetUp() override {
        IndexFixture::SetUp();
        // "kick.wav" lies in two collections to show that one file can have several holders, and
        // "Empty" has no members to show that such a collection still gets a tester.
        collections = {{"Drums", {"kick.wav", "snare.wav"}},
                       {"Pictures", {"sky.png", "kick.wav"}},
                       {"Empty", {}}};
        FakeCollections::install(collections);
        categoryowner_reinitializecollections();
    }
    // Asks twice into the same list, so a tester that adds a name already present would show up as
    // a repeated entry. The list is sorted before the names are taken, which keeps the
    // expectations independent of the order in which testers are asked.
    std::vector<std::string> holding(const char *file) {
        std::vector<symbol *> list;
        categoryowner_testcollectionmembership(nullptr, gensym(file), list);
        categoryowner_testcollectionmembership(nullptr, gensym(file), list); // once each
        categoryowner_sortcollectionlist(list);
        std::vector<std::string> names;
        for (symbol *s : list)
            names.emplace_back(s->name);
        return names;
    }
    std::map<std::string, std::vector<std::string>> collections;
};

TEST_F(CollectionTesters, MembershipInByteOrderAndByName) {
    // Three, with "Empty" counted: a tester stands for a collection, not for its members.
    EXPECT_EQ(qor::owners::tester_count(), 3u);
    EXPECT_EQ(holding("kick.wav"), (std::vector<std::string>{"Drums", "Pictures"}));
    EXPECT_EQ(holding("snare.wav"), std::vector<std::string>{"Drums"});
    EXPECT_TRUE(holding("none.wav").empty());
    EXPECT_EQ(categoryowner_isfileincollection(gensym("sky.png"), gensym("Pictures")), 1);
    EXPECT_EQ(categoryowner_isfileincollection(gensym("sky.png"), gensym("Drums")), 0);
    // A collection name without a tester answers 0, the same as a known collection that lacks the
    // file, so callers cannot tell the two apart by this result.
    EXPECT_EQ(categoryowner_isfileincollection(gensym("sky.png"), gensym("Nowhere")), 0);
    // Bytes decide the order: A is 0x41, B 0x42, a 0x61, b 0x62, and the accented letter starts
    // with 0xC3 in UTF-8. It comes last only if bytes compare as unsigned; as signed chars 0xC3
    // would be negative and sort first.
    std::vector<symbol *> list{gensym("b"), gensym("B"), gensym("a"), gensym("\xc3\xa9"), gensym("A")};
    categoryowner_sortcollectionlist(list);
    std::string order;
    for (symbol *s : list)
        order += std::string(s->name) + " ";
    EXPECT_EQ(order, "A B a b \xc3\xa9 ");
}

// The testers are a snapshot. The map is changed first, then notices that must be ignored are
// sent, and only then the one that counts; the membership is asked after each stage to show when
// the snapshot is replaced.
TEST_F(CollectionTesters, TheManagersNoticeRebuildsThemAndAnythingElseDoesNot) {
    collections["Drums"].push_back("tom.wav");
    EXPECT_TRUE(holding("tom.wav").empty()) << "not rebuilt without a notice";
    object *stranger = static_cast<object *>(object_alloc(plain_class()));
    // The right message and collection name from the wrong sender. The result 0 means the notice
    // was not taken up, 1 further down means it was.
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, stranger, gensym("modified"), gensym("Drums")), 0);
    // The right sender, but no collection is named, which also counts as no change.
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, collection_manager(), gensym("modified"), nullptr), 0);
    EXPECT_TRUE(holding("tom.wav").empty());
    // The capture has to exist before the notice is sent, or the log line would be gone by the
    // time it is looked for.
    PostCapture posts;
    EXPECT_EQ(categoryowner_handlecollectionnotify(nullptr, collection_manager(), gensym("modified"),
                                                   gensym("Drums")),
              1);
    EXPECT_EQ(holding("tom.wav"), std::vector<std::string>{"Drums"});
    EXPECT_TRUE(posts.contains("collections_categoryowner_notify: collection Drums: modified",
                               PostCapture::kSystemLog));
    // The entry leaves the map before the notice, because the rebuild inside the call reads the
    // map. "sky.png" was held by "Pictures" alone, so it ends with no holder.
    collections.erase("Pictures");
    categoryowner_handlecollectionnotify(nullptr, collection_manager(), gensym("delete"), gensym("Pictures"));
    EXPECT_EQ(holding("sky.png"), std::vector<std::string>{});
    object_free(stranger);
}

// Search conditions: the text written, the values bound, and what they
// find on rows whose names hold the wildcards themselves.
class FilterConditions : public IndexFixture {
protected:
    // The wildcard names have near misses beside them: an unescaped "_" in "e_c" would also find
    // "snakeXcase.txt", and an unescaped "%" in "0%" would also find "1000.txt". The rows share
    // the folder "/u", to which the query below is tied.
    void SetUp() override {
        IndexFixture::SetUp();
        add({{"snake_case.txt", "/u", "textfile"},
             {"snakeXcase.txt", "/u", "textfile"},
             {"100%.txt", "/u", "textfile"},
             {"1000.txt", "/u", "textfile"},
             {"back\\slash.txt", "/u", "textfile"},
             {"ab.txt", "/u", "textfile"},
             {"x.ab.txt", "/u", "textfile"},
             {"xab.txt", "/u", "textfile"},
             {"it's.txt", "/u", "textfile"}});
    }
    // Runs a condition inside a complete query. The fixed folder test is needed because a
    // condition begins with "AND" and must follow something. Appending a statement carries its
    // values along with its text, so the placeholders and the values stay in step. A query that
    // fails gives a text no case expects, and a space follows each name, hence the trailing space
    // in the expected lists.
    std::string found(const categoryowner_statement &c) {
        categoryowner_statement sql;
        sql += "SELECT _filename FROM _things WHERE _path = '/u' ";
        sql += c;
        sql += " ORDER BY _filename";
        object *result = nullptr;
        if (qor::index::query_bound(&result, sql.text.c_str(), sql.values) != 0)
            return "<failed>";
        std::string names;
        while (char **r = db_result_nextrecord(result))
            names += std::string(r[0]) + " ";
        object_free(result);
        return names;
    }
};

// A case is checked three ways: the text written, the values bound, and the rows found. The first
// two could match their expectations and still search wrongly; the last shows that the escape
// character named in the text is the one used in the values.
TEST_F(FilterConditions, TextValuesAndWhatTheyFind) {
    struct Case {
        const char *search;
        qlong flags;
        const char *text, *values, *finds;
    };
    // Two placeholders, so two patterns are bound, in this order: the name starts with the text,
    // or the text stands further inside it.
    const char *both = "AND ( _filename LIKE ? ESCAPE '\\' OR _filename LIKE ? ESCAPE '\\' )";
    const char *prefix = "AND _filename LIKE ? ESCAPE '\\'";
    // One or two plain letters match the start of a name; longer texts, and those with a wildcard,
    // match anywhere. So "ab" finds "ab.txt", while "ab." also finds "x.ab.txt" and "xab.txt".
    // With flag 1, "ab" gets the second pattern "%.ab%", which adds "x.ab.txt" but not "xab.txt".
    // The expected order goes by bytes: "%" (0x25) before "0" (0x30), "X" (0x58) before "_"
    // (0x5F).
    const Case cases[] = {
        {"", 0, "", "", "100%.txt 1000.txt ab.txt back\\slash.txt it's.txt snakeXcase.txt snake_case.txt x.ab.txt xab.txt "},
        {"a", 0, prefix, "a%", "ab.txt "},
        {"ab", 0, prefix, "ab%", "ab.txt "},
        {"ab", 1, both, "ab% %.ab%", "ab.txt x.ab.txt "},
        {"ab.", 0, both, "ab.% %ab.%", "ab.txt x.ab.txt xab.txt "},
        {"_", 0, both, "\\_% %\\_%", "snake_case.txt "},
        {"e_c", 0, both, "e\\_c% %e\\_c%", "snake_case.txt "},
        {"%", 0, both, "\\%% %\\%%", "100%.txt "},
        {"0%", 0, both, "0\\%% %0\\%%", "100%.txt "},
        {"k\\s", 0, both, "k\\\\s% %k\\\\s%", "back\\slash.txt "},
        {"it'", 0, both, "it'% %it'%", "it's.txt "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        categoryowner_statement condition;
        // Old text in the statement shows that the function replaces what it finds. The empty
        // search depends on it: it must leave an empty condition, not the old one.
        condition.text = "left over";
        categoryowner_setfiltercondition(condition, "_filename", gensym(c.search), c.flags);
        EXPECT_EQ(condition.text, c.text);
        std::string values;
        for (const auto &v : condition.values)
            values += (values.empty() ? "" : " ") + v.text;
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(found(condition), c.finds);
    }
}

TEST(OwnerConditions, BuiltInContentAndDescriptionMarkers) {
    boot();
    std::string condition = "left over";
    // With 1 built-in content is let in, so there is nothing to restrict, and the old text must
    // still be cleared. With 0 three path patterns are shut out; in LIKE a doubled percent sign
    // matches the same as a single one.
    categoryowner_setfactorycontentcondition(condition, 1);
    EXPECT_EQ(condition, "");
    categoryowner_setfactorycontentcondition(condition, 0);
    EXPECT_EQ(condition, "AND (_path NOT LIKE 'Q52:/%%' AND _path NOT LIKE './%%' AND _path NOT "
                         "LIKE '%%examples%%')");
    // Null and the empty string differ here: null expects no "description" entry at all, the empty
    // string expects an entry without text.
    struct Case {
        const char *text, *description; // null: none appended
    };
    const std::string longest(600, 'w');
    // Must outlive the table below, which keeps a bare pointer into this string.
    const std::string marked = "## " + longest + " ##";
    // The text between the first two markers counts, less one space at either end: two leading
    // spaces leave one, and a third marker is ignored. A single marker opens nothing, while "####"
    // is a complete pair around nothing.
    const Case cases[] = {
        {"before ## some words ## after", "some words"},
        {"##some words##", "some words"},
        {"## one ## two ##", "one"},
        {"##  two spaces##", " two spaces"},
        {"only ## one marker", nullptr},
        {"no marker", nullptr},
        {"####", ""},
        {marked.c_str(), nullptr}, // checked below: cut at 510
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        dictionary *d = dictionary_new();
        categoryowner_append_description(c.text, d);
        const char *got = nullptr;
        const bool has = dictionary_getstring(d, gensym("description"), &got) == QERR_NONE;
        // Compares addresses, not characters: this is the one case whose text is that string's own
        // buffer. Its 600 letters are expected cut to the first 510, with the space after the
        // marker not counted among them.
        if (c.text == marked.c_str()) {
            ASSERT_TRUE(has);
            EXPECT_EQ(std::string(got), longest.substr(0, 510));
        } else if (c.description) {
            ASSERT_TRUE(has);
            EXPECT_STREQ(got, c.description);
        } else {
            EXPECT_FALSE(has);
        }
        object_free(d);
    }
}

class QueryKinds : public IndexFixture {};

// The two columns come back from the kind as name and label, in that order. Failure is reported as
// a nonzero return, so the database's own error code is reduced to 1. The two array arguments stay
// unused, as this callback answers through a result.
qlong rows_of_index(querykind *, object **result, symbol ***, symbol ***) {
    return qordb_query_direct(result, "SELECT _filename, _kind FROM _things WHERE _path = '/u' ORDER BY _filename") ? 1 : 0;
}
qlong failing(querykind *, object **result, symbol ***, symbol ***) {
    // A failure after a result was made: the result is freed all the same.
    qordb_query_direct(result, "SELECT _filename FROM _things");
    return 1;
}

TEST_F(QueryKinds, ExecuteGivesNamesAndLabelsOrNothing) {
    // Added in reverse order, so that "a.wav" coming first below is owed to the query's ORDER BY.
    add({{"b.png", "/u", "imagefile"}, {"a.wav", "/u", "audiofile"}});
    querykind *kind = querykind_new(gensym("k"), gensym("Kinds"), rows_of_index, nullptr);
    ASSERT_NE(kind, nullptr);
    symbol *label = nullptr;
    object_method(kind, gensym("getlabel"), &label);
    EXPECT_EQ(label, gensym("Kinds"));
    // A count no run can give, so a call that forgets to set it cannot pass.
    qlong count = -1;
    symbol **names = nullptr, **labels = nullptr;
    // The two arrays are made by the call and belong to the caller, who frees each with
    // sysmem_freeptr. The symbols in them are not freed.
    object_method(kind, gensym("execute"), &count, &names, &labels);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0]->name, "a.wav");
    EXPECT_STREQ(labels[0]->name, "audiofile");
    EXPECT_STREQ(names[1]->name, "b.png");
    sysmem_freeptr(names);
    sysmem_freeptr(labels);
    // The labels are optional: a caller that passes null gets the names and the count just the
    // same.
    querykind_execute(kind, &count, &names, nullptr);
    EXPECT_EQ(count, 2);
    sysmem_freeptr(names);
    object_free(kind);

    querykind *broken = querykind_new(gensym("k"), gensym("Broken"), failing, nullptr);
    // Addresses that are not null but point at nothing usable, so the null checks below can pass
    // only if the failing run clears both outputs itself. They must not be read or freed.
    names = labels = reinterpret_cast<symbol **>(1);
    count = -1;
    querykind_execute(broken, &count, &names, &labels);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(labels, nullptr);
    object_free(broken);
}

} // namespace
} // namespace qor::test::owners

namespace qor::test::owners {
namespace {

// The testers over the collections on disk: user collection files read
// through the collection functions.
class DiskCollectionTesters : public qor::test::collections::CollectionPlaces {
protected:
    void SetUp() override {
        boot();
        CollectionPlaces::SetUp();
    }
    // The files' places go first. The rebuild reads whatever collections can still be found, so
    // running it before that would only make the same testers again.
    void TearDown() override {
        CollectionPlaces::TearDown();
        categoryowner_reinitializecollections(); // none of these for later tests
    }
};

// The same membership questions as with the fake, now answered from files. Both files must be
// written before the rebuild, which is the moment they are read. The name with an apostrophe
// checks that a quote in a member survives the way from JSON to the comparison.
TEST_F(DiskCollectionTesters, UserCollectionFilesBecomeTesters) {
    user_file("Drums.qorcoll", R"({"name": "Drums", "type": "filelist", "contents": ["kick.wav", "it's.wav"]})");
    user_file("Kit.qorcoll", R"({"name": "Kit", "type": "filelist", "contents": ["kick.wav"]})");
    categoryowner_reinitializecollections();
    std::vector<symbol *> list;
    categoryowner_testcollectionmembership(nullptr, gensym("kick.wav"), list);
    categoryowner_sortcollectionlist(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->name, "Drums");
    EXPECT_STREQ(list[1]->name, "Kit");
    EXPECT_EQ(categoryowner_isfileincollection(gensym("it's.wav"), gensym("Drums")), 1);
    EXPECT_EQ(categoryowner_isfileincollection(gensym("it's.wav"), gensym("Kit")), 0);
}

} // namespace
} // namespace qor::test::owners
