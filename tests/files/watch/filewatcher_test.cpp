// File watchers: a burst of changes tells the owner once, a second after
// the last; a file whose date did not move tells nothing; folders and
// subfolders; starting and stopping again and again; refusals. Real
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
