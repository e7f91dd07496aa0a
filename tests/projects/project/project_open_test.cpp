/*
** tests/projects/project/project_open_test.cpp
** Opening project files as a person does (the Open command, a drop): the
** same file twice gives the same project, another folder a second; the
** folder's name must begin the project's; a file another program wrote
** opens; the list of open projects; reloading; and the project frees
** itself when the last patcher it opened closes.
*/
#include "project_fixture.h"

#include "files/files_entries.h"
#include "patcher/recovery/patcher_recovery.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/loader.h"

#include <fstream>
#include <string>

namespace {

using namespace qor::test::projects;

// Opens project files by the Open command's loader, by a drop or straight from the loader, and
// follows the project through reloading, patcher recovery and freeing. After a command or drop,
// the project is looked up in the list kept on the symbol ##currently_open_projects##. Open
// actions, a reload and the project's own freeing are deferred, so the tests call settle before
// checking their results. A project that will be freed during a test must also leave the fixture's
// list, or it would be freed twice.
constexpr uint32_t kProject = FOURCC('q', 'P', 'r', 'j');

// The list hangs on the symbol's thing pointer, which is null when no project is open, so callers
// must allow for null.
linklist *open_projects() {
    return reinterpret_cast<linklist *>(gensym("##currently_open_projects##")->thing);
}

// The open project of a file, as the Open command leaves it.
object *listed(const std::string &name, int16_t where) {
    linklist *list = open_projects();
    for (qlong i = 0; list && i < linklist_getsize(list); i++) {
        auto *p = static_cast<object *>(linklist_getindex(list, i));
        // The folder is compared as well as the name, since projects with the same file name may
        // be open from different folders. The record's name has no suffix: "Beat" is matched as
        // "Beat.qorproj".
        if (project_getprojectfolder(p) == where &&
            std::string(qor::project::record(p)->name->name) + ".qorproj" == name)
            return p;
    }
    return nullptr;
}

class ProjectOpen : public ProjectFixture {
protected:
    // Returns null if the file was refused. Opening the same file again does not enter the project
    // twice for freeing, because keep skips a pointer it already holds.
    object *command_open(const std::string &name, int16_t where) {
        menuload_doload(name.c_str(), where, kProject, kProject);
        return keep(listed(name, where));
    }
};

TEST_F(ProjectOpen, TheSameFileTwiceIsOneProjectAnotherFolderASecond) {
    put("A/Beat/Beat.qorproj", "{ }");
    put("B/Beat/Beat.qorproj", "{ }");
    object *first = command_open("Beat.qorproj", folder("A/Beat"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(command_open("Beat.qorproj", folder("A/Beat")), first);
    // The drop reports 1 although the project is already open, and the list does not grow.
    EXPECT_EQ(dropload("Beat.qorproj", folder("A/Beat")), 1);
    EXPECT_EQ(linklist_getsize(open_projects()), 1);
    object *second = command_open("Beat.qorproj", folder("B/Beat"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(linklist_getsize(open_projects()), 2);
    object_free(first);
    object_free(second);
    // The pointers are only compared and erased here, not followed, so forgetting them after the
    // free does no harm.
    forget(first);
    forget(second);
    // The list goes with the last project.
    EXPECT_EQ(open_projects(), nullptr);
}

// The folder's whole name must begin the project's name, ignoring case: "mywork" fits "MyWork" and
// "Song" fits "Song Two", but "Beatbox" is longer than "Beat" and fails.
TEST_F(ProjectOpen, TheFolderNameMustBeginTheProjectName) {
    const struct {
        const char *folder, *file;
        bool opens;
    } cases[] = {{"mywork", "MyWork.qorproj", true},
                 {"Song", "Song Two.qorproj", true},
                 {"Other", "Beat.qorproj", false},
                 {"Beatbox", "Beat.qorproj", false}};
    for (const auto &c : cases) {
        put(std::string(c.folder) + "/" + c.file, "{ }");
        // Made anew for each case, so a refusal must post each message exactly once and an
        // accepted project neither.
        qor::test::PostCapture posts;
        object *p = command_open(c.file, folder(c.folder));
        EXPECT_EQ(p != nullptr, c.opens) << c.folder << " " << c.file;
        const std::string probably =
            std::string("project '") + c.file + "' is probably not in its project folder";
        const std::string avoid = std::string("to avoid unwanted side effects, project '") +
                                  c.file + "' will not be loaded.";
        EXPECT_EQ(posts.count(probably), c.opens ? 0u : 1u) << c.folder;
        EXPECT_EQ(posts.count(avoid), c.opens ? 0u : 1u) << c.folder;
    }
}

TEST_F(ProjectOpen, AFileWrittenByAnotherProgramIsRoutedByItsSuffix) {
    folder("Beat");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is dropped.
    std::ofstream(temp.full("Beat/Beat.qorproj")) << R"({ "name" : "Beat", "readonly" : 0 })";
    EXPECT_EQ(dropload("Beat.qorproj", folder("Beat")), 1);
    object *p = keep(listed("Beat.qorproj", folder("Beat")));
    ASSERT_NE(p, nullptr);
    // A document without the key would leave 1, so the 0 shows that the file's content was read.
    EXPECT_EQ(rec(p)->readonly, 0);
}

// A global count, since the handler receives nothing but the object.
int g_heard = 0;
void heard_hello(object *) { g_heard++; }

TEST_F(ProjectOpen, OpenActionsRunAfterTheLoad) {
    // The class is made once and kept for later runs of the test in the same process.
    static qorclass *c = [] {
        qorclass *k = class_new("project_test_hearer", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_hello), "hello", 0);
        return k;
    }();
    object *hearer = static_cast<object *>(object_alloc(c));
    // Binding the object to the symbol lets the line in openactions.txt reach it by name.
    gensym("project_test_actions")->thing = hearer;
    g_heard = 0;
    put("Beat/openactions.txt", "; project_test_actions hello;\n");
    put("Beat/Beat.qorproj", "{ }");
    object *p = command_open("Beat.qorproj", folder("Beat"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_heard, 0); // only by the deferred call, after the load
    settle();
    EXPECT_EQ(g_heard, 1);
    // The symbol is cleared before the object is freed, so it does not keep a stale pointer.
    gensym("project_test_actions")->thing = nullptr;
    object_free(hearer);
}

TEST_F(ProjectOpen, AReloadReplacesTheProjectWithOneReadAgain) {
    put("Beat/Beat.qorproj", R"({ "browsertext" : "first" })");
    object *p = command_open("Beat.qorproj", folder("Beat"));
    ASSERT_NE(p, nullptr);
    // The reload frees this project and makes another, so the fixture must let go of it first.
    forget(p);
    put("Beat/Beat.qorproj", R"({ "browsertext" : "second" })");
    project_reload(p);
    // The replacement is in place once the deferred work has run; it holds "second" from the
    // changed file, and the list still has a single entry.
    settle();
    object *again = keep(listed("Beat.qorproj", folder("Beat")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(rec(again)->browsertext, gensym("second"));
    EXPECT_EQ(linklist_getsize(open_projects()), 1);
}

TEST_F(ProjectOpen, TheLastPatcherClosingFreesTheProject) {
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    put("Beat/Beat.qorproj",
        R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" : "patcher", "local" : 1,
             "toplevel" : 1 } } } })");
    object *p = command_open("Beat.qorproj", folder("Beat"));
    ASSERT_NE(p, nullptr);
    settle(); // the top-level patcher opens
    // Asks by name for the patcher that the toplevel key caused to open.
    object *main = project_open_patcher(p, "main.qorpat", 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(object_attr_getobj(main, gensym("project")), p);
    // Its patcher knows the project while it loads and after.
    object *top = nullptr;
    // With main as the patcher of the event context, event_getproject finds the project and hands
    // back the patcher through top. Each begin needs its end, or the context would stay in force
    // for later code.
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, main);
    EXPECT_EQ(event_getproject(&top), p);
    eventcontext_end();
    EXPECT_EQ(top, main);
    forget(p);
    // Closing the project's only open patcher sets off its freeing, which is complete after
    // settle; the list then goes too.
    object_free(main);
    settle();
    EXPECT_EQ(listed("Beat.qorproj", folder("Beat")), nullptr);
    EXPECT_EQ(open_projects(), nullptr);
}

} // namespace

namespace {

using namespace qor::test::projects;

class ProjectRecovery : public ProjectFixture {};

// The record names the project file and the patcher file. Restoring it yields the patcher, from
// which the project is then reached by its attribute.
TEST_F(ProjectRecovery, ARecordOfAProjectsPatcherIsRestoredFromTheProject) {
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    put("Beat/helper.qorpat", kEmptyPatcher);
    put("Beat/Beat.qorproj",
        R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" : "patcher", "local" : 1 } } } })");
    const std::string record_text = "{ \"projectfilepath\" : \"" + temp.full("Beat/Beat.qorproj") +
                                    "\", \"filepath\" : \"" +
                                    temp.full("Beat/patchers/main.qorpat") + "\" }";
    dictionary *record = dictionary_fromjson(record_text.c_str());
    ASSERT_NE(record, nullptr);
    object *p = keep(jpatcher_dorestorefromqorworkspace(record));
    // The record belongs to the test and is no longer needed once the restore has returned.
    object_free(record);
    ASSERT_NE(p, nullptr);
    auto *project = static_cast<object *>(object_attr_getobj(p, gensym("project")));
    ASSERT_NE(project, nullptr);
    keep(project);
    // Asking the project for the same file gives the restored patcher and not a second copy.
    EXPECT_EQ(project_open_patcher(project, "main.qorpat", 0), p);
    // The restored patcher finds its files through the project again.
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, p);
    EXPECT_EQ(event_getproject(nullptr), project);
    eventcontext_end();
    forget(p); // closing it frees the project
    object_free(p);
    forget(project);
    // Runs whatever closing the patcher deferred, so that it is done before the test ends.
    settle();
}

} // namespace

namespace {

using namespace qor::test::projects;

class ProjectFree : public ProjectFixture {};

TEST_F(ProjectFree, APatcherLeftOpenKeepsNoPointerToAFreedProject) {
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    put("Beat/Beat.qorproj",
        R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" : "patcher", "local" : 1 } } } })");
    // Loaded directly and not through the fixture's open, which would register the project for
    // freeing although the test frees it itself.
    object *p = project_load("Beat.qorproj", folder("Beat"));
    ASSERT_NE(p, nullptr);
    object *main = keep(project_open_patcher(p, "main.qorpat", 0)); // never shown
    ASSERT_NE(main, nullptr);
    // The project goes first while its patcher stays open. Both ways from the patcher to the
    // project, its attribute and the event context, must then give null.
    object_free(p);
    EXPECT_EQ(object_attr_getobj(main, gensym("project")), nullptr);
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, main);
    EXPECT_EQ(event_getproject(nullptr), nullptr);
    eventcontext_end();
}

} // namespace
