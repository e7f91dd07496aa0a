// Recent items are never recorded, so the lists stay empty; a recent file
// is opened by its type (lessons, projects, project archives,
// collectives, anything else as a document), and the answer is the time
// it was opened.
#include "files/loading/loading_hooks.h"
#include "files/loading/recent_items.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/filedialog.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "runtime/application/interface/interface_hooks.h"
#include "support/hook_scope.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


// The hooks are plain function pointers and cannot capture the fixture, so they write down the
// route taken here. Each entry is the kind of opening, followed by the file name for all but
// documents.
std::vector<std::string> g_routes;
// Documents that really were opened; the test owns them and frees them in TearDown.
std::vector<object *> g_loaded;

class RecentOpening : public qor::test::WithDocumentFolder {
protected:
    RecentOpening() : WithDocumentFolder("qor_recent_items") {}
    void SetUp() override {
        WithDocumentFolder::SetUp();
        // Without a view maker the documents open with no view. The base class saved the old one
        // before this line and puts it back.
        qor::patchers_hooks().view_new = nullptr;
        auto &h = qor::loading_hooks();
        // The answer 1 means that the lesson was opened. For intro.qorlesson.json this ends the
        // search, so no document route follows.
        h.lesson_open = [](const char *name, int16_t, qlong) -> qlong {
            g_routes.push_back(std::string("lesson ") + name);
            return 1;
        };
        // Null is the answer for a project that did not open. The file is still not tried as a
        // document, since each case expects one route at most; the archive and collective hooks
        // below work the same way.
        h.project_load = [](const char *name, int16_t) -> object * {
            g_routes.push_back(std::string("project ") + name);
            return nullptr;
        };
        h.project_unpack = [](const char *name, int16_t) -> object * {
            g_routes.push_back(std::string("archive ") + name);
            return nullptr;
        };
        h.collective_open = [](const char *name, int16_t, uint32_t, qlong, qlong,
                               atom *) -> object * {
            g_routes.push_back(std::string("collective ") + name);
            return nullptr;
        };
        // Documents have no opening hook of their own here, so the loadbang of the new patcher is
        // the sign that one was opened.
        h.loadbang_patcher = [](object *p) {
            g_routes.push_back("document");
            g_loaded.push_back(p);
        };
        g_routes.clear();
        g_loaded.clear();
    }
    void TearDown() override {
        for (object *x : g_loaded)
            object_free(x);
        WithDocumentFolder::TearDown();
    }
};

TEST_F(RecentOpening, ARecentFileOpensByItsType) {
    folder.put("doc.qorpat", "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }\n");
    // Only doc.qorpat exists on disk. The lesson, project, archive and collective cases go by the
    // type alone and reach their hooks without a file. A type of 0 opens nothing, even though
    // doc.qorpat is there.
    const struct Case {
        const char *name;
        uint32_t type;
        const char *route; // null: nothing opens
    } cases[] = {
        {"a.lesson", FOURCC('q', 'L', 's', 'n'), "lesson a.lesson"},
        {"b.proj", FOURCC('q', 'P', 'r', 'j'), "project b.proj"},
        {"c.zip", FOURCC('q', 'Z', 'i', 'p'), "archive c.zip"},
        {"d.wqf", FOURCC('w', 'q', '@', 'c'), "collective d.wqf"},
        {"e.coll", FOURCC('q', 'o', 'r', 'c'), "collective e.coll"},
        // Any other type: a lesson by its name, else a document.
        {"intro.qorlesson.json", FOURCC('J', 'S', 'O', 'N'), "lesson intro.qorlesson.json"},
        {"doc.qorpat", FOURCC('J', 'S', 'O', 'N'), "document"},
        {"missing.qorpat", FOURCC('J', 'S', 'O', 'N'), nullptr},
        {"doc.qorpat", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_routes.clear();
        // The clock is read before and after the call, and the answer must lie between the two.
        // That holds for missing.qorpat too, so a time in the answer does not mean that something
        // was opened.
        const uint64_t before = systime_seconds();
        const qlong when = recent_openfile(c.name, path, c.type);
        EXPECT_GE(uint64_t(when), before);
        EXPECT_LE(uint64_t(when), systime_seconds());
        EXPECT_EQ(g_routes, c.route ? std::vector<std::string>{c.route}
                                    : std::vector<std::string>{});
    }
    EXPECT_EQ(recent_openfile(nullptr, path, FOURCC('J', 'S', 'O', 'N')) > 0, true);
}

TEST_F(RecentOpening, NothingIsRecordedAndThereAreNoExamples) {
    recent_init();
    EXPECT_EQ(recent_initializing(), 0);
    EXPECT_EQ(recent_add("doc.qorpat", path, FOURCC('J', 'S', 'O', 'N'), 0), 0);
    for (auto getlist : {recent_getlist, recent_project_getlist}) {
        // Both outputs start with values that cannot be right, a count of 7 and a pointer that is
        // not null, so a call that leaves them untouched fails. The pointer is only a marker and
        // is never read through.
        qlong count = 7;
        atom *atoms = reinterpret_cast<atom *>(&count);
        getlist(&count, &atoms);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(atoms, nullptr);
    }
    recent_fromname(gensym((folder.dir + "/doc.qorpat").c_str()));
    recent_project_fromname(gensym((folder.dir + "/doc.qorpat").c_str()));
    examples_fromname("doc.qorpat");
    EXPECT_TRUE(g_routes.empty());
    // The internal-error print takes any text, or none.
    hate("internal: a test's own message");
    hate(nullptr);
}

} // namespace

namespace {

// The recent menus lose their items and gain none; without an examples
// folder the Examples menu is not filled and no item opens anything.
TEST(RecentAndExampleMenus, RecentMenusAreEmptiedAndExamplesNeedAFolder) {
    qor::test::HooksEmptied<qor::InterfaceHooks> scope(qor::interface_hooks());
    // Static variables can be used in a lambda without a capture, which the hooks need as plain
    // function pointers. They keep their values between runs, hence the reset on the next line.
    static int cleared, filled;
    cleared = filled = 0;
    auto &h = qor::interface_hooks();
    h.jmenu_clearenums = [](object *, object *) { ++cleared; };
    // This hook and the one below raise the same counter, so an item counts whether it is added
    // singly or by listing a folder.
    h.jmenu_addenum = [](object *, object *, const char *) -> qlong { return ++filled; };
    h.jmenu_enumerate_path = [](object *, object *, int16_t, qlong,
                                qlong (*)(uint32_t, const char *, int16_t), qlong,
                                object *) { ++filled; };
    recent_enumerate(nullptr, nullptr);
    recent_project_enumerate(nullptr, nullptr);
    // One clearing for each of the two recent menus.
    EXPECT_EQ(cleared, 2);
    // The rest of the test holds only when no examples folder is set, so it stops here if there is
    // one.
    ASSERT_EQ(path_examplesfolder(), 0);
    examples_enumerate(nullptr, nullptr);
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(recent_initializing(), 0);
}

} // namespace
