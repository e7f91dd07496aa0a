/*
** tests/projects/project/project_organize_test.cpp
** Organising real project folders: files into their category folders,
** those already there kept, clashes merged only when every byte agrees
** and otherwise moved aside or left with their messages, emptied category
** folders deleted, ignored and package folders left alone; and the folder
** watcher that organises a file written into the project folder, on the
** scheduler's clock moved by hand.
*/
#include "project_fixture.h"

#include "platform/files/folder_notify.h"
#include "support/post_capture.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "tests/runtime/runtime_fixture.h"

#include "qor/clock.h"

#include "qor/attr.h"
#include "qor/filewatcher.h"
#include "qor/registry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace qor::test::projects;
using qor::project::DataSpec;
using qor::project::ProjectRecord;
using qor::test::folder_tree;
namespace fs = std::filesystem;

void add_media_rows() {
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"), gensym("audiofile"));
}

class ProjectOrganize : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        add_media_rows();
    }
    // The same modification time for every file that asks for it.
    void stamp(const std::string &name) {
        fs::last_write_time(temp.full(name),
                            fs::file_time_type(std::chrono::seconds(1700000000)));
    }
    std::set<std::string> tree(const std::string &name = "Beat") {
        return folder_tree(temp.full(name));
    }
    static bool has(const std::set<std::string> &t, const std::string &name) {
        return t.count(name) != 0;
    }
};

TEST_F(ProjectOrganize, FilesGoIntoTheirCategoryFoldersAndThoseThereStay) {
    put("Beat/kick.wav", "kick");
    put("Beat/media/snare.wav", "snare");
    put("Beat/sketches/hat.wav", "hat");
    put("Beat/main.qorpat", kEmptyPatcher);
    put("Beat/openactions.txt", "");
    put("Beat/.hidden.wav", "h");
    object *p = open("Beat", "Beat.qorproj", "{ }"); // organised fully on opening
    ASSERT_NE(p, nullptr);
    const auto t = tree();
    for (const char *moved : {"media/kick.wav", "media/snare.wav", "media/hat.wav",
                              "patchers/main.qorpat", "openactions.txt", ".hidden.wav",
                              "Beat.qorproj", "sketches"})
        EXPECT_TRUE(has(t, moved)) << moved;
    for (const char *gone : {"kick.wav", "sketches/hat.wav", "main.qorpat"})
        EXPECT_FALSE(has(t, gone)) << gone;
    EXPECT_EQ(temp.text("Beat/media/kick.wav"), "kick");
    // Nothing left to do: the second pass moves nothing.
    EXPECT_FALSE(qor::project::project_organize(rec(p), true));
}

TEST_F(ProjectOrganize, ClashesMergeOnlyEqualBytesAndOtherwiseKeepBoth) {
    // Same size and date: equal bytes merge; other bytes are both kept.
    put("Beat/media/same.wav", "abcd");
    put("Beat/same.wav", "abcd");
    put("Beat/media/twin.wav", "abcd");
    put("Beat/twin.wav", "wxyz");
    put("Beat/media/deep.wav", "deep-in-media");
    put("Beat/elsewhere/deep.wav", "deep-elsewhere");
    for (const char *name : {"Beat/media/same.wav", "Beat/same.wav", "Beat/media/twin.wav",
                             "Beat/twin.wav"})
        stamp(name);
    qor::test::PostCapture posts;
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    const auto t = tree();
    EXPECT_FALSE(has(t, "same.wav"));
    EXPECT_EQ(posts.count("Multiple identical files named same.wav were found in the project "
                          "folder. Merged to media.",
                          POST_KIND_WARNING),
              1u);
    // The root copy with other bytes goes into duplicates/duplicates_<date>.
    EXPECT_FALSE(has(t, "twin.wav"));
    EXPECT_EQ(temp.text("Beat/media/twin.wav"), "abcd");
    std::string aside;
    for (const auto &name : t)
        if (name.rfind("duplicates/duplicates_", 0) == 0 && name.size() > 9 &&
            name.compare(name.size() - 9, 9, "/twin.wav") == 0)
            aside = name;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(temp.text("Beat/" + aside), "wxyz");
    EXPECT_EQ(posts.count("Multiple files named twin.wav were found in the project folder. The "
                          "copy in the root was disabled to duplicates_",
                          POST_KIND_WARNING),
              1u);
    // Outside the root a clash stays where it is, with the bug message.
    EXPECT_EQ(temp.text("Beat/elsewhere/deep.wav"), "deep-elsewhere");
    EXPECT_EQ(temp.text("Beat/media/deep.wav"), "deep-in-media");
    EXPECT_EQ(posts.count("Multiple files named deep.wav were found in the project folder (this "
                          "one in media). Please remove or rename any unused copies.",
                          POST_KIND_BUG),
              1u);
}

TEST_F(ProjectOrganize, EmptiedCategoryFoldersGoAndOtherFoldersStay) {
    put("Beat/data/loop.wav", "loop");      // "data" empties: deleted
    put("Beat/sketches/idea.wav", "idea"); // "sketches" empties: kept
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    const auto t = tree();
    EXPECT_FALSE(has(t, "data"));
    EXPECT_TRUE(has(t, "sketches"));
    EXPECT_TRUE(has(t, "media/loop.wav"));
    EXPECT_TRUE(has(t, "media/idea.wav"));
}

TEST_F(ProjectOrganize, IgnoredPackageAndSlotFoldersAreLeftAlone) {
    put("Beat/kept/.qorignore", "");
    put("Beat/kept/a.wav", "a");
    put("Beat/kept/below/b.wav", "b");
    put("Beat/pkg/package.json", R"({ "name" : "pkg", "version" : "1.0.0" })");
    put("Beat/pkg/c.wav", "c");
    put("Beat/notpkg/package.json", R"({ "name" : "half" })");
    put("Beat/notpkg/d.wav", "d");
    put("Beat/slot/e.wav", "e");
    put("Beat/_ConsolidateTemp/f.wav", "f");
    put("Beat/duplicates/g.wav", "g");
    folder("Beat/slot");
    const std::string document = R"({ "searchpath" : { "0" : { "bootpath" : ")" +
                                 temp.full("Beat/slot") +
                                 R"(", "recursive" : 1, "enabled" : 1 } } })";
    object *p = open("Beat", "Beat.qorproj", document);
    ASSERT_NE(p, nullptr);
    const auto t = tree();
    for (const char *kept : {"kept/a.wav", "kept/below/b.wav", "pkg/c.wav", "slot/e.wav",
                             "_ConsolidateTemp/f.wav", "duplicates/g.wav", "media/d.wav"})
        EXPECT_TRUE(has(t, kept)) << kept;
    EXPECT_FALSE(has(t, "notpkg/d.wav"));
}

TEST_F(ProjectOrganize, WithoutTheFullPassOnlyItemsMoveAndAutoOrganiseOffFreesTheWatchers) {
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    ProjectRecord *x = rec(p);
    EXPECT_NE(x->watchers[0], nullptr) << "the project folder is watched";
    EXPECT_EQ(x->watchers[1], nullptr) << "no \"patchers\" folder yet";
    put("Beat/loose.wav", "loose");
    put("Beat/item.wav", "item");
    DataSpec *d =
        qor::project::project_create_dataspec_forfile(x, "item.wav", folder("Beat"), 1, 1, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(qor::project::project_add_dataspec(x, d));
    EXPECT_TRUE(qor::project::project_organize(x, false));
    auto t = tree();
    EXPECT_TRUE(has(t, "media/item.wav"));
    EXPECT_TRUE(has(t, "loose.wav"));
    // Its watcher follows it.
    ASSERT_NE(d->watcher, nullptr);
    EXPECT_EQ(object_attr_getlong(d->watcher, gensym("path")), folder("Beat/media"));
    EXPECT_NE(x->watchers[2], nullptr) << "\"media\" is watched now";
    object_attr_setlong(p, gensym("autoorganize"), 0);
    for (object *w : x->watchers)
        EXPECT_EQ(w, nullptr);
}

// The watcher's clock runs on the scheduler, whose timer the test holds
// still and moves by hand. It starts where the real clock stands, so the
// scheduler's time, which never goes back, is left ahead of the real one
// only by the little this test moves it.
class ProjectWatching : public ::testing::Test {
protected:
    // Read by the folder notifications' thread too.
    static inline std::atomic<double> s_now{0.0};
    void SetUp() override {
        fileformat_init();
        jpatcher_api_init();
        project_init();
        add_media_rows();
        saved_ = qor::runtime_seams();
        t0 = std::max(qor::timer_now(), clock_returntime());
        s_now = t0;
        qor::runtime_seams().timer_now = [] { return s_now.load(); };
        sched_poll(1);
        sched_setpollthrottle(1000000, &throttle_);
        fs::create_directories(temp.full("Beat"));
        // Twenty sound items the project expects before their files exist.
        std::string items;
        for (int i = 0; i < 20; i++)
            items += std::string(i ? ", " : "") + "\"take" + std::to_string(i) +
                     ".wav\" : { \"kind\" : \"audiofile\", \"local\" : 1 }";
        temp.put("Beat/Beat.qorproj", "{ \"contents\" : { \"media\" : { " + items + " } } }");
        ASSERT_EQ(path_frompathname((temp.full("Beat") + "/").c_str(), &beat, nullptr), 0);
        project = project_load("Beat.qorproj", beat);
        ASSERT_NE(project, nullptr);
    }
    void TearDown() override {
        if (project)
            object_free(project);
        qor::test::drain_queues();
        qor::project::default_folders_cleanup();
        sched_setpollthrottle(throttle_, nullptr);
        qor::runtime_seams() = saved_;
    }
    // Waits until the folder notifications told of something since
    // `before`, then until they stay quiet a little.
    static bool wait_for_notices(uint64_t before) {
        using namespace std::chrono;
        const auto give_up = steady_clock::now() + seconds(5);
        while (qor::folder_notify_delivered() == before)
            if (steady_clock::now() > give_up)
                return false;
            else
                std::this_thread::sleep_for(milliseconds(2));
        for (uint64_t seen = 0; seen != qor::folder_notify_delivered();) {
            seen = qor::folder_notify_delivered();
            std::this_thread::sleep_for(milliseconds(40));
        }
        return true;
    }
    void run_until(double t) {
        s_now = t0 + t;
        sched_poll(1);
        qor::test::drain_queues();
    }

    qor::test::TempFolder temp{"qor_project_watch"};
    int16_t beat = 0;
    object *project = nullptr;
    qlong throttle_ = 0;
    double t0 = 0;
    qor::RuntimeSeams saved_{};
};

TEST_F(ProjectWatching, AnItemsFileWrittenIntoTheProjectFolderIsSortedAndStillFound) {
    ProjectRecord *x = qor::project::record(project);
    ASSERT_NE(x, nullptr);
    const qlong passes = x->organizepasses;
    ASSERT_TRUE(qor::project::item_find_anycase(x, "take7.wav")->missing);
    // A burst of files within the settling time costs one pass; a file
    // that is no item stays where it was written.
    const uint64_t before = qor::folder_notify_delivered();
    for (int i = 0; i < 20; i++)
        temp.put("Beat/take" + std::to_string(i) + ".wav", "take");
    temp.put("Beat/stray.wav", "stray");
    ASSERT_TRUE(wait_for_notices(before));
    run_until(999.0);
    EXPECT_TRUE(fs::exists(temp.full("Beat/take0.wav"))) << "not before the clock settles";
    run_until(1000.0);
    EXPECT_EQ(x->organizepasses, passes + 1);
    EXPECT_FALSE(fs::exists(temp.full("Beat/take0.wav")));
    EXPECT_TRUE(fs::exists(temp.full("Beat/media/take19.wav")));
    EXPECT_TRUE(fs::exists(temp.full("Beat/stray.wav")));
    EXPECT_FALSE(qor::project::item_find_anycase(x, "take7.wav")->missing);
    // The project still finds it, now in "media", once the burst moved in.
    x->cachestale = 0;
    char name[PATH_CHARS_MAX] = "take7.wav";
    int16_t where = 0;
    ASSERT_EQ(qor::project::doresolvefile(x, name, &where, false), 0);
    int16_t media = 0;
    ASSERT_EQ(path_getpath(beat, "media", &media), 0);
    EXPECT_EQ(where, media);
}

// Counts the "modified" notices a client hears.
struct ModifiedListener {
    object ob;
    int modified;
};

void modified_notify(ModifiedListener *l, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("modified"))
        l->modified++;
}

qorclass *modified_listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("project_test_modified_listener", nullptr, nullptr,
                                sizeof(ModifiedListener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(modified_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(ProjectWatching, AChangedItemFileIsToldAndANameThatIsNoItemDoesNothing) {
    ProjectRecord *x = qor::project::record(project);
    fs::create_directories(temp.full("Beat/media"));
    temp.put("Beat/media/kick.wav", "1");
    int16_t media = 0;
    ASSERT_EQ(path_getpath(beat, "media", &media), 0);
    DataSpec *d = nullptr;
    ASSERT_EQ(qor::project::project_add_file(x, "kick.wav", media, nullptr, &d), 1);
    ASSERT_NE(d->watcher, nullptr);
    auto *l = static_cast<ModifiedListener *>(object_alloc(modified_listener_class()));
    l->modified = 0;
    ASSERT_EQ(object_attach_byptr_register(l, project, gensym("nobox")), 0);
    const qlong items = qor::project::item_count(x);
    object_method(project, gensym("filechanged"), const_cast<char *>("nothing.wav"), nullptr);
    EXPECT_EQ(qor::project::item_count(x), items);
    EXPECT_EQ(l->modified, 0);
    // The item's watcher tells the project once the clock settles.
    const uint64_t before = qor::folder_notify_delivered();
    temp.put("Beat/media/kick.wav", "22");
    fs::last_write_time(temp.full("Beat/media/kick.wav"),
                        fs::file_time_type(std::chrono::seconds(1700000100)));
    ASSERT_TRUE(wait_for_notices(before));
    run_until(1100.0);
    EXPECT_EQ(l->modified, 1);
    EXPECT_EQ(qor::project::item_find_anycase(x, "kick.wav"), d);
    object_detach_byptr(l, project);
    object_free(l);
}

} // namespace
