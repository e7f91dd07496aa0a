// File watchers: a burst of changes tells the owner once, a second after
// the last; a file whose date did not move tells nothing; folders and
// subfolders; many watchers of one folder, each hearing its own file
// change, appear and go; a folder made again, joined anew or followed by
// a started watcher; starting and stopping
// again and again; refusals. Real
// folder notifications arrive on their own thread; the test waits for
// them briefly and moves the scheduler's time by hand.
#include "core/classes/class_record.h"
#include "files/watch/watch_internal.h"
#include "platform/files/folder_notify.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "tests/runtime/runtime_fixture.h"

#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/filewatcher.h"
#include "qor/path.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::test::PostCapture;
using qor::test::RuntimeTest;
using qor::test::TempFolder;

struct Notice {
    std::string name;
    int16_t path;
    double at;
};

struct Watched {
    object ob;
    std::vector<Notice> *notices;
};

void *watched_filechanged(Watched *x, const char *name, void *path) {
    x->notices->push_back({name ? name : "", int16_t(intptr_t(path)), clock_returntime()});
    return nullptr;
}

qorclass *watched_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("filewatcher_test_owner", nullptr, nullptr, sizeof(Watched), nullptr, 0);
        class_addmethod(k, qor::as_method(watched_filechanged), "filechanged", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class FileWatcherTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        sched_setpollthrottle(1000000, &throttle_);
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
        owner = static_cast<Watched *>(object_alloc(watched_class()));
        owner->notices = &notices;
    }
    void TearDown() override {
        for (object *w : watchers)
            object_free(w);
        object_free(owner);
        sched_setpollthrottle(throttle_, nullptr);
        RuntimeTest::TearDown();
    }

    object *watch(int16_t path, const char *name) {
        object *w = filewatcher_new(&owner->ob, path, name);
        if (w)
            watchers.push_back(w);
        return w;
    }

    // Waits until the folder notifications told of something since
    // `before`, and then until they stay quiet a little, so that no
    // late notice moves the clock after the test moved the time.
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

    // Writes the file and gives it a modification time `second` seconds
    // after a fixed moment, so every write has a date of its own.
    void write(const std::string &name, const std::string &text, int second) {
        uint64_t before = qor::folder_notify_delivered();
        temp.put(name, text);
        fs::last_write_time(temp.full(name),
                            fs::file_time_type(std::chrono::seconds(1700000000 + second)));
        ASSERT_TRUE(wait_for_notices(before)) << "no notice of " << name;
    }

    // Moves the time to t ms after the test began and runs what came due.
    void run_until(double t) {
        poll_at(t0 + t);
        qor::test::drain_queues();
    }

    TempFolder temp{"qor_watch"};
    int16_t folder = 0;
    Watched *owner = nullptr;
    std::vector<Notice> notices;
    std::vector<object *> watchers;
    qlong throttle_ = 0;
};

TEST_F(FileWatcherTest, ABurstOfChangesTellsOnceASecondAfterTheLast) {
    temp.put("song.txt", "0");
    object *w = watch(folder, "song.txt");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);
    EXPECT_EQ(object_attr_getlong(w, gensym("started")), 1);

    // Three saves 400 ms apart, each seen before the time moves on.
    for (int i = 1; i <= 3; ++i) {
        write("song.txt", std::to_string(i), i);
        run_until(400.0 * i);
    }
    EXPECT_TRUE(notices.empty());
    run_until(800.0 + 999.0); // the last notice came at 800 ms
    EXPECT_TRUE(notices.empty());
    run_until(800.0 + 1000.0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, "song.txt");
    EXPECT_EQ(notices[0].path, folder);
    EXPECT_DOUBLE_EQ(notices[0].at, t0 + 1800.0);
    uint64_t date = 0;
    ASSERT_EQ(path_getfilemoddate("song.txt", folder, &date), 0);
    EXPECT_EQ(uint64_t(object_attr_getlong(w, gensym("moddate"))), date);

    run_until(5000.0);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(FileWatcherTest, AFileWhoseDateDidNotMoveTellsNothing) {
    temp.put("same.txt", "a");
    temp.put("other.txt", "a");
    const auto when = fs::last_write_time(temp.full("same.txt"));
    object *w = watch(folder, "same.txt");
    ASSERT_EQ(filewatcher_start(w), 0);

    // A neighbour changes, and the file is rewritten with its old date:
    // notices arrive, the date is what it was.
    write("other.txt", "b", 5);
    uint64_t before = qor::folder_notify_delivered();
    temp.put("same.txt", "b");
    fs::last_write_time(temp.full("same.txt"), when);
    ASSERT_TRUE(wait_for_notices(before));
    run_until(3000.0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(FileWatcherTest, FoldersAndSubfoldersTellEveryChange) {
    fs::create_directory(temp.full("sub"));
    int16_t sub = 0;
    ASSERT_EQ(path_getpath(folder, "sub", &sub), 0);
    object *whole = watch(folder, nullptr);
    object *inner = watch(folder, "sub");
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(object_attr_getlong(inner, gensym("path")), sub);
    ASSERT_EQ(filewatcher_start(whole), 0);
    ASSERT_EQ(filewatcher_start(inner), 0);

    write("new.txt", "x", 1);
    run_until(1000.0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, "");
    EXPECT_EQ(notices[0].path, folder);

    write("sub/inside.txt", "x", 2);
    run_until(2500.0);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].path, sub);
}

// The names of the notices since `from`, sorted.
std::vector<std::string> names_since(const std::vector<Notice> &notices, size_t from) {
    std::vector<std::string> names;
    for (size_t i = from; i < notices.size(); ++i)
        names.push_back(notices[i].name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileWatcherTest, ManyWatchersOfOneFolderEachHearTheirOwnFile) {
    constexpr int kFiles = 40;
    std::vector<object *> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        temp.put(name, "0");
        files.push_back(watch(folder, name.c_str()));
        ASSERT_EQ(filewatcher_start(files.back()), 0);
    }
    object *whole = watch(folder, nullptr);
    ASSERT_EQ(filewatcher_start(whole), 0);

    // A change: its own watcher and the folder's, no other.
    write("f7.txt", "1", 1);
    run_until(1000.0);
    EXPECT_EQ(names_since(notices, 0), (std::vector<std::string>{"", "f7.txt"}));

    // A file appearing: only the folder's watcher.
    size_t seen = notices.size();
    write("new.txt", "1", 2);
    run_until(2000.0);
    EXPECT_EQ(names_since(notices, seen), std::vector<std::string>{""});

    // A watched file removed: its watcher tells it, with no date left.
    seen = notices.size();
    uint64_t before = qor::folder_notify_delivered();
    fs::remove(temp.full("f31.txt"));
    ASSERT_TRUE(wait_for_notices(before));
    run_until(3000.0);
    EXPECT_EQ(names_since(notices, seen), (std::vector<std::string>{"", "f31.txt"}));
    EXPECT_EQ(object_attr_getlong(files[31], gensym("moddate")), 0);

    // Members that stop or go leave the others hearing: the folder's
    // watch is shared, not ended by the first to leave.
    filewatcher_stop(files[0]);
    filewatcher_stop(whole);
    object_free(files[1]);
    watchers.erase(std::find(watchers.begin(), watchers.end(), files[1]));
    seen = notices.size();
    write("f0.txt", "2", 4);
    write("f1.txt", "2", 5);
    write("f2.txt", "2", 6);
    run_until(5000.0);
    EXPECT_EQ(names_since(notices, seen), std::vector<std::string>{"f2.txt"});

    // Every member stopped ends the watch; started again, they hear.
    for (int i = 2; i < kFiles; ++i)
        filewatcher_stop(files[i]);
    seen = notices.size();
    uint64_t witness = qor::folder_notify_subscribe(
        temp.dir, [](void *) {}, nullptr);
    ASSERT_NE(witness, 0u);
    write("f3.txt", "3", 7);
    run_until(7000.0);
    EXPECT_EQ(notices.size(), seen);
    ASSERT_EQ(filewatcher_start(files[3]), 0);
    write("f3.txt", "4", 8);
    qor::folder_notify_unsubscribe(witness);
    run_until(8000.0);
    EXPECT_EQ(names_since(notices, seen), std::vector<std::string>{"f3.txt"});
}

TEST_F(FileWatcherTest, AWatcherStartedInAFolderMadeAgainHearsIt) {
    fs::create_directory(temp.full("sub"));
    temp.put("sub/a.txt", "0");
    int16_t sub = 0;
    ASSERT_EQ(path_getpath(folder, "sub", &sub), 0);
    object *first = watch(sub, "a.txt");
    ASSERT_EQ(filewatcher_start(first), 0);

    // The folder goes, with the first watcher still started in it, and
    // comes back under the same name.
    uint64_t before = qor::folder_notify_delivered();
    fs::remove_all(temp.full("sub"));
    ASSERT_TRUE(wait_for_notices(before));
    fs::create_directory(temp.full("sub"));
    temp.put("sub/b.txt", "0");
    run_until(1500.0);
    const size_t seen = notices.size();

    object *second = watch(sub, "b.txt");
    ASSERT_EQ(filewatcher_start(second), 0);
    write("sub/b.txt", "1", 1);
    run_until(3000.0);
    EXPECT_EQ(names_since(notices, seen), std::vector<std::string>{"b.txt"});
}

TEST_F(FileWatcherTest, AStartedWatcherFollowsItsFolderMadeAgain) {
    fs::create_directory(temp.full("sub"));
    int16_t sub = 0;
    ASSERT_EQ(path_getpath(folder, "sub", &sub), 0);
    object *w = watch(sub, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);

    // Removed and made again (a restore from a backup): the removal is
    // told, and from then on the new folder's changes are.
    uint64_t before = qor::folder_notify_delivered();
    fs::remove_all(temp.full("sub"));
    fs::create_directory(temp.full("sub"));
    ASSERT_TRUE(wait_for_notices(before));
    run_until(1500.0);
    ASSERT_EQ(notices.size(), 1u);
    write("sub/new.txt", "x", 1);
    run_until(3000.0);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].path, sub);
}

TEST_F(FileWatcherTest, StartsAndStopsAgainAndAgain) {
    temp.put("a.txt", "0");
    object *w = watch(folder, "a.txt");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(filewatcher_start(w), 0);
        ASSERT_EQ(filewatcher_start(w), 0); // restarting a started watcher
        filewatcher_stop(w);
        filewatcher_stop(w);
    }
    EXPECT_EQ(object_attr_getlong(w, gensym("started")), 0);

    // A notice pending when the watcher stops is withdrawn with it, and
    // none comes while it is stopped (a witness of its own shows the
    // system told of the change).
    uint64_t witness = qor::folder_notify_subscribe(
        temp.dir, [](void *) {}, nullptr);
    ASSERT_NE(witness, 0u);
    ASSERT_EQ(filewatcher_start(w), 0);
    write("a.txt", "1", 1);
    filewatcher_stop(w);
    write("a.txt", "2", 2);
    qor::folder_notify_unsubscribe(witness);
    run_until(3000.0);
    EXPECT_TRUE(notices.empty());

    ASSERT_EQ(filewatcher_start(w), 0);
    write("a.txt", "3", 3);
    run_until(4000.0);
    EXPECT_EQ(notices.size(), 1u);

    // Freed while started and with a notice pending.
    write("a.txt", "4", 4);
    object_free(w);
    watchers.clear();
    run_until(6000.0);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(FileWatcherTest, RefusesWhatCannotBeWatched) {
    PostCapture posts;
    EXPECT_EQ(filewatcher_start(watch(folder, "missing.txt")), -1);
    EXPECT_EQ(filewatcher_start(watch(3, "on-a-collective.txt")), -1);
    EXPECT_EQ(filewatcher_start(nullptr), -1);
    filewatcher_stop(nullptr);

    // A folder gone since its id was given cannot be referenced.
    fs::create_directory(temp.full("gone"));
    int16_t gone = 0;
    ASSERT_EQ(path_getpath(folder, "gone", &gone), 0);
    fs::remove(temp.full("gone"));
    EXPECT_EQ(filewatcher_start(watch(gone, nullptr)), -1);
    EXPECT_TRUE(posts.contains("can't reference file"));
    EXPECT_EQ(filewatcher_new(&owner->ob, folder, std::string(2048, 'n').c_str()), nullptr);
}

TEST_F(FileWatcherTest, AnOwnerWithoutTheMethodIsToldItDoesNotUnderstand) {
    PostCapture posts;
    static qorclass *plain = [] {
        qorclass *k =
            class_new("filewatcher_test_plain", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *stranger = static_cast<object *>(object_alloc(plain));
    object *w = filewatcher_new(stranger, folder, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);
    filewatcher_callback_fsevents(w);
    run_until(1000.0);
    EXPECT_TRUE(posts.contains("doesn't understand \"filechanged\""));
    object_free(w);
    object_free(stranger);
}

} // namespace
