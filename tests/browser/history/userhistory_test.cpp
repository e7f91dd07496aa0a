/*
** tests/browser/history/userhistory_test.cpp
** The typing history: newest first with one entry per name and stamps
** that only grow, substring search, its file read back with restart
** dates and written in its key order, damaged files; and the object
** collections: "recent" bounded at 20 distinct texts, one save per burst
** of changes into the simple preferences, and their restore from there.
*/
#include "browser/history/objectcollection.h"
#include "browser/history/userhistory.h"

#include "files/files_entries.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Interns the text, so the symbols used in these tests can be compared by pointer.
symbol *s(const char *t) { return gensym(t); }

// Returns the names found, newest first, and adds their dates when asked to. A class that was
// never used leaves n at -1 and the pointer null; the loop then does not run and the result is
// empty.
std::vector<std::string> search(const char *cls, const char *text, std::vector<qlong> *dates) {
    qlong n = -1;
    historyentry *found = nullptr;
    userhistory_search(s(cls), text, &n, &found);
    std::vector<std::string> out;
    for (qlong i = 0; i < n; i++) {
        out.push_back(found[i].text->name);
        if (dates)
            dates->push_back(found[i].date);
    }
    // The array belongs to the caller, while the symbols in it live on their own. The names have
    // been copied by now in any case.
    sysmem_freeptr(found);
    return out;
}

TEST(UserHistory, MovesANameToTheFrontWithTheNextStampAndSearchesBySubstring) {
    userhistory_clear();
    userhistory_add(s("uh_newobj"), s("metro"), s("object"), nullptr);
    userhistory_add(s("uh_newobj"), s("cycle~"), s("object"), s(""));
    // The third add gets stamp 3 and replaces metro's first entry, which had stamp 1. Two entries
    // remain, with the stamps 3 and 2. A null other text and an empty one do not make separate
    // entries.
    userhistory_add(s("uh_newobj"), s("metro"), s("object"), s(""));
    std::vector<qlong> dates;
    EXPECT_EQ(search("uh_newobj", "", &dates), (std::vector<std::string>{"metro", "cycle~"}));
    EXPECT_EQ(dates, (std::vector<qlong>{3, 2}));
    // The text may match anywhere in a name, and upper and lower case count as different. The
    // empty text above matches every entry.
    EXPECT_EQ(search("uh_newobj", "tro", nullptr), std::vector<std::string>{"metro"});
    EXPECT_TRUE(search("uh_newobj", "TRO", nullptr).empty());

    // A class never used leaves the caller's outputs as they were.
    qlong n = 77;
    // An address that the search would never produce, used only as a mark. It is compared and must
    // not be read or freed.
    historyentry *untouched = reinterpret_cast<historyentry *>(&n);
    userhistory_search(s("uh_never_used"), "", &n, &untouched);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(untouched, reinterpret_cast<historyentry *>(&n));
}

// The history file in the test program's own preferences folder.
std::string history_file() {
    // Yields an empty string when the folder or the path cannot be had, which the fixture checks
    // before any test writes to it.
    int16_t folder = 0;
    char full[PATH_CHARS_MAX] = "";
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE ||
        path_toabsolutesystempath(folder, "userhistory.qorpref", full) != QERR_NONE)
        return {};
    return full;
}

// Reads in binary, so the bytes compare exactly with what was written. A missing file gives an
// empty string.
std::string read_history_file() {
    std::ifstream in(history_file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts again from this file, as a new run would.
void restart_with(const std::string &bytes) {
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before the restore opens the file. Clearing comes next, or entries in memory would mix with
    // those read.
    std::ofstream(history_file(), std::ios::binary | std::ios::trunc) << bytes;
    userhistory_clear();
    qor::history::userhistory_restore();
}

// Keeps the tests apart. The history lives in one file and in memory shared by the whole process,
// so both are emptied after each test.
class UserHistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path would make the tests write and remove files by a name that is not the
        // history's, so no test starts without one.
        ASSERT_FALSE(history_file().empty());
        userhistory_clear();
    }
    void TearDown() override {
        std::remove(history_file().c_str());
        userhistory_clear();
    }
};

TEST_F(UserHistoryFile, ARestartDatesEntriesByTheirPlaceAndTheNextAddFollowsThem) {
    struct Case {
        const char *file;
        std::vector<std::string> names;
        std::vector<qlong> dates;
        qlong next; // the date of the next add
    };
    // Place k, counted from 0, in an array of n gets the date n - k. In the third case n is 4: "a"
    // at place 0 gets 4, "c" at place 3 gets 1, and the next add gets 5 although only two entries
    // were kept.
    const Case cases[] = {
        // Stored dates are not read: the place in the array gives n - k.
        {R"({"uh_c": [{"kind": "object", "date": 900, "text": "metro"},
                      {"kind": "object", "date": 2, "text": "cycle~"},
                      {"kind": "object", "date": 7, "text": "line"}]})",
         {"metro", "cycle~", "line"}, {3, 2, 1}, 4},
        {R"({"uh_c": [{"kind": "object", "text": "one"}]})", {"one"}, {1}, 2},
        // Passed-over entries keep their places: the counter is still n.
        {R"({"uh_c": [{"kind": "object", "text": "a"}, 5, {"text": "b"},
                      {"kind": "object", "text": "c"}]})",
         {"a", "c"}, {4, 1}, 5},
        // An empty array leaves the class unknown.
        {R"({"uh_c": []})", {}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        restart_with(c.file);
        std::vector<qlong> dates;
        EXPECT_EQ(search("uh_c", "", &dates), c.names);
        EXPECT_EQ(dates, c.dates);
        // A new name, so its stamp shows where the counter went on from and it cannot take over an
        // entry that was read.
        userhistory_add(s("uh_c"), s("fresh"), s("object"), nullptr);
        // The search helper appends, so the dates of the first search have to go before the
        // second.
        dates.clear();
        search("uh_c", "fresh", &dates);
        EXPECT_EQ(dates, std::vector<qlong>{c.next});
    }
}

TEST_F(UserHistoryFile, SavesEachEntryInItsKeyOrderLeavingOutAnEmptyOtherText) {
    // The older entry has an other text and the newer one has none, so both shapes of an entry are
    // in one file.
    userhistory_add(s("uh_w"), s("cycle~"), s("object"), s("440"));
    userhistory_add(s("uh_w"), s("metro"), s("object"), nullptr);
    userhistory_save();
    const std::string text = read_history_file();
    // The tests look at the raw text and not at a parsed dictionary, because the order of the keys
    // is what is being checked.
    const size_t metro = text.find("\"metro\"");
    const size_t cycle = text.find("\"cycle~\"");
    ASSERT_NE(metro, std::string::npos) << text;
    ASSERT_NE(cycle, std::string::npos) << text;
    EXPECT_LT(metro, cycle) << "newest first: " << text;
    // Within each entry: "kind", "othertext" (when set), "date", "text".
    const size_t first_end = text.find('}');
    // The entries hold no nested braces, so the first closing brace ends the newest entry, metro,
    // and what follows it belongs to cycle~.
    const std::string first = text.substr(0, first_end);
    EXPECT_EQ(first.find("othertext"), std::string::npos) << text;
    EXPECT_LT(first.find("\"kind\""), first.find("\"date\"")) << text;
    EXPECT_LT(first.find("\"date\""), first.find("\"text\"")) << text;
    const std::string second = text.substr(first_end + 1);
    EXPECT_LT(second.find("\"kind\""), second.find("\"othertext\"")) << text;
    EXPECT_LT(second.find("\"othertext\""), second.find("\"date\"")) << text;
    EXPECT_LT(second.find("\"date\""), second.find("\"text\"")) << text;

    // What was written reads back as it was, other texts and all.
    userhistory_clear();
    qor::history::userhistory_restore();
    qlong n = 0;
    historyentry *found = nullptr;
    userhistory_search(s("uh_w"), "", &n, &found);
    // Stops unless both entries are there, as the lines below index the array directly.
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(found[0].text->name, "metro");
    // The key was left out of the file, yet the entry reads back with an empty symbol and not a
    // null one, so its name can be used without a check.
    EXPECT_STREQ(found[0].othertext->name, "");
    EXPECT_STREQ(found[1].text->name, "cycle~");
    EXPECT_STREQ(found[1].othertext->name, "440");
    EXPECT_STREQ(found[1].kind->name, "object");
    sysmem_freeptr(found);
}

TEST_F(UserHistoryFile, AnEmptyHistoryWritesNothingAndKeepsTheFileThere) {
    // With nothing in memory a save does not even create the file. The second save below shows
    // that it does not empty an existing one either, so a history that was not loaded is not lost.
    userhistory_save();
    EXPECT_FALSE(std::ifstream(history_file()).good());
    const std::string kept = R"({"uh_k": [{"kind": "object", "text": "metro"}]})";
    std::ofstream(history_file(), std::ios::binary) << kept;
    userhistory_save();
    EXPECT_EQ(read_history_file(), kept);
}

TEST_F(UserHistoryFile, DamagedFilesAreReportedAndReadAsFarAsTheyGo) {
    struct Case {
        const char *file;
        std::vector<std::string> names;
        const char *report; // null: nothing said
    };
    // A file that is not a JSON dictionary is set aside whole. One that parses loses only its bad
    // entries: in the fourth case one "b" stays out of the six in "uh_d", which leaves five, and
    // "uh_other" makes the six reported.
    const Case cases[] = {
        {"not json at all", {}, "could not be read; it is kept as"},
        {"[1, 2, 3]", {}, "could not be read; it is kept as"},
        {R"({"uh_d": [{"kind": "object", "text": "met)", {}, "could not be read; it is kept as"},
        // Wrong types: a number for a text or kind, an array for a text, a
        // text met again, a class that is no array.
        {R"({"uh_d": [{"kind": "object", "text": 12},
                      {"kind": 3, "text": "a"},
                      {"kind": "object", "text": ["x", "y"]},
                      {"kind": "object", "text": "b", "othertext": 4},
                      {"kind": "object", "text": "b"},
                      {"kind": "object", "text": ""}],
             "uh_other": 5})",
         {"b"}, "6 entries"},
        {R"({"uh_d": [{"kind": "object", "text": "fine"}]})", {"fine"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Made anew for each case and before the restart, so it hears the messages of this file's
        // restore and none from the case before.
        qor::test::PostCapture posts;
        restart_with(c.file);
        EXPECT_EQ(search("uh_d", "", nullptr), c.names);
        const std::string aside = history_file() + ".damaged";
        // The wording of the expected report tells which cases set the file aside. The others
        // leave the history file in place and have no copy to compare.
        if (c.report && std::string(c.report).find("kept") != std::string::npos) {
            // What the user had is not written over by the next save.
            std::ifstream in(aside, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file);
            // The damaged file was moved and not copied, so the next save starts a new file in its
            // place.
            EXPECT_FALSE(std::ifstream(history_file()).good());
        }
        // The fixture removes only the history file, so the copy is removed here, before the next
        // case could find it.
        std::remove(aside.c_str());
        if (c.report)
            EXPECT_TRUE(posts.contains(c.report));
        else
            EXPECT_FALSE(posts.contains("userhistory"));
    }
}

TEST_F(UserHistoryFile, AMissingFileReadsAsNothingAndSaysNothing) {
    std::remove(history_file().c_str());
    qor::test::PostCapture posts;
    // Put in memory before the restore, to show that a restore without a file does not clear what
    // is already there.
    userhistory_add(s("uh_m"), s("kept"), s("object"), nullptr);
    qor::history::userhistory_restore();
    EXPECT_EQ(search("uh_m", "", nullptr), std::vector<std::string>{"kept"});
    EXPECT_FALSE(posts.contains("userhistory"));
}

// After 25 adds the list holds "t 24" down to "t 5". Adding "t 10" again moves it to the front, so
// "t 24" is second and "t 5" is still the twentieth. The empty text is ignored; had it been
// counted, "t 5" would have gone.
TEST(ObjectCollection, RecentKeepsTheLastTwentyDistinctTextsNewestFirst) {
    objectcollection_clear();
    for (int i = 0; i < 25; i++)
        objectcollection_addtext(s("box"), s("newobj"), s("recent"),
                                 ("t " + std::to_string(i)).c_str());
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "t 10");
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "");
    // Room for 30 although 20 are expected, so the bound seen is the list's own and not that of
    // the array.
    symbol *texts[30] = {};
    ASSERT_EQ(objectcollection_gettexts(s("box"), s("newobj"), s("recent"), texts, 30), 20);
    EXPECT_EQ(texts[0], s("t 10"));
    EXPECT_EQ(texts[1], s("t 24"));
    EXPECT_EQ(texts[19], s("t 5")); // the five oldest went; "t 10" moved, not kept twice
    // The limit belongs to "recent". Another list of the same collection keeps all 60.
    for (int i = 0; i < 60; i++)
        objectcollection_addtext(s("box"), s("newobj"), s("favorite"),
                                 ("f " + std::to_string(i)).c_str());
    // With no array and no room the call still returns the number of texts, so it can be used to
    // ask for the size first.
    EXPECT_EQ(objectcollection_gettexts(s("box"), s("newobj"), s("favorite"), nullptr, 0), 60);
    // A key that would be cut names no collection.
    const std::string long_ns(300, 'n');
    objectcollection_addtext(s(long_ns.c_str()), s("newobj"), s("recent"), "x");
    EXPECT_EQ(objectcollection_gettexts(s(long_ns.c_str()), s("newobj"), s("recent"), nullptr, 0),
              0);
}

// The texts of one list, newest first.
std::vector<std::string> texts_of(const char *ns, const char *list) {
    // The count returned is not limited by the room offered, as the call with no array above
    // shows, so the loop checks the size of the array as well.
    symbol *texts[64] = {};
    const qlong n = objectcollection_gettexts(s(ns), s("newobj"), s(list), texts, 64);
    std::vector<std::string> out;
    for (qlong i = 0; i < n && i < 64; i++)
        out.push_back(texts[i]->name);
    return out;
}

// The stored list as the simple preferences hold it.
std::vector<std::string> stored(const char *key, const char *list) {
    // Reads the preferences directly and not through the collection, so it shows what was saved
    // and not what is in memory.
    std::vector<std::string> out;
    object *all = nullptr, *lists = nullptr;
    qlong n = 0;
    atom *v = nullptr;
    // Each lookup returns non-zero when its key is missing or of another type, and the chain stops
    // there. The next lookup is thus never made with a null dictionary, and the answer is an empty
    // list.
    if (dictionary_getdictionary(simpleprefs_dictionary(), s("objectcollection"), &all) ||
        dictionary_getdictionary(reinterpret_cast<dictionary *>(all), s(key), &lists) ||
        dictionary_getatoms(reinterpret_cast<dictionary *>(lists), s(list), &n, &v))
        return out;
    for (qlong i = 0; i < n; i++)
        out.push_back(atom_getsym(v + i)->name);
    return out;
}

// Keeps both halves of the state apart between tests: the collections in memory and their stored
// form in the simple preferences.
class ObjectCollectionStore : public ::testing::Test {
protected:
    void SetUp() override {
        simpleprefs_init(); // what start-up does before the classes are made
        ASSERT_NE(simpleprefs_dictionary(), nullptr);
        objectcollection_clear();
    }
    void TearDown() override {
        objectcollection_clear();
        // Clearing the collections does not touch what was saved, so the stored entry is deleted
        // too. Otherwise the next test would find the lists of this one.
        dictionary_deleteentry(simpleprefs_dictionary(), s("objectcollection"));
    }
};

TEST_F(ObjectCollectionStore, ChangesSaveOncePerQueueRunAndTheFirstTextAgainSchedulesNothing) {
    // An add changes memory at once but only schedules the save. Further changes before the queue
    // runs join that one save.
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "metro 100");
    EXPECT_TRUE(qor::history::objectcollection_savepending());
    EXPECT_TRUE(stored("box|newobj", "recent").empty()) << "saving waits for the queue";
    // Runs the queue by hand, which the program would otherwise do in its own time. After it the
    // save is done and none is pending.
    sched_dequeue();
    EXPECT_FALSE(qor::history::objectcollection_savepending());
    EXPECT_EQ(stored("box|newobj", "recent"), std::vector<std::string>{"metro 100"});

    // The text is already first, so the list would not change and no save is scheduled. A text
    // further down would move and schedule one.
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "metro 100");
    EXPECT_FALSE(qor::history::objectcollection_savepending()) << "the text was already first";

    // Two name spaces, two collections; both saved in the one run.
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "line");
    objectcollection_addtext(s("dsp.yez"), s("newobj"), s("recent"), "line");
    objectcollection_addtext(s("dsp.yez"), s("newobj"), s("favorite"), "cycle");
    // Three changes have been made in memory, and the store still shows the state of the last
    // save.
    EXPECT_EQ(stored("box|newobj", "recent"), std::vector<std::string>{"metro 100"});
    sched_dequeue();
    EXPECT_EQ(stored("box|newobj", "recent"), (std::vector<std::string>{"line", "metro 100"}));
    EXPECT_EQ(stored("dsp.yez|newobj", "recent"), std::vector<std::string>{"line"});
    EXPECT_EQ(stored("dsp.yez|newobj", "favorite"), std::vector<std::string>{"cycle"});
    // Memory and store agree, and the "line" added under "box" is separate from the one under
    // "dsp.yez".
    EXPECT_EQ(texts_of("dsp.yez", "recent"), std::vector<std::string>{"line"});
}

TEST_F(ObjectCollectionStore, RestoresEachKeySplitAtItsFirstBarAndPassesOverWhatIsNoList) {
    // Mixes good lists with what must be passed over: a text met twice, a number, an empty text, a
    // key without a bar and a value that is no dictionary.
    dictionary *all = dictionary_fromjson(R"({
        "box|newobj": {"recent": ["metro", "line", "metro", 5, ""], "favorite": ["cycle~"]},
        "dsp.yez|newobj": {"recent": ["history"]},
        "a|b|c": {"mine": ["x"]},
        "nobar": {"recent": ["lost"]},
        "box|other": 7})");
    ASSERT_NE(all, nullptr);
    // The dictionary is handed over to the preferences and not freed here. The fixture releases it
    // when it deletes the entry.
    dictionary_appenddictionary(simpleprefs_dictionary(), s("objectcollection"),
                                reinterpret_cast<object *>(all));
    // The restore happens while the class is set up, so the stored lists have to be in the
    // preferences before this call.
    objectcollection_initclass();
    // Of the five stored values two remain, in their stored order: the second "metro", the 5 and
    // the empty text are dropped.
    EXPECT_EQ(texts_of("box", "recent"), (std::vector<std::string>{"metro", "line"}));
    EXPECT_EQ(texts_of("box", "favorite"), std::vector<std::string>{"cycle~"});
    EXPECT_EQ(texts_of("dsp.yez", "recent"), std::vector<std::string>{"history"});
    symbol *out[2] = {};
    // Only the first bar splits the key, so "a|b|c" becomes the name space "a" and the class
    // "b|c". The second bar is part of the class name.
    EXPECT_EQ(objectcollection_gettexts(s("a"), s("b|c"), s("mine"), out, 2), 1);
    EXPECT_EQ(objectcollection_gettexts(s("nobar"), s("newobj"), s("recent"), nullptr, 0), 0);
    EXPECT_FALSE(qor::history::objectcollection_savepending()) << "restoring changes nothing";

    // What is restored is what the next save writes back.
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "line");
    sched_dequeue();
    // "line" moves in front of "metro", both of which came from the restore. A save that wrote
    // only new texts would have lost "metro".
    EXPECT_EQ(stored("box|newobj", "recent"), (std::vector<std::string>{"line", "metro"}));
    EXPECT_EQ(stored("a|b|c", "mine"), std::vector<std::string>{"x"});
}

TEST_F(ObjectCollectionStore, AnObjectJoinsUnderNewobjByItsClassName) {
    // Any object will do here, since it is its class name that is recorded. A dictionary is the
    // simplest to make.
    dictionary *any = dictionary_new();
    objectcollection_addobject(s("box"), s("recent"), reinterpret_cast<object *>(any));
    objectcollection_addobject(s("box"), s("recent"), nullptr);
    // The object is freed before the list is read, so the list must hold the name and not the
    // object. The null passed above adds nothing.
    object_free(any);
    EXPECT_EQ(texts_of("box", "recent"), std::vector<std::string>{"dictionary"});
}

} // namespace
