// The undo log: what it holds between the saved and the current state,
// its names, its atomic writes, the names it refuses, the "Never"
// preference, reading it back, and the saved state after a save.
#include "undo_log_fixture.h"

#include "patcher/notify/patcher_messagebar.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_services.h"
#include "patcher/undo/undo_logname.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/dictionary.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Drives the undo log through real patchers and checks the files it leaves. A test makes edits
// with step, which also runs the log writer, then parses the file through LogView and compares the
// serial numbers in its two stacks. The saved serial decides what belongs in the log: edits past
// it go under the undo stack, and edits undone from before it go under the redo stack. Other tests
// replace the file calls or the controller hooks to force failures and preferences, or write a log
// by hand and have a controller read it back.
struct LogView {
    dictionary *d = nullptr;
    explicit LogView(const std::string &text) : d(dictionary_fromjson(text.c_str())) {}
    ~LogView() {
        if (d)
            object_free(d);
    }
    // The result belongs to d and dies with the view, so it must not be freed by the caller.
    dictionary *undo() const {
        object *u = nullptr;
        return d && dictionary_getdictionary(d, gensym("undo"), &u) == 0
                   ? reinterpret_cast<dictionary *>(u)
                   : nullptr;
    }
    // Serial numbers of one stack, top first; none when the key is absent.
    std::vector<qlong> serials(const char *key) const {
        std::vector<qlong> out;
        qlong count = 0;
        atom *items = nullptr;
        if (!undo() || dictionary_getatoms(undo(), gensym(key), &count, &items) != 0)
            return out;
        for (qlong i = 0; i < count; i++) {
            // An entry without a serial number shows up as -1 and so fails a comparison with real
            // serials.
            qlong s = -1;
            dictionary_getlong(reinterpret_cast<dictionary *>(atom_getobj(items + i)),
                               gensym("serialnumber"), &s);
            out.push_back(s);
        }
        return out;
    }
};

class UndoLogFileTest : public UndoLogTest {
protected:
    // One edit with its log written: the folder is up to date when this returns, so tests can look
    // at it at once.
    void step(object *p, TestBox *b, qlong v) {
        test_now() += 1000; // never merged
        edit(p, b, v, ("edit " + std::to_string(v)).c_str());
        after_event();
    }
};

TEST_F(UndoLogFileTest, OnlyTheEditsAfterTheSaveAreLogged) {
    object *p = patcher();
    TestBox *b = box(p);
    step(p, b, 1);
    step(p, b, 2);
    EXPECT_EQ(editorlogs().size(), 1u);
    save(p);
    after_event();
    EXPECT_TRUE(editorlogs().empty()) << "a clean document has no log";
    step(p, b, 3);
    ASSERT_EQ(editorlogs().size(), 1u);
    LogView log(editorlog_text(log_of(p)));
    ASSERT_NE(log.undo(), nullptr);
    // The save came at serial 2, so edits 1 and 2 are part of the file and 3 is the one left to
    // recover.
    EXPECT_EQ(log.serials("undostack"), (std::vector<qlong>{3}));
    EXPECT_FALSE(dictionary_hasentry(log.undo(), gensym("redostack")));
}

// Going back past the save also makes the document differ from its file, so it needs a log too,
// this time with the edit on the redo side.
TEST_F(UndoLogFileTest, AnEditUndonePastTheSaveIsLoggedForRedoUntilRedone) {
    object *p = patcher();
    TestBox *b = box(p);
    step(p, b, 1);
    save(p);
    // The saved serial is 1 and the undo leaves nothing on the undo stack; edit 1 is what leads
    // from here to the saved file.
    jpatchercontroller_undo(controller_of(p));
    after_event();
    ASSERT_EQ(editorlogs().size(), 1u);
    {
        LogView log(editorlog_text(log_of(p)));
        EXPECT_EQ(log.serials("redostack"), (std::vector<qlong>{1}));
        EXPECT_FALSE(dictionary_hasentry(log.undo(), gensym("undostack")));
    }
    jpatchercontroller_redo(controller_of(p));
    after_event();
    EXPECT_TRUE(editorlogs().empty()) << "back at the saved state";
    EXPECT_EQ(log_of(p), "");
}

// Pushes must not write by themselves: the writer runs once afterwards and puts down the whole
// stack.
TEST_F(UndoLogFileTest, ManyPushesInOneEventWriteTheLogOnce) {
    object *p = patcher();
    TestBox *b = box(p);
    // What earlier tests left for the low-priority pass goes first, and
    // only the writes of this patcher's log are counted.
    after_event();
    std::vector<std::string> written;
    // The replacement call captures nothing, so it reaches this test's vector through a static
    // pointer, set anew on each run because the vector is a local.
    static std::vector<std::string> *renamed = nullptr;
    renamed = &written;
    FileCalls counting = file_calls();
    counting.rename = [](const char *from, const char *to) {
        // The target name is recorded, not the source, so the count is of finished logs and not of
        // temporary files.
        renamed->push_back(std::filesystem::path(to).filename().string());
        // The real rename still happens, because the log is read back under its final name below.
        return system_file_calls().rename(from, to);
    };
    ScopedFileCalls scope(counting);
    for (qlong v = 1; v <= 100; v++) {
        test_now() += 1000;
        edit(p, b, v, ("edit " + std::to_string(v)).c_str());
    }
    after_event();
    // 100 edits, one rename to this log's name, and the next check finds 100 serials in that one
    // file.
    EXPECT_EQ(std::count(written.begin(), written.end(), log_of(p)), 1);
    EXPECT_EQ(LogView(editorlog_text(log_of(p))).serials("undostack").size(), 100u);
}

// The log is replaced by a rename, so when that last step fails the former file must still be
// there, byte for byte.
TEST_F(UndoLogFileTest, AFailedWriteLeavesTheOldLogWhole) {
    object *p = patcher();
    TestBox *b = box(p);
    step(p, b, 1);
    const std::string name = log_of(p);
    const std::string before = editorlog_text(name);
    ASSERT_FALSE(before.empty());
    {
        FileCalls failing = file_calls();
        failing.rename = [](const char *, const char *) {
            errno = EIO;
            return -1;
        };
        ScopedFileCalls scope(failing);
        PostCapture cap;
        // Edit 2 is pushed, but its log cannot take the place of the one that holds edit 1.
        step(p, b, 2);
        EXPECT_TRUE(cap.contains(name)) << "the failure is told, naming the log";
    }
    EXPECT_EQ(editorlog_text(name), before);
    // Comparing the full set also catches a leftover under some other name.
    EXPECT_EQ(editorlogs(), (std::set<std::string>{name})) << "no temporary file is left";
}

TEST_F(UndoLogFileTest, LogNamesComeFromTheTimeAndCollisionsCountUp) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 stand for January 2026.
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    char name[JPATCHERCONTROLLER_LOGNAME_MAX];
    // Collision number 0 adds no suffix; 1 puts "[1]" in front of ".log".
    undolog_name(t, 0, name, sizeof name);
    EXPECT_STREQ(name, "stack-2026-01-02_03-04-05.log");
    undolog_name(t, 1, name, sizeof name);
    EXPECT_STREQ(name, "stack-2026-01-02_03-04-05[1].log");

    // Two logs made in one second: the second takes "[1]". The clock may
    // tick between the calls, so the names of the next seconds are taken
    // too.
    const std::time_t now = std::time(nullptr);
    // Three plain names are taken: this second and the two after it. Whichever of them the
    // controller arrives at, the file exists and the name has to count up.
    for (int ahead = 0; ahead < 3; ahead++) {
        std::time_t when = now + ahead;
        std::tm local{};
        localtime_r(&when, &local);
        undolog_name(local, 0, name, sizeof name);
        std::ofstream(editorlogs_folder() + "/" + name) << "{}";
    }
    object *p = patcher();
    jpatchercontroller_createlogfile(controller_of(p));
    EXPECT_NE(log_of(p).find("[1].log"), std::string::npos) << log_of(p);
}

// A plain name has two-digit time fields, digits inside the brackets if there are brackets, and
// nothing before or after the pattern. So "[12]" passes, while "[]", a one-digit month, a folder
// step and a further ending do not.
TEST_F(UndoLogFileTest, OnlyPlainLogNamesAreAccepted) {
    const struct {
        const char *name;
        bool plain;
    } cases[] = {
        {"stack-2026-01-02_03-04-05.log", true},
        {"stack-2026-01-02_03-04-05[12].log", true},
        {"../stack-2026-01-02_03-04-05.log", false},
        {"stack-2026-01-02_03-04-05.log/..", false},
        {"/etc/passwd", false},
        {"..", false},
        {"", false},
        {"stack-2026-1-02_03-04-05.log", false},
        {"stack-2026-01-02_03-04-05[].log", false},
        {"stack-2026-01-02_03-04-05.log.bak", false},
        {"patch.qorpat", false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(undolog_isplainname(k.name), k.plain) << k.name;
}

// Follows one file outside the folder through both ways a name can arrive, the setter and the
// record itself, and expects the file to survive.
TEST_F(UndoLogFileTest, NoLogNameReachesOutsideTheEditorLogsFolder) {
    TempFolder outside;
    outside.put("victim.log", "keep me");
    // Seen from the logs folder this relative path leads to a file that does exist, so a refusal
    // cannot come from the file being absent.
    const std::string escape =
        std::filesystem::relative(outside.full("victim.log"), editorlogs_folder()).string();
    object *p = patcher();
    object *c = controller_of(p);
    PostCapture cap;
    jpatchercontroller_setlogfilename(c, escape.c_str());
    jpatchercontroller_setlogfilename(c, outside.full("victim.log").c_str());
    EXPECT_EQ(log_of(p), "") << "neither name is adopted";
    EXPECT_TRUE(cap.contains("undo log name refused"));

    // Even a name that got into the record some other way is not deleted.
    jpatchercontroller *x = controller_record(c);
    // Writing the fields directly goes around the check in the setter, which leaves the delete to
    // judge the name by itself.
    x->c_logpath = jpatchercontroller_geteditorlogspath();
    std::snprintf(x->c_logname, sizeof x->c_logname, "%s", escape.c_str());
    jpatchercontroller_deletelogfile(c, 0);
    EXPECT_EQ(outside.text("victim.log"), "keep me");
    // The delete drops the name from the record even though it leaves the file alone.
    EXPECT_EQ(log_of(p), "");

    // A plain name that exists is adopted; one that does not is not.
    std::ofstream(editorlogs_folder() + "/stack-2020-01-01_00-00-00.log") << "{}";
    // This name has the right form but differs in the last digit from the file just made, so it
    // fails on existence alone.
    jpatchercontroller_setlogfilename(c, "stack-2020-01-01_00-00-01.log");
    EXPECT_EQ(log_of(p), "");
    jpatchercontroller_setlogfilename(c, "stack-2020-01-01_00-00-00.log");
    EXPECT_EQ(log_of(p), "stack-2020-01-01_00-00-00.log");
}

// The preference works in both directions: an edit makes no log, and a log already in the folder
// is not replayed.
TEST_F(UndoLogFileTest, NeverWritesAndReadsNothing) {
    controller_hooks().crashrecovery_never = [] { return true; };
    object *p = patcher();
    TestBox *b = box(p);
    step(p, b, 1);
    EXPECT_TRUE(editorlogs().empty());

    // Serial 1 lies past the saved serial 0, so the entry is one that a restore would otherwise
    // have to consider.
    std::ofstream(editorlogs_folder() + "/stack-2020-01-01_00-00-00.log")
        << R"({"undo":{"savedserialnumber":0,"undostack":[{"name":"x","serialnumber":1,)"
           R"("do_invocations":[],"undo_invocations":[]}]}})";
    object *q = patcher();
    jpatchercontroller_setlogfilename(controller_of(q), "stack-2020-01-01_00-00-00.log");
    jpatchercontroller_restorependingchanges(controller_of(q));
    EXPECT_FALSE(jpatchercontroller_canundo(controller_of(q)));
    EXPECT_FALSE(jpatchercontroller_canredo(controller_of(q)));
}

TEST_F(UndoLogFileTest, FreeingThePatcherDeletesItsLog) {
    object *p = patcher();
    TestBox *b = box(p);
    step(p, b, 1);
    ASSERT_EQ(editorlogs().size(), 1u);
    // The log has to go with the patcher itself; after_event is not called before the folder is
    // checked.
    free_now(p);
    EXPECT_TRUE(editorlogs().empty());
}

// Writes a log by hand and restores from it. The replay must start at the saved state, run oldest
// edit first, and leave stacks that can be undone as if the edits had just been made.
TEST_F(UndoLogFileTest, ReadingALogRedoesTheEditsPastTheSavedState) {
    object *p = patcher();
    TestBox *b = box(p);
    const std::string id = b->b.b_id->name;
    // Builds one stack entry as JSON: its do sets the box to v, its undo sets it back to old. The
    // box is named by type and id, since a log cannot hold a pointer.
    auto command = [&](int serial, int v, int old) {
        return "{\"name\":\"e" + std::to_string(serial) +
               "\",\"serialnumber\":" + std::to_string(serial) +
               ",\"do_invocations\":[{\"message\":\"test_setvalue\",\"arguments\":[{\"type\":"
               "\"jbox\",\"id\":\"" +
               id + "\"}," + std::to_string(v) +
               "]}],\"undo_invocations\":[{\"message\":\"test_setvalue\",\"arguments\":[{"
               "\"type\":\"jbox\",\"id\":\"" +
               id + "\"}," + std::to_string(old) + "]}]}";
    };
    // Stacks are stored top first, so serial 5 (40 to 50) stands before serial 4 (30 to 40).
    std::ofstream(editorlogs_folder() + "/stack-2020-01-01_00-00-00.log")
        << "{\"undo\":{\"savedserialnumber\":3,\"undostack\":[" << command(5, 50, 40) << ","
        << command(4, 40, 30) << "]}}";
    // The patcher's saved serial is made to agree with the savedserialnumber in the log.
    record(p)->p_savedserial = 3;
    box_values()[id] = 30; // the file as saved
    object *c = controller_of(p);
    jpatchercontroller_setlogfilename(c, "stack-2020-01-01_00-00-00.log");
    jpatchercontroller_restorependingchanges(c);
    // From 30 the replay gives 40, then 50; in the order of the file it would end at 40.
    EXPECT_EQ(value(b), 50) << "4, then 5";
    undomanager *u = manager_of(p);
    ASSERT_EQ(u->u_undostack->size(), 2u);
    EXPECT_EQ(u->u_undostack->front()->c_serial, 5);
    EXPECT_FALSE(undomanager_canredo(u));
    EXPECT_EQ(u->u_serial, 6) << "new edits number past the log";
    // The first undo runs the undo of 5 and gives 40, the second that of 4 and gives 30.
    jpatchercontroller_undo(c);
    jpatchercontroller_undo(c);
    EXPECT_EQ(value(b), 30) << "undo leads back to the file";
}

TEST_F(UndoLogFileTest, AnUnreadableLogRestoresNothingAndSaysWhich) {
    const std::string name = "stack-2020-01-01_00-00-00.log";
    // The text breaks off inside an array, as a file cut short would.
    std::ofstream(editorlogs_folder() + "/" + name) << "{\"undo\": [1, 2";
    object *p = patcher();
    object *c = controller_of(p);
    jpatchercontroller_setlogfilename(c, name.c_str());
    PostCapture cap;
    jpatchercontroller_restorependingchanges(c);
    EXPECT_TRUE(cap.contains(name, POST_KIND_ERROR));
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    // The loading mark must be taken off on the failing path as well.
    EXPECT_FALSE(undomanager_inside_loadfromlogfile(manager_of(p)));
}

// The message needs two things at once: a workspace restore under way and unsaved changes. The
// test takes away first the one, then the other.
TEST_F(UndoLogFileTest, RestoredChangesAreToldInTheMessageBarDuringARestore) {
    object *p = patcher();
    TestBox *b = box(p);
    auto *v = &dictionary_new()->d_ob; // any object can stand for the window's view
    patcher_setview(p, v);
    step(p, b, 1);
    jpatchercontroller_notifyloadfinished(controller_of(p));
    EXPECT_EQ(patcher_messagebar_text(p, 0), nullptr) << "no restore under way";

    controller_hooks().workspace_inside_restore = [] { return true; };
    jpatchercontroller_notifyloadfinished(controller_of(p));
    EXPECT_STREQ(patcher_messagebar_text(p, 0),
                 "Unsaved changes were restored! Revert or undo to rollback.");
    symbol *id = nullptr;
    // Only the id is wanted, so null is passed for the other results.
    jpatcher_get_obtrusiveerror(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &id);
    EXPECT_EQ(id, gensym("unsaved_noshow"));

    save(p);
    // The earlier message is dismissed first; otherwise its text would still be found after the
    // next call.
    patcher_messagebar_dismiss(p);
    jpatchercontroller_notifyloadfinished(controller_of(p));
    EXPECT_EQ(patcher_messagebar_text(p, 0), nullptr) << "a clean patcher is not told";
    // The view is unset before it is freed, so the patcher does not keep a pointer to a dead
    // object.
    patcher_setview(p, nullptr);
    object_free(v);
}

// A save reaches down into nested patchers that live in the same file, and stops at one that has
// its own file.
TEST_F(UndoLogFileTest, SavingCleansThePatcherAndItsNestedPatchersOnly) {
    object *top = patcher();
    object *sub = subpatcher(top);
    TestBox *holder = box(top, sub);
    (void)holder;
    object *own = subpatcher(top);
    TestBox *holder2 = box(top, own);
    (void)holder2;
    record(own)->vol = 7; // a nested document with a file of its own
    TestBox *b = box(sub), *c = box(own), *d = box(top);
    step(sub, b, 1);
    step(own, c, 1);
    step(top, d, 1);
    qlong dirty = 0;
    // The nested patcher has to be dirty before the save, or the check after it would prove
    // nothing.
    ASSERT_TRUE(jpatcher_getdirty_fun(sub, &dirty));
    save(top);
    EXPECT_FALSE(jpatcher_getdirty_fun(top, &dirty));
    EXPECT_FALSE(jpatcher_getdirty_fun(sub, &dirty));
    EXPECT_TRUE(jpatcher_getdirty_fun(own, &dirty)) << "saved with its own file, not this one";
    // The writer pass brings the logs in line with the new state: the two saved patchers lose
    // theirs, the third keeps its own.
    after_event();
    EXPECT_EQ(log_of(top), "");
    EXPECT_EQ(log_of(sub), "");
    EXPECT_NE(log_of(own), "");
}

} // namespace
} // namespace qor::test
