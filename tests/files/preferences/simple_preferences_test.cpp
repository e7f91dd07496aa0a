// The simple preferences: read at start, written once after a burst of
// stores and never for a deletion, a malformed file replaced at the next
// change, and a failed write that keeps the previous file.
#include "tests/files/preferences/settings_home.h"

#include "files/files_entries.h"
#include "files/preferences/preferences_internal.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "support/post_capture.h"

#include <cstring>

namespace {

using qor::test::PostCapture;
// Serves both as the file's name in the settings folder and as the text looked for in posted
// messages, which must therefore name the file.
constexpr const char *kFile = "qorsimplepreferences.json";

// Counts the renames that put a written file in place.
int g_renames = 0;
// The call that was in force before counting began. These are globals because the call table takes
// plain function pointers, which cannot carry state of their own.
int (*g_rename)(const char *, const char *) = nullptr;
int counting_rename(const char *from, const char *to) {
    ++g_renames;
    return g_rename(from, to);
}

// Drops the simple preferences before and after each test, as their dictionary is reached through
// a global call and would otherwise carry entries over. TearDown does this while HOME still points
// to the temporary folder.
class SimplePreferences : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        qor::simpleprefs_free();
    }
    void TearDown() override {
        qor::simpleprefs_free();
        SettingsHome::TearDown();
    }
    // The file as a dictionary; the caller frees it.
    dictionary *on_disk() const { return dictionary_fromjson(text(kFile).c_str()); }
};

TEST_F(SimplePreferences, ABurstOfStoresIsWrittenOnceAndADeletionNotAtAll) {
    simpleprefs_init();
    dictionary *d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);

    qor::FileCalls calls = qor::file_calls();
    g_rename = calls.rename;
    calls.rename = counting_rename;
    // Stays in force to the end of the test. Each rename is still carried out, so the count and
    // the file on disk can be checked together.
    qor::ScopedFileCalls counting(calls);
    g_renames = 0;

    dictionary_appendlong(d, gensym("spt_a"), 1);
    dictionary_appendsym(d, gensym("spt_b"), gensym("two"));
    dictionary_appendlong(d, gensym("spt_a"), 3); // a replaced value
    EXPECT_FALSE(exists(kFile)); // not before the queue runs
    qor::test::drain_queues();
    // Three stores, one of them replacing an earlier value, end in a single write that holds the
    // last value, 3, for spt_a.
    EXPECT_EQ(g_renames, 1);
    dictionary *written = on_disk();
    ASSERT_NE(written, nullptr) << text(kFile);
    qlong a = 0;
    EXPECT_EQ(dictionary_getlong(written, gensym("spt_a"), &a), 0);
    EXPECT_EQ(a, 3);
    EXPECT_TRUE(dictionary_hasentry(written, gensym("spt_b")));
    object_free(written);

    // A deletion alters the dictionary in memory but asks for no write. The rename count stays at
    // 1 and the file still has spt_b.
    dictionary_deleteentry(d, gensym("spt_b"));
    qor::test::drain_queues();
    EXPECT_EQ(g_renames, 1);
    written = on_disk();
    EXPECT_TRUE(dictionary_hasentry(written, gensym("spt_b")));
    object_free(written);
}

TEST_F(SimplePreferences, TheFileIsReadAtStartAndABadOneIsReplaced) {
    struct Case {
        const char *name;
        const char *bytes;
        qlong entries;
        bool posted;
    };
    // `entries` is what the dictionary holds after reading: 2 for the good file, 0 for the others.
    // After one more store the written file must have 3 and 1. An empty file is reported like a
    // malformed one.
    const Case cases[] = {
        {"good", R"({"spt_pal":{"x":"y"},"spt_n":4})", 2, false},
        {"malformed", "{\"spt_pal\": [1, 2", 0, true},
        {"not an object", "[1,2,3]", 0, true},
        {"empty", "", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dictionary from the previous case goes first, so that the initialisation below reads
        // the newly put file.
        qor::simpleprefs_free();
        put(kFile, c.bytes);
        PostCapture posts;
        simpleprefs_init();
        dictionary *d = simpleprefs_dictionary();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dictionary_getentrycount(d), c.entries);
        EXPECT_EQ(posts.contains(kFile), c.posted);
        dictionary_appendlong(d, gensym("spt_new"), 5);
        qor::test::drain_queues();
        dictionary *written = on_disk();
        ASSERT_NE(written, nullptr) << text(kFile);
        EXPECT_EQ(dictionary_getentrycount(written), c.entries + 1);
        object_free(written);
    }
}

TEST_F(SimplePreferences, AFailedWriteKeepsThePreviousFile) {
    put(kFile, R"({"spt_kept":1})");
    simpleprefs_init();
    dictionary *d = simpleprefs_dictionary();
    // Both faults work on the same dictionary, so the second pass also shows that a failed write
    // does not stop a later store from trying again.
    for (const auto &fault : qor::test::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        PostCapture posts;
        dictionary_appendlong(d, gensym("spt_kept"), 2);
        {
            qor::test::ScopedWriteFault failing(fault);
            // The store above only schedules the write. It happens here, so the queue must be
            // drained while the fault is in force.
            qor::test::drain_queues();
        }
        EXPECT_TRUE(posts.contains(kFile));
        // Compared byte for byte with the text put there by hand, so even a rewrite with the same
        // content but other spacing would be noticed.
        EXPECT_EQ(text(kFile), R"({"spt_kept":1})");
        EXPECT_EQ(names(), std::vector<std::string>{kFile});
    }
}

} // namespace
