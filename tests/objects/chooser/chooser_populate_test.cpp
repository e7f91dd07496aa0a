/*
** tests/objects/chooser/chooser_populate_test.cpp
** The chooser filling itself: a fixture tree in a temporary folder (a
** type of the test's own, dot files, subfolders and a link back to the
** top) walked with types, filters and depths; a folder gone; and the
** content index through the hook: the query text and the rows a result
** dictionary the test builds lets through.
*/
#include "tests/objects/chooser/chooser_fixture.h"

#include "objects/objects_hooks.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atomarray.h"
#include "qor/fileformat.h"
#include "qor/message.h"

#include <filesystem>

namespace {

using namespace qor::test::chooser;
using Items = std::vector<std::string>;

// Builds a new tree for each test: three plain files and a dot file at the top, one file in each
// of two nested folders, and a link in "sub" that leads back to the top.
class ChooserPopulate : public ChooserFixture {
protected:
    void SetUp() override {
        ChooserFixture::SetUp();
        // The suffix is added just once, because the format table outlives a single test while
        // this runs before each one.
        if (!fileformat_suffixtotype(gensym(".qcx")))
            fileformat_add(gensym(".qcx"), gensym("QCXf"), 0, gensym("Chooser Test"), gensym(""));
        tree.put("kick.qcx", "x");
        tree.put("snare.qcx", "x");
        tree.put("k.txt", "x");
        tree.put(".hidden.qcx", "x");
        std::filesystem::create_directories(tree.full("sub/deeper"));
        tree.put("sub/kick2.qcx", "x");
        tree.put("sub/deeper/kick3.qcx", "x");
        std::filesystem::create_directory_symlink(tree.dir, tree.full("sub/back"));
    }
    // The prefix is set after the box is made. Unless the attributes turn on autopopulate the list
    // stays empty, so a test chooses when the walk happens.
    Chooser *walker(const std::string &attributes) {
        Chooser *x = chooser(attributes);
        if (x)
            object_attr_setsym(x, gensym("prefix"), gensym(tree.dir.c_str()));
        return x;
    }
    qor::test::TempFolder tree{"qor_chooser_tree"};
};

TEST_F(ChooserPopulate, FolderWalks) {
    // Depth 0 lists the top folder alone, with "sub" as an entry. Depth 1 adds what lies in "sub",
    // including the entry "sub/deeper" but not its contents. The filter is applied to entries and
    // does not stop the walk: "ee" finds "sub/deeper" although "sub" does not match. A type list
    // leaves folders out.
    struct Case {
        const char *attributes;
        Items items;
    } cases[] = {
        {"", {"k.txt", "kick.qcx", "snare.qcx", "sub"}},
        {"@showdotfiles 1", {".hidden.qcx", "k.txt", "kick.qcx", "snare.qcx", "sub"}},
        {"@filtertext k", {"k.txt", "kick.qcx"}},
        {"@filtertext kick", {"kick.qcx"}},
        {"@filtertext kick @depth 1", {"kick.qcx", "sub/kick2.qcx"}},
        {"@filtertext kick @depth 2", {"kick.qcx", "sub/deeper/kick3.qcx", "sub/kick2.qcx"}},
        {"@types QCXf", {"kick.qcx", "snare.qcx"}},
        {"@types QCXf @filtertext s", {"snare.qcx"}},
        {"@types TEXT @filtertext zzz", {}},
        {"@depth 1 @filtertext ee", {"sub/deeper"}},
    };
    for (const Case &c : cases) {
        Chooser *x = walker(c.attributes);
        ASSERT_NE(x, nullptr);
        take();
        object_attr_setlong(x, gensym("autopopulate"), 1);
        Items got = items(x);
        // Sorted so that the test does not depend on the order in which the walk meets the
        // entries.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.items) << c.attributes;
        // A fill reports once, from outlet 6, with the number of items, and does so even when that
        // number is 0.
        EXPECT_EQ(take(), Log{"6: populate " + std::to_string(c.items.size())}) << c.attributes;
    }
}

// The link back to the top is listed as an entry but not walked into.
TEST_F(ChooserPopulate, ALinkBackToAnAncestorIsNotWalkedAgain) {
    // Depth 6 goes well beyond the two levels of real folders. Were the link followed, "kick.qcx"
    // would turn up again below "sub/back".
    Chooser *x = walker("@depth 6 @filtertext kick");
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, gensym("autopopulate"), 1);
    Items got = items(x);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Items{"kick.qcx", "sub/deeper/kick3.qcx", "sub/kick2.qcx"}));
    object_attr_setsym(x, gensym("filtertext"), gensym("back"));
    EXPECT_EQ(items(x), Items{"sub/back"}) << "the link is a folder entry of the walk";
}

// With autopopulate on, a setter fills the list again only if its value changes.
TEST_F(ChooserPopulate, SettersRepopulateOnlyWhenAsked) {
    Chooser *x = walker("@filtertext kick");
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(items(x).empty()) << "autopopulate is off";
    object_attr_setlong(x, gensym("autopopulate"), 1);
    take();
    object_attr_setsym(x, gensym("filtertext"), gensym("kick"));
    EXPECT_TRUE(take().empty()) << "the same value fills nothing again";
    object_attr_setsym(x, gensym("filtertext"), gensym("snare"));
    EXPECT_EQ(take(), Log{"6: populate 1"});
    // Two identical settings give one report: the first changes the depth from 0 to 1, the second
    // changes nothing. The count stays 1, because "sub" holds no entry that matches "snare".
    object_attr_setlong(x, gensym("depth"), 1);
    object_attr_setlong(x, gensym("depth"), 1);
    EXPECT_EQ(take(), Log{"6: populate 1"});
}

TEST_F(ChooserPopulate, AFolderGonePostsNoFolderAndLeavesTheListEmpty) {
    qor::test::TempFolder gone("qor_chooser_gone");
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    object_attr_setsym(x, gensym("prefix"), gensym(gone.dir.c_str()));
    // The folder has to exist up to this point so that the box gets a path id. It is removed
    // afterwards, which leaves the fill itself to find it missing.
    ASSERT_NE(x->prefixpath, 0);
    // An old item shows that a failed walk still empties the list and does not leave the former
    // contents standing.
    set_items(x, "stale");
    std::filesystem::remove_all(gone.dir);
    qor::test::PostCapture posts;
    take();
    object_attr_setlong(x, gensym("autopopulate"), 1);
    EXPECT_TRUE(posts.contains("no folder"));
    EXPECT_TRUE(items(x).empty());
    EXPECT_EQ(take(), Log{"6: populate 0"});
}

TEST_F(ChooserPopulate, IndexQueryTexts) {
    using qor::chooser::index_query;
    // A value with a space is put in quotes, a plain word is not. A value that holds a quote
    // itself gives an empty query: placed inside quotes, the one in the fifth case would end the
    // value early and add a condition of its own. An empty value gives no query either.
    struct Case {
        const char *key, *value;
        bool factory;
        std::string query;
    } cases[] = {
        {"collection", "drums", false, "collection:drums"},
        {"kind", "audio file", false, "kind:\"audio file\""},
        {"kind", "patcher", true, "kind:patcher factory:true"},
        {"collection", "my \"best\" loops", false, ""},
        {"collection", "x\" OR kind:patcher", false, ""},
        {"kind", "", false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(index_query(gensym(c.key), gensym(c.value), c.factory), c.query) << c.value;
    // An overlong value is cut, not refused: the whole query, "kind:" included, comes to 2047
    // characters.
    const std::string longest(3000, 'a');
    EXPECT_EQ(index_query(gensym("kind"), gensym(longest.c_str()), false).size(), 2047u);
}

// The rows the test's own index answers, and what it was asked.
std::vector<std::string> &asked() {
    static std::vector<std::string> queries;
    return queries;
}

// A null type or a false withpath leaves the key out altogether, which makes the incomplete rows
// that the box has to pass over.
dictionary *row(const char *file, const char *type, bool withpath = true) {
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("_filename"), file);
    if (withpath)
        dictionary_appendstring(d, gensym("_path"), "/somewhere");
    if (type)
        dictionary_appendstring(d, gensym("_type"), type);
    return d;
}

// Gives the same rows whatever the query, so the differences between cases come from the box's own
// filtering.
void answer(const char *query, dictionary *result) {
    asked().push_back(query);
    dictionary *rows[] = {row("kick.aif", "AIFF"), row(".dot.aif", "AIFF"), row("snare.wav", "WAVE"),
                          row("nopath.aif", "AIFF", false), row("notype.aif", nullptr),
                          row("k.txt", "TEXT")};
    std::vector<atom> atoms(std::size(rows));
    for (size_t i = 0; i < atoms.size(); ++i)
        atom_setobj(&atoms[i], rows[i]);
    atomarray *array = atomarray_new(qlong(atoms.size()), atoms.data());
    // The array owns the row dictionaries from here on, so they are released with it and nothing
    // here frees them.
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(result, gensym("sqlresult"), &array->a_ob);
}

TEST_F(ChooserPopulate, RowsOfTheContentIndex) {
    qor::test::HooksEmptied<qor::ObjectsHooks> scope(qor::objects_hooks());
    // This is the one hook the test fills in; the others stay empty.
    qor::objects_hooks().search_dosearch = answer;
    asked().clear();
    // Rows without a path or a type are dropped even when no filter is set. Items keep the order
    // of the answer, so nothing is sorted here. The last case keeps "k.txt" although the kind is
    // audiofile: the kind goes into the query and is not checked against the rows.
    struct Case {
        const char *attributes;
        Items items;
    } cases[] = {
        {"@collection drums", {"kick.aif", "snare.wav", "k.txt"}},
        {"@collection drums @showdotfiles 1", {"kick.aif", ".dot.aif", "snare.wav", "k.txt"}},
        {"@collection drums @types AIFF TEXT", {"kick.aif", "k.txt"}},
        {"@filekind audiofile @filtertext k", {"kick.aif", "k.txt"}},
    };
    for (const Case &c : cases) {
        Chooser *x = chooser(c.attributes);
        ASSERT_NE(x, nullptr);
        take();
        object_attr_setlong(x, gensym("autopopulate"), 1);
        EXPECT_EQ(items(x), c.items) << c.attributes;
        EXPECT_EQ(take(), Log{"6: populate " + std::to_string(c.items.size())});
    }
    EXPECT_EQ(asked().front(), "collection:drums");
    // The last case also had a filter text, yet the query names the kind alone; the filter is
    // applied to the rows afterwards.
    EXPECT_EQ(asked().back(), "kind:audiofile");
    asked().clear();
    Chooser *x = chooser("@autopopulate 1");
    ASSERT_NE(x, nullptr);
    take();
    // Autopopulate is already on, so setting the name starts a fill. The index is not asked, but
    // the fill still ends with an empty list and a count of 0.
    object_attr_setsym(x, gensym("collection"), gensym("my \"best\" loops"));
    EXPECT_TRUE(asked().empty()) << "a name holding a quote makes no query";
    EXPECT_TRUE(items(x).empty());
    EXPECT_EQ(take(), Log{"6: populate 0"});
}

// With the search hook empty, a fill by collection still runs to its end: the old item goes and a
// count of 0 is sent.
TEST_F(ChooserPopulate, WithoutAnIndexNothingIsFound) {
    qor::test::HooksEmptied<qor::ObjectsHooks> scope(qor::objects_hooks());
    Chooser *x = chooser("@collection drums");
    ASSERT_NE(x, nullptr);
    set_items(x, "old");
    take();
    object_attr_setlong(x, gensym("autopopulate"), 1);
    EXPECT_TRUE(items(x).empty());
    EXPECT_EQ(take(), Log{"6: populate 0"});
}

} // namespace
