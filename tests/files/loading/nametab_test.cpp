// The object-name table: "objectfile" lines and the lookups built on them,
// suffix stripping, completion matches, help categories, and the aliases
// a class gets from its file's other names when it is installed.
#include "core/classes/class_record.h"
#include "files/loading/loading_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class NameTable : public qor::test::WithFormats {};

symbol *S(const std::string &s) { return gensym(s.c_str()); }

// Collects the matches as sorted strings, so a test can compare them without depending on the
// order in which the table yields them. The array is the caller's to free, the symbols are not.
std::vector<std::string> matches(const char *text, bool prefix) {
    qlong count = 0;
    // Starts as null because a search without matches may leave no array, which is why the free
    // below is guarded.
    symbol **names = nullptr;
    nametab_getmatches(text, &count, &names, prefix);
    std::vector<std::string> out;
    for (qlong i = 0; i < count; i++)
        out.emplace_back(names[i]->name);
    if (names)
        sysmem_freeptr(names);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(NameTable, LooksUpFileHelpNameAndTabOfAnObjectName) {
    // Empty symbols stand for a help name and a tab that were not given. The help name of nt_a
    // then falls back to its file name, nt_file.
    nametab_add(S("nt_a"), S("nt_file"), S(""), S(""));
    char text[PATH_FILENAME_MAX] = "unchanged";
    EXPECT_EQ(nametab_filename(text, S("nt_a")), 1);
    EXPECT_STREQ(text, "nt_file");
    EXPECT_EQ(nametab_helpname(text, S("nt_a")), 1);
    EXPECT_STREQ(text, "nt_file");
    // No help name was given: the help-name table learns nothing.
    EXPECT_EQ(nametab_filename_for_helpname(S("nt_file")), nullptr);

    // A second object of the same file, this time with a help name, makes the reverse lookup work:
    // nt_help now leads back to nt_file.
    nametab_add(S("nt_b"), S("nt_file"), S("nt_help"), S("basics"));
    EXPECT_EQ(nametab_filename_for_helpname(S("nt_help")), S("nt_file"));
    EXPECT_EQ(nametab_helptab(S("nt_b")), S("basics"));

    // Unknown names answer the name itself, or nothing.
    EXPECT_EQ(nametab_filename(text, S("nt_unknown")), 0);
    EXPECT_STREQ(text, "nt_unknown");
    // Unlike the file lookup, which copies the unknown name into the buffer, this one empties it.
    // The nt_unknown left by the call before must be gone.
    EXPECT_EQ(nametab_helpname(text, S("nt_unknown")), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(nametab_helptab(S("nt_unknown")), nullptr);
    EXPECT_EQ(nametab_filename(nullptr, S("nt_a")), 0);
    EXPECT_EQ(nametab_filename(text, nullptr), 0);
}

TEST_F(NameTable, TheLatestLineForANameWinsAndTheFileKeepsEveryEntry) {
    // Two tables are at work here. The object's own entry is replaced by the later line, while the
    // list kept for each file only grows, so nt_old does not forget nt_moved.
    nametab_add(S("nt_moved"), S("nt_old"), S(""), S(""));
    nametab_add(S("nt_moved"), S("nt_new"), S(""), S(""));
    char text[PATH_FILENAME_MAX];
    nametab_filename(text, S("nt_moved"));
    EXPECT_STREQ(text, "nt_new");
    // The expected counts are one above the number of lines naming the file: one line names
    // nt_old, which gives 2, and none names nt_nothing, which gives 1.
    EXPECT_EQ(nametab_objectcount("nt_old"), 2);
    EXPECT_EQ(nametab_objectcount("nt_nothing"), 1);
}

TEST_F(NameTable, FileListsKeepOrderAndStripOnlyClassFileSuffixes) {
    nametab_add(S("nt_first"), S("nt_multi"), S(""), S(""));
    nametab_add(S("nt_second"), S("nt_multi"), S(""), S(""));
    symbol *stripped = nullptr;
    // The list is looked up under the name without .wqo, and that shorter name is handed back as
    // well, so the caller can see what was searched for.
    linklist *list = nametab_oblist("nt_multi.wqo", &stripped);
    EXPECT_EQ(stripped, S("nt_multi"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 2);
    EXPECT_EQ(static_cast<nametab_entry *>(linklist_getindex(list, 0))->objname, S("nt_first"));
    EXPECT_EQ(static_cast<nametab_entry *>(linklist_getindex(list, 1))->objname, S("nt_second"));

    symbol *name = nullptr;
    // When several objects share a file, the first line added gives the name. This is the reverse
    // of the lookup from object to file, where the latest line wins.
    EXPECT_EQ(nametab_objectname("nt_multi.wqo", &name), 1);
    EXPECT_EQ(name, S("nt_first"));
    // A patcher's suffix belongs to no class-file type: it stays.
    nametab_add(S("nt_abs"), S("nt_abstraction"), S(""), S(""));
    // The suffix stays on, so the search is for nt_abstraction.qorpat and misses the entry for
    // nt_abstraction. The answer is then 0 and the name as it was given.
    EXPECT_EQ(nametab_objectname("nt_abstraction.qorpat", &name), 0);
    EXPECT_EQ(name, S("nt_abstraction.qorpat"));
}

TEST_F(NameTable, CompletionMatchesByPrefixOrAnywhere) {
    // The names differ in where the stem zqmatch stands and in the case of its first letter; no
    // other test in this file uses that stem.
    for (const char *n : {"zqmatch_one", "zqmatch_two", "xx_zqmatch", "Zqmatch_upper"})
        nametab_add(S(n), S("zq_file"), S(""), S(""));
    struct Case {
        const char *text;
        bool prefix;
        std::vector<std::string> want;
    };
    // Matching minds the case in both modes: zqmatch never finds Zqmatch_upper, and Zqm finds
    // nothing else. Without the prefix flag the stem may also stand in the middle, which adds
    // xx_zqmatch.
    const Case cases[] = {
        {"z", true, {}}, // under two characters: nothing
        {"zqmatch", true, {"zqmatch_one", "zqmatch_two"}},
        {"zqmatch", false, {"xx_zqmatch", "zqmatch_one", "zqmatch_two"}},
        {"Zqm", true, {"Zqmatch_upper"}},
        {"zqnothing", false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matches(c.text, c.prefix), c.want) << c.text << " prefix " << c.prefix;
}

TEST_F(NameTable, HelpCategoriesGiveFilesAndItemsInStep) {
    nametab_definehelpnameforcategory(S("ntcat"), S("file_a"), S("item_a"));
    nametab_definehelpnameforcategory(S("ntcat"), S("file_b"), S("item_b"));
    linklist *a = linklist_new(), *b = linklist_new();
    // The lists hold symbols, which are shared and not owned by a list. The flag marks the items
    // as plain data, so that freeing the lists below does not treat them as objects.
    linklist_flags(a, LINKLIST_DATA);
    linklist_flags(b, LINKLIST_DATA);
    nametab_entriesforcategory(S("ntcat"), a, b);
    // The entries are appended to the caller's lists, and a category without entries adds to
    // neither. Both sizes stay at two, and index i in one list belongs to index i in the other.
    nametab_entriesforcategory(S("ntcat_without_entries"), a, b);
    ASSERT_EQ(linklist_getsize(a), 2);
    ASSERT_EQ(linklist_getsize(b), 2);
    EXPECT_EQ(linklist_getindex(a, 1), S("file_b"));
    EXPECT_EQ(linklist_getindex(b, 0), S("item_a"));
    object_free(a);
    object_free(b);
}

TEST_F(NameTable, AppendingMakesTheKeysArrayAndGrowsItInOrder) {
    hashtab *t = hashtab_new(0);
    nametab_appendsym(t, S("k"), S("one"));
    nametab_appendsym(t, S("k"), S("two"));
    // A null value, key or table is passed over without effect. The array of k therefore stays at
    // two symbols and the table at one key.
    nametab_appendsym(t, S("k"), nullptr);
    nametab_appendsym(t, nullptr, S("three"));
    nametab_appendsym(nullptr, S("k"), S("four"));
    void *found = nullptr;
    ASSERT_EQ(hashtab_lookup(t, S("k"), &found), QERR_NONE);
    qlong n = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(atomarray_getatoms(static_cast<atomarray *>(found), &n, &atoms), QERR_NONE);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(atoms), S("one"));
    EXPECT_EQ(atom_getsym(atoms + 1), S("two"));
    EXPECT_EQ(hashtab_getsize(t), 1);
    object_free(t);
}

struct Plain {
    object ob;
};
qorclass *g_installed = nullptr;
void *plain_new() { return object_alloc(g_installed); }

TEST_F(NameTable, InstallingAClassAliasesTheOtherNamesOfItsFileUnlessLoaded) {
    using qor::test::M;
    // Registered classes stay findable by name, so the test takes names of its own that cannot
    // meet a class from elsewhere.
    const std::string file = qor::test::unique_name("nt", "alfile");
    const std::string two = file + "_two", three = file + "_three";
    // A class of the third name is loaded already: it keeps its own class.
    qorclass *other = class_new(three.c_str(), M(plain_new), nullptr, sizeof(Plain), nullptr, 0);
    ASSERT_EQ(class_register(S("box"), other), QERR_NONE);
    // Three object names lead to one file: the file's own name, one that is free, and one already
    // taken by the class registered above.
    for (const std::string &n : {file, two, three})
        nametab_add(S(n), S(file), S(""), S(""));

    messlist record{};
    // The order matters from here on: c_setup ties the record to the file, the class is then made
    // and registered, and c_install comes last and adds the aliases. The record lives on the stack
    // and has to last until then.
    c_setup(&record, S(file), -1, S(file + ".wqo"));
    g_installed = class_new(file.c_str(), M(plain_new), nullptr, sizeof(Plain), nullptr, 0);
    class_register(S("box"), g_installed);
    c_install(nullptr);

    qorclass *aliased = class_getifloaded(S("box"), S(two));
    ASSERT_NE(aliased, nullptr);
    // The alias is compared by its constructor and not by its address, so it may be a class record
    // of its own as long as it makes the same objects.
    EXPECT_EQ(aliased->c_newmess, g_installed->c_newmess);
    EXPECT_EQ(class_getifloaded(S("box"), S(three)), other);
}

} // namespace
