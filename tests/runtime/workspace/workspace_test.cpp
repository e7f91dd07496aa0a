// The workspace: per-patcher data under full-length keys, the restore
// depth, the copy kept through a quit, and what reaches the disk hook.
#include "runtime/workspace/workspace.h"
#include "runtime/workspace/workspace_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/hook_scope.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the disk hook saw: the value under "marker" of each written data
// dictionary's patcher "a", and how often the session was ended.
struct DiskRecord {
    std::vector<std::string> written;
    int sessions_ended = 0;
    qerr answer = QERR_NONE;
};
DiskRecord *g_disk = nullptr;

std::string marker_of(dictionary *data) {
    object *entry = nullptr;
    if (dictionary_getdictionary(data, qor::qorworkspace_key("a"), &entry) != QERR_NONE)
        return "<none>";
    symbol *value = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(entry), gensym("marker"), &value);
    return value ? value->name : "<none>";
}

qerr record_write(dictionary *d) {
    g_disk->written.push_back(marker_of(d));
    return g_disk->answer;
}
void record_end() { ++g_disk->sessions_ended; }

dictionary *state(const char *marker) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("marker"), gensym(marker));
    return d;
}

class Workspace : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        qor::application_object_init();
        // Tests of other suites show patchers, which makes the global
        // workspace; each of these starts without one, its hooks still empty.
        qorworkspace_shutdown();
        g_disk = &disk;
        qor::workspace_hooks().write = record_write;
        qor::workspace_hooks().end_session = record_end;
        ws = qorworkspace_new();
        ASSERT_NE(ws, nullptr);
    }
    void TearDown() override { qorworkspace_free(ws); }

    qor::test::HooksEmptied<qor::WorkspaceHooks> hooks{qor::workspace_hooks()};
    DiskRecord disk;
    qorworkspace *ws = nullptr;
};

TEST_F(Workspace, DataIsStoredFoundAndRemovedByName) {
    dictionary *found = reinterpret_cast<dictionary *>(&disk); // must be cleared
    EXPECT_NE(qorworkspace_getdata(ws, "p", &found), QERR_NONE);
    EXPECT_EQ(found, nullptr);

    dictionary *first = state("first");
    ASSERT_EQ(qorworkspace_adddata(ws, "p", first), QERR_NONE);
    EXPECT_EQ(qorworkspace_getdata(ws, "p", &found), QERR_NONE);
    EXPECT_EQ(found, first);

    // A second store under the name replaces the first.
    dictionary *second = state("second");
    qorworkspace_adddata(ws, "p", second);
    qorworkspace_getdata(ws, "p", &found);
    EXPECT_EQ(found, second);

    qorworkspace_removedata(ws, "p");
    EXPECT_NE(qorworkspace_getdata(ws, "p", &found), QERR_NONE);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(qorworkspace_getdata(ws, "p", nullptr), -1);
}

// Names that agree for longer than any fixed buffer must still be two
// entries: a cut key would let one patcher's state overwrite another's.
TEST_F(Workspace, LongNamesThatShareAPrefixKeepSeparateEntries) {
    const std::string prefix(300, 'n');
    const struct {
        std::string a, b;
    } pairs[] = {
        {prefix + "1", prefix + "2"},
        {std::string(111, 'q') + "end", std::string(111, 'q') + "End"},
        {std::string(2000, 'z') + "a", std::string(2000, 'z') + "b"},
    };
    for (const auto &pair : pairs) {
        dictionary *da = state("a"), *db = state("b");
        qorworkspace_adddata(ws, pair.a.c_str(), da);
        qorworkspace_adddata(ws, pair.b.c_str(), db);
        dictionary *found = nullptr;
        qorworkspace_getdata(ws, pair.a.c_str(), &found);
        EXPECT_EQ(found, da) << pair.a.size();
        qorworkspace_getdata(ws, pair.b.c_str(), &found);
        EXPECT_EQ(found, db) << pair.b.size();
        EXPECT_EQ(std::string(qor::qorworkspace_key(pair.a.c_str())->name),
                  "qorworkspacedata-" + pair.a);
    }
}

TEST_F(Workspace, RestoreDepthNestsAndTheFlagFollowsTheLastSession) {
    char flag = 7;
    EXPECT_EQ(qorworkspace_inside_restore(ws, &flag), 0);
    EXPECT_EQ(flag, 0);
    qorworkspace_set_inside_restore(ws, 1);
    qorworkspace_set_inside_restore(ws, 1);
    qorworkspace_set_inside_restore(ws, 0);
    EXPECT_EQ(qorworkspace_inside_restore(ws, nullptr), 1);
    qorworkspace_set_inside_restore(ws, 0);
    EXPECT_EQ(qorworkspace_inside_restore(ws, nullptr), 0);

    qor::qorworkspace_adopt(ws, nullptr, true);
    qorworkspace_inside_restore(ws, &flag);
    EXPECT_EQ(flag, 1);
}

// The copy taken at might-quit is what will-quit writes, not the data as
// changed since; a cancelled quit writes nothing and keeps the session.
TEST_F(Workspace, QuitWritesTheCopyTakenWhenItMightHappen) {
    qorworkspace *global = qorworkspace_getglobal();
    ASSERT_NE(global, nullptr);
    qorworkspace_adddata(global, "a", state("before"));
    disk.written.clear();

    qorworkspace_notifymightquit(global);
    EXPECT_TRUE(qor::qorworkspace_quitting(global));
    qorworkspace_adddata(global, "a", state("after"));
    disk.written.clear();
    qorworkspace_notifywillquit(global);
    EXPECT_FALSE(qor::qorworkspace_quitting(global));
    EXPECT_EQ(disk.written, std::vector<std::string>{"before"});
    EXPECT_EQ(disk.sessions_ended, 1);

    disk.written.clear();
    qorworkspace_notifymightquit(global);
    qorworkspace_notifyquitcancelled(global);
    EXPECT_FALSE(qor::qorworkspace_quitting(global));
    EXPECT_TRUE(disk.written.empty());
    EXPECT_EQ(disk.sessions_ended, 1);
    qorworkspace_shutdown();
}

TEST_F(Workspace, WritingAnswersZeroOnlyWhenTheDataReachedTheDisk) {
    EXPECT_EQ(qorworkspace_writetodisk(), -1) << "no global workspace yet";
    qorworkspace *global = qorworkspace_getglobal();
    qorworkspace_adddata(global, "a", state("now"));
    EXPECT_EQ(qorworkspace_writetodisk(), 0);
    EXPECT_EQ(disk.written.back(), "now");
    disk.answer = QERR_GENERIC;
    EXPECT_EQ(qorworkspace_writetodisk(), -1);
    qor::workspace_hooks().write = nullptr;
    EXPECT_EQ(qorworkspace_writetodisk(), -1);
    qorworkspace_shutdown();
}

TEST_F(Workspace, TheGlobalWorkspaceLivesInTheApplicationExtensionUntilShutDown) {
    object *app = gensym("qor")->thing;
    ASSERT_NE(app, nullptr);
    qorworkspace *global = qorworkspace_getglobal();
    EXPECT_EQ(qorworkspace_getglobal(), global);
    void *stored = nullptr;
    EXPECT_EQ(object_obex_lookup(app, gensym("workspace"), &stored), QERR_NONE);
    EXPECT_EQ(stored, global);
    qorworkspace_shutdown();
    EXPECT_EQ(qor::qorworkspace_current(), nullptr);
    stored = nullptr;
    object_obex_lookup(app, gensym("workspace"), &stored);
    EXPECT_EQ(stored, nullptr);
    EXPECT_EQ(qorworkspace_hasclient(ws, app), 0);
}

} // namespace
