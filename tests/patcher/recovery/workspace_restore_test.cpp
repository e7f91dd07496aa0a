// Restoring patchers from workspace records: a saved document comes back
// with its logged edits, dirty and saying so, and undoes to its file; a
// second restore of the same file loads a fresh copy; untitled names keep
// their numbers; views come back; records that cannot be restored say why;
// log names from a record are checked before anything is adopted or
// deleted; the creation key and the start-up pass.
#include "recovery_fixture.h"

#include "files/loading/loading_hooks.h"
#include "patcher/notify/patcher_notify.h"
#include "qor/hashtab.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <cstdio>
#include <set>
#include <filesystem>

namespace qor::test {
namespace {

using Values = std::map<std::string, qlong>;

class WorkspaceRestoreTest : public RecoveryTest {
protected:
    // A document edited in a session that was then killed: its record.
    dictionary *killed_session(const TempFolder &folder, const char *name) {
        object *p = load(folder, name, 2);
        // An ASSERT cannot be used in a function that returns a value, so the failure is noted
        // here and null is returned; callers assert on the record.
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        box_values() = {{"obj-1", 0}, {"obj-2", 0}};
        // Three transactions, with obj-1 edited twice. Each stores the value it replaces, so the
        // last one undoes 30 to 10, not to 0.
        edit_box(p, "obj-1", 10);
        edit_box(p, "obj-2", 20);
        edit_box(p, "obj-1", 30);
        // Must come before kill: the record is found through the patcher's registration, and the
        // clone outlives it.
        dictionary *record = stored_record(p);
        kill(p);
        box_values() = {{"obj-1", 0}, {"obj-2", 0}}; // as the file holds them
        return record;
    }
    static qlong wasrestored(object *p) {
        // Stays 0 when the entry is missing, so a patcher that was not restored reads as 0.
        qlong flag = 0;
        object_obex_lookuplong(p, gensym("##wasrestored##"), &flag);
        return flag;
    }
    // Every top-level patcher there is.
    static std::set<object *> top_patchers() {
        // Tests take this set before and after a step, and the difference is what the step
        // created. It is empty when the names cannot be read.
        std::set<object *> found;
        qlong n = 0;
        symbol **names = nullptr;
        if (object_register_getnames(gensym("nobox"), &n, &names) != QERR_NONE)
            return found;
        for (qlong i = 0; i < n; i++) {
            auto *o = static_cast<object *>(object_findregistered(gensym("nobox"), names[i]));
            // The namespace is not limited to top-level patchers, so the class is checked and
            // patchers with a parent are left out.
            if (o && object_classname(o) == gensym("jpatcher") && !jpatcher_getparentpatcher(o))
                found.insert(o);
        }
        // Only the array is released; the symbols it lists are shared and stay.
        sysmem_freeptr(names);
        return found;
    }
    // The result belongs to the caller, who frees it or hands it to the workspace.
    static dictionary *parse(const std::string &json) { return dictionary_fromjson(json.c_str()); }
    // Gives the number after "Untitled", or -1 when none follows: "Untitled7" gives 7, while
    // "Untitledx" and "Sketch7" give -1.
    static int untitled_number(symbol *name) {
        int n = -1;
        std::sscanf(name->name, "Untitled%d", &n);
        return n;
    }
};

TEST_F(WorkspaceRestoreTest, ASavedDocumentGetsItsEditsBackIsDirtyAndUndoesToItsFile) {
    TempFolder folder;
    dictionary *record = killed_session(folder, "song.qorpat");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(editorlogs().size(), 1u) << "the killed session left its log";

    object *p = keep(jpatcher_dorestorefromqorworkspace(record));
    ASSERT_NE(p, nullptr);
    // killed_session put both values back to 0, so 30 and 20 can only come from replaying the log.
    EXPECT_EQ(box_values(), (Values{{"obj-1", 30}, {"obj-2", 20}}));
    EXPECT_TRUE(jpatcher_getdirty(p));
    EXPECT_STREQ(patcher_messagebar_text(p, 0),
                 "Unsaved changes were restored! Revert or undo to rollback.");
    EXPECT_EQ(wasrestored(p), 1);
    EXPECT_EQ(sym_of(stored_record(p), "logfilename"), sym_of(record, "logfilename"))
        << "the restored patcher keeps the log on record for the next crash";

    object *c = controller_of(p);
    // One undo for each logged edit: obj-1 from 30 to 10, obj-2 from 20 to 0, obj-1 from 10 to 0.
    // With the last one the patcher is at the file's state and no longer dirty.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(box_values(), (Values{{"obj-1", 0}, {"obj-2", 0}}));
    EXPECT_FALSE(jpatcher_getdirty(p));
}

TEST_F(WorkspaceRestoreTest, TheRestoreMessageRestoresAndASecondRestoreLoadsAFreshCopy) {
    TempFolder folder;
    dictionary *record = killed_session(folder, "twice.qorpat");
    ASSERT_NE(record, nullptr);
    // Taken before the next line, where patcher() creates the receiver of the message. That is why
    // two new patchers are expected, not one.
    const std::set<object *> before = top_patchers();
    // The last argument chooses what is done with the record: nonzero restores it, while the
    // cleanup test passes null and only the logs are dealt with.
    object_method(patcher(), gensym("restorefromqorworkspace"), record, reinterpret_cast<void *>(1));
    std::vector<object *> made;
    for (object *q : top_patchers())
        if (!before.count(q))
            made.push_back(keep(q));
    ASSERT_EQ(made.size(), 2u) << "the restored document, and the patcher the message went to";
    // The set is ordered by address, so either patcher may come first; the restored flag tells
    // them apart.
    object *p = wasrestored(made[0]) ? made[0] : made[1];
    // The loop above put both on the list of loaded documents. The receiver is taken off again, so
    // that it is not freed there too.
    forget(p == made[0] ? made[1] : made[0]); // the fixture's own patcher
    EXPECT_EQ(wasrestored(p), 1);
    EXPECT_EQ(box_values(), (Values{{"obj-1", 30}, {"obj-2", 20}}));
    // The first restored document is still open on the same file, so reusing it would return p.
    object *again = keep(jpatcher_dorestorefromqorworkspace(record));
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, p) << "the window a restore made is not reused";
}

TEST_F(WorkspaceRestoreTest, RecordsThatCannotBeRestoredSayWhy) {
    TempFolder folder;
    // The file exists but "{}" is no project that loads, so the second case fails on loading and
    // not on a missing path.
    folder.put("project.qorproj", "{}");
    const std::string gone = folder.full("missing/none.qorpat");
    const std::string project = folder.full("project.qorproj");
    struct Case {
        std::string json, post;
        bool opens;
    } cases[] = {
        {"{\"filepath\":\"" + gone + "\"}",
         "crash recovery: patcher no longer exists at path [" + gone + "]", false},
        {"{\"projectfilepath\":\"" + project + "\",\"name\":\"Untitled1\"}",
         "crash recovery: unable to load project from path [" + project + "]", true},
        {"{\"liveowner\":1,\"title\":\"Bass Device\"}",
         "Edits to JUV device will be recovered when edited (device is at Bass Device)", false},
    };
    for (const Case &k : cases) {
        dictionary *record = parse(k.json);
        ASSERT_NE(record, nullptr) << k.json;
        // Made anew in each round, so a message from an earlier case cannot satisfy this one.
        PostCapture cap;
        object *p = keep(jpatcher_dorestorefromqorworkspace(record));
        EXPECT_TRUE(cap.contains(k.post)) << k.json;
        // A message does not always mean that nothing opens: the record with the bad project path
        // still gives a patcher, while the missing file and the live device give null.
        EXPECT_EQ(p != nullptr, k.opens) << k.json;
        object_free(record);
    }
    // The third record has no name of its own to be kept under, so its title serves as the key.
    dictionary *kept = nullptr;
    EXPECT_EQ(qorworkspace_getdata(ws, "Bass Device", &kept), QERR_NONE)
        << "a device's edits wait in the workspace";
}

TEST_F(WorkspaceRestoreTest, ARestoredUntitledNameKeepsItsNumberFromLaterWindows) {
    // Asking for the next name also uses it up, which is why the expected numbers rise by at least
    // one per case.
    const int now = untitled_number(jwind_nextuntitled());
    ASSERT_GT(now, 0);
    struct Case {
        std::string name;
        int next; // the number the next untitled window gets
    } cases[] = {
        {"Untitled" + std::to_string(now + 3), now + 4},
        {"Untitled" + std::to_string(now + 1), now + 5}, // below the numbers in use
        {"Untitled0", now + 6},
        {"Untitledx", now + 7},
        {"Sketch" + std::to_string(now + 50), now + 8},
    };
    // The order of the cases matters. With now at 2, restoring "Untitled5" makes the next number
    // 6. "Untitled3" is below that and changes nothing, so the check gets 7. "Untitled0",
    // "Untitledx" and "Sketch52" do not move the count either and give 8, 9 and 10.
    for (const Case &k : cases) {
        dictionary *record = parse("{\"name\":\"" + k.name + "\"}");
        object *p = keep(jpatcher_dorestorefromqorworkspace(record));
        ASSERT_NE(p, nullptr) << k.name;
        EXPECT_EQ(std::string(jpatcher_get_name(p)->name), k.name);
        EXPECT_EQ(untitled_number(jwind_nextuntitled()), k.next) << k.name;
        object_free(record);
    }
}

TEST_F(WorkspaceRestoreTest, TheFirstViewIsReusedLaterOnesAreMadeAndAMissingVisibleShows) {
    object *p = patcher();
    WindowView *existing = window_view(p);
    // Starts hidden, so the "vis" notice counted below comes from the restore.
    existing->visible = 0;
    dictionary *entries = parse("{\"views\":[{\"presentation\":1,\"locked\":0,"
                                "\"rect\":[5.0,6.0,700.0,500.0]},"
                                "{\"locked\":1,\"visible\":0}]}");
    ASSERT_NE(entries, nullptr);
    jpatcher_restoreviewsfromqorworkspace(p, entries);
    EXPECT_EQ(jpatcher_get_firstview(p), &existing->ob);
    EXPECT_EQ(existing->presentation, 1);
    EXPECT_EQ(existing->rect[2], 700.0);
    EXPECT_EQ(existing->shown, 1) << "the first has no \"visible\": shown; the second is not";
    ASSERT_EQ(linklist_getsize(record(p)->p_views), 2);
    // The restore made this view itself, so its class is not known to be WindowView; it is read
    // through its attribute and not by a cast.
    auto *second = static_cast<object *>(linklist_getindex(record(p)->p_views, 1));
    EXPECT_EQ(object_attr_getlong(second, gensym("locked")), 1);
    object_free(entries);
    // The patcher did not come from load, so the fixture's cleanup of views made by a patcher does
    // not cover this one. It is unlinked first, so the patcher keeps no pointer to a freed view.
    jpatcher_unlinkview(p, second);
    object_free(second);
}

// Log names come from a file on disk: only plain log names inside the
// editor-logs folder are ever adopted or deleted.
TEST_F(WorkspaceRestoreTest, CleanupDeletesTheRecordsLogsAndNothingOutsideTheLogFolder) {
    const std::string logs = editorlogs_folder();
    // The folder above the logs, which is where a name starting with "../" would lead.
    const std::string settings = std::filesystem::path(logs).parent_path().string();
    TempFolder outside;
    const std::string plain = "stack-2020-01-02_03-04-05.log";
    // A log name may carry a number in brackets; such a name must pass the check as the plain one
    // does.
    const std::string nested = "stack-2020-01-02_03-04-06[1].log";
    struct Victim {
        std::string file, name;
    } victims[] = {
        {settings + "/victim.log", "../victim.log"},
        {outside.full(plain), outside.full(plain)},
        {settings + "/" + plain, plain + "/../../" + plain},
        {settings + "/x.log", "stack-2020-01-02_03-04-05.log\\/../x.log"},
    };
    // The names try different ways out of the folder: a leading "..", an absolute path, and a
    // valid log name that goes on to climb. In the third, the first ".." cancels the log name and
    // the second leaves the folder, ending at the file of the same name in the settings folder.
    for (const Victim &v : victims) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the record is used.
        std::ofstream(v.file) << "keep";
        dictionary *record = parse("{\"logfilename\":\"" + v.name + "\"}");
        ASSERT_NE(record, nullptr) << v.name;
        PostCapture cap;
        object_method(patcher(), gensym("restorefromqorworkspace"), record, nullptr);
        EXPECT_TRUE(std::filesystem::exists(v.file)) << v.name;
        EXPECT_TRUE(cap.contains("refused")) << v.name;
        // Restoring adopts nothing either.
        object *p = keep(jpatcher_dorestorefromqorworkspace(record));
        // A refused log name does not stop the restore: the patcher opens, but without a log.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(log_of(p), "") << v.name;
        EXPECT_TRUE(std::filesystem::exists(v.file)) << v.name;
        // The settings folder is not a TempFolder, so files put there are removed by hand.
        std::filesystem::remove(v.file);
        object_free(record);
    }

    std::ofstream(logs + "/" + plain) << "{}";
    std::ofstream(logs + "/" + nested) << "{}";
    // One log is named at the top level and one under a box path, so cleanup has to go through
    // "subpatchers" as well. The empty name of "obj-4" has nothing to delete and must not stop the
    // pass.
    dictionary *record = parse("{\"logfilename\":\"" + plain +
                               "\",\"subpatchers\":{\"obj-3\":{\"logfilename\":\"" + nested +
                               "\"},\"obj-4\":{\"logfilename\":\"\"}}}");
    ASSERT_NE(record, nullptr);
    // Cleaning up needs no patcher, hence the null; the 0 asks for no restore.
    jpatcher_restorefromqorworkspace(nullptr, record, 0);
    EXPECT_TRUE(editorlogs().empty()) << "the record's own logs go";
    object_free(record);
}

TEST_F(WorkspaceRestoreTest, APatcherMadeWithTheRestoreKeyTakesTheRecordAndTheDataGoes) {
    // The parsed dictionary is handed over to the workspace, so this test does not free it.
    qorworkspace_adddata(ws, "restore-me", parse("{\"name\":\"Untitled900\",\"savedserialnumber\":7}"));
    hashtab *table = hashtab_new(0);
    // Stored as a reference, because the symbol is not the table's to free.
    hashtab_storeflags(table, gensym("qorworkspace_restore_key"), gensym("restore-me"),
                       HASHTAB_REFERENCE);
    // The prototype applies to the next object made, which is how patcher() below receives the key
    // without an argument for it. The earlier prototype is put back at once, so later objects do
    // not see the key and the table can be freed.
    object *previous = jpatcher_setnextobexprototype(reinterpret_cast<object *>(table));
    object *p = patcher();
    jpatcher_setnextobexprototype(previous);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(jpatcher_get_name(p)->name), "Untitled900");
    EXPECT_EQ(record(p)->p_savedserial, 7);
    EXPECT_EQ(wasrestored(p), 1);
    dictionary *left = nullptr;
    EXPECT_NE(qorworkspace_getdata(ws, "restore-me", &left), QERR_NONE);
    object_free(table);
}

TEST_F(WorkspaceRestoreTest, StartUpRestoresAfterAKillAndOnlyCleansUpAfterACleanQuit) {
    for (bool unclean : {true, false}) {
        TempFolder folder;
        dictionary *record = killed_session(folder, unclean ? "killed.qorpat" : "quit.qorpat");
        ASSERT_NE(record, nullptr);
        // A clone is given away, because the record itself is owned and freed by the fixture.
        qorworkspace_adddata(ws, "from-last-session", dictionary_clone(record));
        // The flag is the only input that differs between the rounds: true stands for a killed
        // session, false for a clean quit.
        qorworkspace_adopt(ws, nullptr, unclean);
        const std::set<object *> before = top_patchers();
        recovery_startup();
        std::vector<object *> restored;
        for (object *q : top_patchers())
            if (!before.count(q))
                restored.push_back(keep(q));
        dictionary *left = nullptr;
        // The records go in both rounds, whether they were restored or only cleaned up.
        EXPECT_NE(qorworkspace_getdata(ws, "from-last-session", &left), QERR_NONE)
            << "the last session's records are consumed";
        if (unclean) {
            EXPECT_EQ(box_values(), (Values{{"obj-1", 30}, {"obj-2", 20}}));
            EXPECT_EQ(restored.size(), 1u);
        } else {
            EXPECT_EQ(box_values(), (Values{{"obj-1", 0}, {"obj-2", 0}})) << "nothing replayed";
            EXPECT_TRUE(editorlogs().empty()) << "the logs of a clean quit go";
            EXPECT_TRUE(restored.empty());
        }
        // The patcher restored in the first round keeps its log. Left in the folder, it would be
        // there in the second round, which expects none.
        empty_editorlogs();
    }
}

} // namespace
} // namespace qor::test
