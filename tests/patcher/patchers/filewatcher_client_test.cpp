// One watching manager per file, shared by the patchers of that file: kept
// while any of them is left, and through a reload inside its own notice;
// a patcher named after a file watches it, and a patcher that writes its
// own file tells the others of that file, not itself.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/patchers/filewatcher_client.h"
#include "support/temp_folder.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/patcherfile.h"

#include <map>
#include <string>

namespace {

using qor::test::PatcherTest;
using qor::test::TempFolder;

class FileWatcherClientTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        folder.put("doc.qorpat", "{}");
        char name[1024] = "";
        ASSERT_EQ(path_frompathname(folder.full("doc.qorpat").c_str(), &path, name), QERR_NONE);
        ASSERT_LT(path, 0) << "a folder of the folder table";
    }
    // The file changed: the manager tells its clients.
    static void change(object *manager) {
        object_method(manager, gensym("filechanged"), "doc.qorpat", qlong{0});
    }
    // A patcher that counts the "filechanged" it hears.
    object *listening_patcher() {
        object *p = patcher();
        object_addmethod(p, qor::test::M(+[](object *) -> void * {
                             heard++;
                             return nullptr;
                         }),
                         "filechanged", ATOM_CANT, 0);
        return p;
    }

    TempFolder folder;
    int16_t path = 0;
    static inline int heard = 0;
};

TEST_F(FileWatcherClientTest, PatchersOfOneFileShareAManagerThatLivesWithTheLastOfThem) {
    qlong before = qor::filewatchermanager_count();
    heard = 0;
    object *a = listening_patcher();
    object *b = listening_patcher();
    jpatcher_watchfile(a, path, "doc.qorpat");
    jpatcher_watchfile(b, path, "doc.qorpat");
    object *manager = filewatchermanager_find(path, "doc.qorpat");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(qor::filewatchermanager_count(), before + 1);
    EXPECT_EQ(filewatcherclient_manager(record(a)->p_filewatcher), manager);
    EXPECT_EQ(filewatcherclient_manager(record(b)->p_filewatcher), manager);
    EXPECT_TRUE(qor::filewatchermanager_started(manager));

    change(manager);
    EXPECT_EQ(heard, 2) << "every patcher of the file hears of the change";

    free_now(a);
    EXPECT_EQ(filewatchermanager_find(path, "doc.qorpat"), manager);
    EXPECT_TRUE(qor::filewatchermanager_started(manager));
    free_now(b);
    EXPECT_EQ(filewatchermanager_find(path, "doc.qorpat"), nullptr);
    EXPECT_EQ(qor::filewatchermanager_count(), before);
}

TEST_F(FileWatcherClientTest, AnotherFileOrAPathOutsideTheFolderTableChangesTheClient) {
    folder.put("other.qorpat", "{}");
    object *p = patcher();
    jpatcher_watchfile(p, path, "doc.qorpat");
    object *first = record(p)->p_filewatcher;
    ASSERT_NE(first, nullptr);
    jpatcher_watchfile(p, path, "doc.qorpat");
    EXPECT_EQ(record(p)->p_filewatcher, first) << "the same file keeps its client";
    jpatcher_watchfile(p, path, "other.qorpat");
    EXPECT_EQ(filewatchermanager_find(path, "doc.qorpat"), nullptr);
    EXPECT_NE(filewatchermanager_find(path, "other.qorpat"), nullptr);
    jpatcher_watchfile(p, 3, "doc.qorpat");
    EXPECT_EQ(record(p)->p_filewatcher, nullptr) << "only folders of the folder table are watched";
    EXPECT_EQ(filewatchermanager_find(path, "other.qorpat"), nullptr);
}

// A patcher reloading itself frees its client and its new self makes one,
// all inside the manager's notice.
object *g_reloaded = nullptr;
int16_t g_path = 0;

TEST_F(FileWatcherClientTest, AReloadInsideTheNoticeKeepsTheManager) {
    object *old_self = patcher();
    g_reloaded = patcher();
    g_path = path;
    object_addmethod(old_self, qor::test::M(+[](object *self) -> void * {
                         jpatcher_watchfile(g_reloaded, g_path, "doc.qorpat");
                         object_free(reinterpret_cast<jpatcher *>(self)->p_filewatcher);
                         reinterpret_cast<jpatcher *>(self)->p_filewatcher = nullptr;
                         return nullptr;
                     }),
                     "filechanged", ATOM_CANT, 0);
    jpatcher_watchfile(old_self, path, "doc.qorpat");
    object *manager = filewatchermanager_find(path, "doc.qorpat");
    ASSERT_NE(manager, nullptr);
    change(manager);
    EXPECT_EQ(filewatchermanager_find(path, "doc.qorpat"), manager);
    EXPECT_EQ(filewatcherclient_manager(record(g_reloaded)->p_filewatcher), manager);
    EXPECT_EQ(record(old_self)->p_filewatcher, nullptr);
}

// Who heard "filechanged", by patcher.
std::map<object *, int> g_heard_by;

object *counting(object *p) {
    object_addmethod(p, qor::test::M(+[](object *self) -> void * {
                         g_heard_by[self]++;
                         return nullptr;
                     }),
                     "filechanged", ATOM_CANT, 0);
    return p;
}

TEST_F(FileWatcherClientTest, APatcherNamedAfterAFileWatchesIt) {
    folder.put("other.qorpat", "{}");
    object *p = patcher();
    struct Case {
        const char *name;
        int16_t path; // 0: the folder of the test
        bool watched;
    };
    const Case cases[] = {
        {"doc.qorpat", 0, true},
        {"doc.qorpat", 0, true}, // named again: the same client
        {"other.qorpat", 0, true},
        {"doc.qorpat", 3, false}, // no folder of the folder table
    };
    object *previous = nullptr; // the client of the case before, while it lives
    std::string previous_name;
    for (const Case &c : cases) {
        const int16_t where = c.path ? c.path : path;
        jpatcher_filename(p, c.name, where);
        object *client = record(p)->p_filewatcher;
        object *manager = filewatchermanager_find(where, c.name);
        if (!c.watched) {
            EXPECT_EQ(client, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(manager, nullptr) << c.name;
        EXPECT_EQ(filewatcherclient_manager(client), manager) << c.name;
        EXPECT_TRUE(qor::filewatchermanager_started(manager)) << c.name;
        if (previous && previous_name == c.name) {
            EXPECT_EQ(client, previous) << c.name;
        }
        previous = client;
        previous_name = c.name;
    }
    // Only the file it is named after now is watched.
    EXPECT_EQ(filewatchermanager_find(path, "doc.qorpat"), nullptr);
    EXPECT_EQ(filewatchermanager_find(path, "other.qorpat"), nullptr);
}

TEST_F(FileWatcherClientTest, ASaveToItsOwnFileTellsTheOtherPatchersOfItNotItself) {
    folder.put("other.qorpat", "{}");
    g_heard_by.clear();
    object *a = counting(patcher());
    object *b = counting(patcher());
    object *c = counting(patcher());
    jpatcher_filename(a, "doc.qorpat", path);
    jpatcher_filename(b, "doc.qorpat", path);
    jpatcher_filename(c, "other.qorpat", path);

    struct Case {
        object *saver;
        const char *name;
        std::map<object *, int> heard; // by patcher, after this save
    };
    const Case cases[] = {
        {a, "doc.qorpat", {{b, 1}}},         // its own file: the others of it
        {b, "doc.qorpat", {{a, 1}, {b, 1}}}, // and the other way round
        {c, "third.qorpat", {{a, 1}, {b, 1}}}, // a new file: nobody else has it
    };
    for (const Case &k : cases) {
        ASSERT_EQ(jpatcher_saveto(k.saver, nullptr, k.name, path, 0), QERR_NONE) << k.name;
        EXPECT_EQ(g_heard_by, k.heard) << k.name;
    }
    // Every patcher keeps watching its file after the notices.
    EXPECT_EQ(filewatcherclient_manager(record(a)->p_filewatcher),
              filewatchermanager_find(path, "doc.qorpat"));
    EXPECT_EQ(filewatcherclient_manager(record(b)->p_filewatcher),
              filewatchermanager_find(path, "doc.qorpat"));
    EXPECT_EQ(filewatcherclient_manager(record(c)->p_filewatcher),
              filewatchermanager_find(path, "third.qorpat"));
}

} // namespace
