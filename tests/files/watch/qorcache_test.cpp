// The cache folder and its index: recording which source a cache file was
// made from and telling when it went stale; the index read back from the
// last run, or started empty when unreadable; written only by the main
// thread's queue, whole or not at all, however many threads record uses.
#include "files/paths/path_internal.h"
#include "files/watch/watch_internal.h"
#include "platform/files/scoped_file_calls.h"
#include "support/temp_folder.h"
#include "tests/files/watch/emptied_cache.h"
#include "tests/runtime/runtime_fixture.h"

#include "qor/dictionary.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/qorcache.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::test::RuntimeTest;
using qor::test::TempFolder;

// Each test starts with no cache folder and a forgotten index, and with one source file in a
// temporary folder of its own.
class QorCacheTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        cache_dir = qor::test::emptied_cache_folder();
        // An empty name means there is no preferences folder. Stopping here keeps the tests from
        // building file names on an empty folder name.
        ASSERT_FALSE(cache_dir.empty());
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
        temp.put("source.txt", "data");
    }
    void TearDown() override {
        qor::qorcache_reset();
        RuntimeTest::TearDown();
    }

    std::string index_text() const { return read(cache_dir + "/cacheinfo.json"); }
    // A file that cannot be opened reads as an empty string, so tests check for empty text before
    // they rely on the content.
    static std::string read(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sets a fixed date instead of the current one, so two calls with different seconds differ by
    // whole seconds however fast the test runs.
    void touch_source(int second) {
        fs::last_write_time(temp.full("source.txt"),
                            fs::file_time_type(std::chrono::seconds(1700000000 + second)));
    }

    TempFolder temp{"qor_cache"};
    std::string cache_dir;
    int16_t folder = 0;
};

TEST_F(QorCacheTest, TellsWhetherACacheFileStillStandsForItsSource) {
    touch_source(1);
    EXPECT_EQ(qorcache_checkfile("source.cache", folder, "source.txt"), 0); // unknown
    qorcache_usefile("source.cache", folder, "source.txt");
    EXPECT_EQ(qorcache_checkfile("source.cache", folder, "source.txt"), 1);
    EXPECT_EQ(qorcache_checkfile("source.cache", 0, nullptr), 1); // known at all
    EXPECT_EQ(qorcache_checkfile("other.cache", 0, nullptr), 0);

    // Another source of the same date, a changed date, a vanished source.
    temp.put("twin.txt", "data");
    // The twin has the same content and date, so only its path can tell the two sources apart: a
    // matching date alone is not enough.
    fs::last_write_time(temp.full("twin.txt"), fs::last_write_time(temp.full("source.txt")));
    EXPECT_EQ(qorcache_checkfile("source.cache", folder, "twin.txt"), 0);
    touch_source(2);
    EXPECT_EQ(qorcache_checkfile("source.cache", folder, "source.txt"), 0);
    // Recording the use again takes over the new date, which makes the same cache file current
    // once more.
    qorcache_usefile("source.cache", folder, "source.txt");
    EXPECT_EQ(qorcache_checkfile("source.cache", folder, "source.txt"), 1);
    fs::remove(temp.full("source.txt"));
    EXPECT_EQ(qorcache_checkfile("source.cache", folder, "source.txt"), 0);

    EXPECT_EQ(qorcache_checkfile(nullptr, 0, nullptr), 0);
    qorcache_usefile(nullptr, folder, "source.txt");
    qorcache_usefile("", folder, "source.txt");
    dictionary *index = qor::qorcache_copyindex();
    ASSERT_NE(index, nullptr);
    // One entry is left: "source.cache" was recorded twice under one key, asking about
    // "other.cache" added nothing, and neither did the calls without a name.
    EXPECT_EQ(dictionary_getentrycount(index), 1);
    // The index was handed out as a copy, which the caller has to free.
    object_free(index);
}

TEST_F(QorCacheTest, OnlyTheMainThreadQueueWritesTheIndex) {
    // The fixture removed the folder, so asking for its path is what makes it again.
    int16_t cache = qorcache_getpath();
    ASSERT_NE(cache, 0);
    EXPECT_TRUE(fs::is_directory(cache_dir));
    touch_source(3);
    qorcache_usefile("a.cache", folder, "source.txt");
    EXPECT_FALSE(fs::exists(cache_dir + "/cacheinfo.json")) << "written at once";
    // Recording a use only queues the write; running the queues here, on the main thread, carries
    // it out.
    qor::test::drain_queues();
    const std::string text = index_text();
    ASSERT_FALSE(text.empty());

    // Keys of a new entry in their order; the source's own full name.
    size_t last = text.find("\"last_accessed\""), path = text.find("\"path\""),
           modified = text.find("\"modified\"");
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_LT(last, path);
    EXPECT_LT(path, modified);
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(folder, "source.txt", full), 0);
    EXPECT_NE(text.find(full), std::string::npos) << text;
    EXPECT_EQ(fs::directory_iterator(cache_dir)->path().filename(), "cacheinfo.json")
        << "a temporary file was left";
}

// Every name is unique, from "t0_0.cache" to "t7_39.cache", so 8 times 40 uses must give 320
// entries; a lost update would show as a smaller count.
TEST_F(QorCacheTest, UsesFromManyThreadsAllReachTheFile) {
    constexpr int kThreads = 8, kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(i) + ".cache";
                qorcache_usefile(name.c_str(), folder, "source.txt");
                // Every eighth round also asks about the entry, so look-ups run among the other
                // threads' additions.
                if (i % 8 == 0)
                    qorcache_checkfile(name.c_str(), folder, "source.txt");
            }
        });
    // The main thread writes while the others record.
    for (int i = 0; i < 20; ++i)
        qor::test::drain_queues();
    // The threads must be done before the last drain, or uses recorded after it would be missing
    // from the file read below.
    for (std::thread &t : threads)
        t.join();
    qor::test::drain_queues();

    dictionary *back = dictionary_fromjson(index_text().c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dictionary_getentrycount(back), kThreads * kEach);
    object_free(back);
}

TEST_F(QorCacheTest, TheIndexOfTheLastRunIsReadAndABadOneStartsEmpty) {
    // The test writes the index itself before any cache call could make the folder.
    fs::create_directories(cache_dir);
    struct Case {
        const char *text;
        qlong known;
    } cases[] = {
        {"{ \"kept.cache\" : { \"last_accessed\" : 1, \"path\" : \"x\", \"modified\" : 2 } }", 1},
        {"{ \"kept.cache\" : ", 0},
        {"[ 1, 2 ]", 0},
        {"\xff\xfe\x00garbage", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        // Forgets the index in memory, so that the next look-up has to read the file written
        // below.
        qor::qorcache_reset();
        std::ofstream(cache_dir + "/cacheinfo.json", std::ios::binary) << c.text;
        EXPECT_EQ(qorcache_checkfile("kept.cache", 0, nullptr), c.known) << c.text;
        // Whatever was read, the next write leaves a readable index.
        qorcache_usefile("new.cache", 0, nullptr);
        qor::test::drain_queues();
        dictionary *back = dictionary_fromjson(index_text().c_str());
        ASSERT_NE(back, nullptr) << c.text;
        // The new entry is added to what was read: 2 entries after the readable index, 1 after
        // those that started empty. "[ 1, 2 ]" is valid JSON but not a dictionary, so it counts as
        // unreadable.
        EXPECT_EQ(dictionary_getentrycount(back), 1 + c.known) << c.text;
        object_free(back);
    }
}

// The two faults strike at different points: a refused write stops the new text from reaching the
// disk, and a refused rename stops it from replacing the old index. After both, the old file must
// be unchanged.
TEST_F(QorCacheTest, AFailedWriteLeavesTheLastIndexWhole) {
    qorcache_usefile("first.cache", folder, "source.txt");
    qor::test::drain_queues();

    struct Fault {
        const char *what;
        qor::FileCalls calls;
    };
    // Starts from the calls in use and changes one of them, so the rest of the file work is real.
    qor::FileCalls disk_full = qor::file_calls();
    disk_full.write = [](int, const void *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    qor::FileCalls no_rename = qor::file_calls();
    no_rename.rename = [](const char *, const char *) {
        errno = EIO;
        return -1;
    };
    for (const Fault &f : {Fault{"disk full", disk_full}, Fault{"rename refused", no_rename}}) {
        // Read anew in each pass, since the second one starts from an index that already holds
        // "disk full.cache".
        const std::string before = index_text();
        ASSERT_FALSE(before.empty());
        const std::string name = std::string(f.what) + ".cache";
        qorcache_usefile(name.c_str(), folder, "source.txt");
        {
            // The fault lasts only for this block. The index is written directly here so that its
            // result can be checked, while the write queued by the recorded use still waits.
            qor::ScopedFileCalls fault(f.calls);
            EXPECT_NE(qor::qorcache_writeindex(), 0) << f.what;
        }
        EXPECT_EQ(index_text(), before) << f.what;
        size_t entries = 0;
        for (auto &e : fs::directory_iterator(cache_dir)) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << f.what << ": a temporary file was left";
        qor::test::drain_queues(); // the queued write, now without the fault
        // The failed write did not lose the entry: it stayed in memory and reaches the file with
        // the next write.
        EXPECT_NE(index_text().find(name), std::string::npos) << f.what;
    }
}

} // namespace
