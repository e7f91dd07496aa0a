/*
** tests/projects/project/project_search_test.cpp
** Finding files on a project's behalf: the project answers the global
** search only while it is the project of the event; its own and the
** global version of one name; suffix variants; the default search path
** refused beside a project file; the folders it contributes, in order;
** and its slots edited row by row through the file preferences' calls.
*/
#include "project_fixture.h"

#include "files/paths/path_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "files/preferences/path_slots.h"
#include "files/search/path_cache.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/pathlist.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

using namespace qor::test::projects;

// Lets a test change the global search path and the default folder, both of which outlive a single
// project, and puts them back afterwards. Folders added through on_search_path are remembered in
// global, so a test that adds one in any other way would leave it for the tests that follow.
class ProjectSearch : public ProjectFixture {
protected:
    void TearDown() override {
        for (int16_t f : global)
            path_removepath(f);
        qor::path_cleardefault();
        ProjectFixture::TearDown();
    }
    void SetUp() override {
        ProjectFixture::SetUp();
        // The cache is built only when there is none yet, so a cache built for an earlier test in
        // the same run is reused.
        if (!path_getcache())
            path_buildcache();
    }
    void on_search_path(int16_t f) {
        path_build(path_searchlist(), f, 0);
        global.push_back(f);
    }
    // Where the global search finds a name, 0 when nowhere.
    static int16_t found(const char *what, std::string *as = nullptr) {
        // The search may rewrite the name it is given, so it works on a writable buffer of
        // PATH_CHARS_MAX, never on the caller's literal. The strcpy does not check the length:
        // what has to fit that buffer.
        char name[PATH_CHARS_MAX];
        std::strcpy(name, what);
        int16_t where = 0;
        uint32_t type = 0;
        if (locatefile_extended(name, &where, &type, nullptr, 0) != 0)
            return 0;
        // The name as answered is handed out only on success; after a failed search the caller's
        // string keeps its former value.
        if (as)
            *as = name;
        return where;
    }
    std::vector<int16_t> global;
};

TEST_F(ProjectSearch, TheProjectAnswersOnlyWhileItIsTheEventsProject) {
    put("Beat/helper.qorpat", kEmptyPatcher);
    // Left where it lies: organising would move it into "patchers".
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    // An open project alone does not answer: without an event context the global search comes back
    // with 0. The same call inside the context below finds the file, so the context is the only
    // difference between the two results.
    EXPECT_EQ(found("helper.qorpat"), 0);
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, p);
    EXPECT_EQ(event_getproject(nullptr), p);
    EXPECT_EQ(found("helper.qorpat"), folder("Beat"));
    // Any letter case, as the cache keeps names.
    std::string as;
    EXPECT_EQ(found("HELPER.qorpat", &as), folder("Beat"));
    eventcontext_end();
    EXPECT_EQ(event_getproject(nullptr), nullptr);
    EXPECT_EQ(found("helper.qorpat"), 0);
}

TEST_F(ProjectSearch, APatcherOfTheProjectFindsItsAbstractionInTheProjectFolder) {
    // The abstraction lies beside the project file, not beside the patcher,
    // so only the project can find it (organising, which would move it
    // beside the patcher, is off).
    put("Beat/patchers/main.qorpat",
        R"({ "patcher" : { "rect" : [ 0.0, 0.0, 200.0, 100.0 ], "boxes" : [ { "box" : {
             "qorclass" : "newobj", "text" : "helper", "id" : "obj-1",
             "patching_rect" : [ 10.0, 10.0, 50.0, 22.0 ] } } ],
             "lines" : [ ] } })");
    put("Beat/helper.qorpat", kEmptyPatcher);
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "autoorganize" : 0, "contents" : { "patchers" : { "main.qorpat" : {
                          "kind" : "patcher", "local" : 1 } } } })");
    ASSERT_NE(p, nullptr);
    object *main = project_open_patcher(p, "MAIN.qorpat", 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(object_attr_getobj(main, gensym("project")), p);
    // The second call returns the patcher that is already open, not a second copy. The two calls
    // also spell the name differently, so the item is matched without regard to letter case.
    EXPECT_EQ(project_open_patcher(p, "main.qorpat", 0), main); // the open one
    object *box = jpatcher_getboxfromid(main, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(jpatcher_is_patcher(jbox_get_object(box)));
    // The same document outside the project finds no such abstraction.
    object *outside = keep(fileload("main.qorpat", folder("Beat/patchers")));
    ASSERT_NE(outside, nullptr);
    object *other = jpatcher_getboxfromid(outside, gensym("obj-1"));
    // Both outcomes count as not found: there may be no box object at all, or there may be one
    // whose content is not a patcher. The null test has to come first, since jbox_get_object is
    // given the box.
    EXPECT_FALSE(other && jpatcher_is_patcher(jbox_get_object(other)));
}

TEST_F(ProjectSearch, AnItemWantsItsOwnOrTheGlobalVersion) {
    // Both files carry the same name, so the folder that comes back is what tells the versions
    // apart: Global for one, Beat/code for the other.
    put("Global/lib.js", "global");
    put("Beat/code/lib.js", "local");
    on_search_path(folder("Global"));
    // Organising off: the format table files ".js" under "data".
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "autoorganize" : 0, "contents" : { "code" : { "lib.js" : {
                          "kind" : "javascript", "local" : 1 } } } })");
    ASSERT_NE(p, nullptr);
    auto *x = rec(p);
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, p);
    EXPECT_EQ(found("lib.js"), folder("Beat/code"));
    // The wish is set under "LIB.JS" and read back under "lib.js", so it belongs to the item and
    // not to one spelling of its name. With it set, the same search that just gave Beat/code gives
    // Global.
    object_method(p, gensym("setfilewantsglobal"), gensym("LIB.JS"), reinterpret_cast<void *>(1));
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(p, gensym("filewantsglobal"), gensym("lib.js"))), 1);
    EXPECT_EQ(found("lib.js"), folder("Global"));
    eventcontext_end();
    // The local out-value tells which version answered.
    char name[PATH_CHARS_MAX] = "lib.js";
    int16_t where = 0;
    qlong local = 1;
    // The wish is taken back first, so that from here on only the value passed in local decides.
    // That argument goes both ways: 1 on entry asks for the project's version and comes back as 1,
    // while 0 on entry gets Global although the item no longer wants it.
    object_method(p, gensym("setfilewantsglobal"), gensym("lib.js"), reinterpret_cast<void *>(0));
    ASSERT_EQ(qor::project::locatefile_flags(x, name, &where, nullptr, nullptr, 0, 0, &local), 0);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(where, folder("Beat/code"));
    local = 0; // the global version first
    ASSERT_EQ(qor::project::locatefile_flags(x, name, &where, nullptr, nullptr, 0, 0, &local), 0);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(where, folder("Global"));
}

TEST_F(ProjectSearch, SuffixVariantsAndAFailedSearchGiveTheNameBack) {
    put("Beat/patchers/foo.qorpat", kEmptyPatcher);
    put("Beat/help/bar.qorhelp", kEmptyPatcher);
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    const uint32_t types[] = {FOURCC('J', 'S', 'O', 'N')};
    const struct {
        const char *asked, *answered;
    } cases[] = {{"foo.pat", "foo.qorpat"}, {"foo", "foo.qorpat"}, {"bar.help", "bar.qorhelp"}};
    // Only the result and the rewritten name are checked, not the folder in where, so the cases
    // hold wherever organising put the two files on opening. "foo" without a suffix ends at the
    // same file as "foo.pat".
    for (const auto &c : cases) {
        char name[PATH_CHARS_MAX];
        std::strcpy(name, c.asked);
        int16_t where = 0;
        uint32_t type = 0;
        EXPECT_EQ(project_object_locatefile(p, name, &where, &type, types, 1, 0), 0) << c.asked;
        EXPECT_STREQ(name, c.answered);
    }
    char name[PATH_CHARS_MAX] = "nothing.pat";
    int16_t where = 0;
    EXPECT_NE(project_object_locatefile(p, name, &where, nullptr, types, 1, 0), 0);
    // The search tries other suffixes in the same buffer, so a failed one has to restore it;
    // otherwise the caller would be left with a variant such as "nothing.qorpat" that it never
    // asked for.
    EXPECT_STREQ(name, "nothing.pat");
}

TEST_F(ProjectSearch, TheDefaultPathIsRefusedBesideAProjectFile) {
    put("Beat/Beat.qorproj", "{ }");
    put("Beat/sub/tune.txt", "t");
    put("Elsewhere/tune2.txt", "t");
    // The project that searches is Song, while Beat merely has a project file on disk. The default
    // folder is Beat/sub, one level below that file, so the refusal reaches into subfolders;
    // Elsewhere has no project file near it and its file is found.
    object *p = open("Song", "Song.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    auto *x = rec(p);
    const struct {
        const char *default_folder, *name;
        bool found;
    } cases[] = {{"Beat/sub", "tune.txt", false}, {"Elsewhere", "tune2.txt", true}};
    for (const auto &c : cases) {
        path_setdefault(folder(c.default_folder), 0);
        char name[PATH_CHARS_MAX];
        std::strcpy(name, c.name);
        int16_t where = 0;
        EXPECT_EQ(qor::project::locatefile_flags(x, name, &where, nullptr, nullptr, 0, 0,
                                                 nullptr) == 0,
                  c.found)
            << c.default_folder;
        qor::path_cleardefault();
    }
}

TEST_F(ProjectSearch, TheProjectsFoldersComeItemsFirstThenSlots) {
    put("Beat/media/kick.wav", "RIFF");
    put("Sounds/snare.wav", "RIFF");
    folder("Sounds/deeper");
    object *p = open("Beat", "Beat.qorproj",
                     "{ \"contents\" : { \"media\" : { \"kick.wav\" : { \"kind\" : \"audiofile\", "
                     "\"local\" : 1 } } }, \"searchpath\" : { \"0\" : { \"bootpath\" : \"" +
                         temp.full("Sounds") +
                         "\", \"recursive\" : 1, \"enabled\" : 1 } } }");
    ASSERT_NE(p, nullptr);
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, p);
    qlong count = 0;
    int16_t *paths = nullptr;
    path_getsearchpath_forcontext(&count, &paths);
    // The context is closed before the first check on the result, because a failing ASSERT returns
    // from the test at once and would leave this project as the event's project.
    eventcontext_end();
    ASSERT_NE(paths, nullptr);
    std::vector<int16_t> listed(paths, paths + count);
    sysmem_freeptr(paths);
    // Beat/media comes first as the folder of the item kick.wav, then the project's own folder,
    // then the slot, followed by its subfolder because the slot is recursive. Beat/media is listed
    // once, although it also lies below Beat.
    const std::vector<int16_t> expected = {folder("Beat/media"), folder("Beat"), folder("Sounds"),
                                           folder("Sounds/deeper")};
    EXPECT_EQ(listed, expected);
}

TEST_F(ProjectSearch, SlotsAreEditedRowByRowThroughTheFilePreferencesCalls) {
    folder("One");
    folder("Two");
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    using namespace qor;
    // Rows count from 1, and row 1 is the project's own folder, so added slots start at row 2. Two
    // additions therefore give a size of 3.
    pathslot_addslot(p, 2, gensym(temp.full("One").c_str()), kSlotEmbedded, gensym("first"), 0);
    pathslot_addslot(p, 3, gensym(temp.full("Two").c_str()), kSlotSubfolders, nullptr, 0);
    EXPECT_EQ(pathslot_getprefsize(p), 3);
    const struct {
        qlong row;
        const char *name;
        qlong flags;
        bool readonly;
    } rows[] = {{1, "project default", kSlotSubfolders, true},
                {2, "first", kSlotEmbedded, false},
                {3, "project_searchpath_2", kSlotSubfolders, false}};
    // The slot in row 3 was added without a name and answers with a made-up one whose number is
    // one less than its row: project_searchpath_2.
    for (const auto &r : rows) {
        EXPECT_STREQ(pathslot_getname(p, r.row)->name, r.name) << r.row;
        EXPECT_EQ(pathslot_getflags(p, r.row), r.flags) << r.row;
        EXPECT_EQ(pathslot_isreadonly(p, r.row), r.readonly) << r.row;
    }
    // A new path keeps its row.
    pathslot_setpath(p, 2, gensym(temp.full("Two").c_str()));
    EXPECT_EQ(pathslot_getprefsize(p), 2); // "Two" was already a slot: taken and reused
    EXPECT_NE(std::string(pathslot_getpath(p, 2)->name).find("Two"), std::string::npos);
    // The own folder's row is never removed, nor included in collectives.
    pathslot_removeslot(p, 1);
    // Both flags are asked for, but only kSlotSubfolders is there afterwards: the embedded flag is
    // dropped for the own folder without an error, just as its removal is.
    pathslot_setflags(p, 1, kSlotEmbedded | kSlotSubfolders);
    EXPECT_EQ(pathslot_getprefsize(p), 2);
    EXPECT_EQ(pathslot_getflags(p, 1), kSlotSubfolders);
    pathslot_removeslot(p, 2);
    EXPECT_EQ(pathslot_getprefsize(p), 1);
    // The result is a handle, so the text is read through *text and released with
    // sysmem_freehandle. Each path stands on a line of its own, which is why the check looks for
    // "Beat" followed by a line break.
    char **text = pathslot_listpaths(p);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(*text).find("Beat\n"), std::string::npos);
    sysmem_freehandle(text);
}

} // namespace
