// Folder notifications: changes of every kind inside a watched folder
// reach each subscriber on the reader thread; subscriptions to one folder
// share its watch and end one by one; after an unsubscription returns, its
// function is never called again, even while changes keep coming.
#include "platform/files/folder_notify.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::test::TempFolder;

void count(void *n) { static_cast<std::atomic<int> *>(n)->fetch_add(1); }

bool wait_until(const std::atomic<int> &n, int at_least) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (n.load() < at_least)
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

TEST(FolderNotify, EveryKindOfChangeReachesEachSubscriber) {
    TempFolder temp("qor_notify");
    fs::create_directory(temp.full("sub"));
    std::atomic<int> a{0}, b{0};
    uint64_t first = qor::folder_notify_subscribe(temp.dir, count, &a);
    uint64_t second = qor::folder_notify_subscribe(temp.dir, count, &b);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);

    // Made, written, given a new date, renamed, removed; a folder made.
    const std::function<void()> changes[] = {
        [&] { temp.put("x", "1"); },
        [&] { fs::last_write_time(temp.full("x"), fs::file_time_type(std::chrono::seconds(1))); },
        [&] { fs::rename(temp.full("x"), temp.full("y")); },
        [&] { fs::remove(temp.full("y")); },
        [&] { fs::create_directory(temp.full("new")); },
    };
    for (const auto &change : changes) {
        int before_a = a.load(), before_b = b.load();
        change();
        EXPECT_TRUE(wait_until(a, before_a + 1));
        EXPECT_TRUE(wait_until(b, before_b + 1));
    }

    // A change inside a subfolder is not one of this folder's.
    qor::folder_notify_unsubscribe(second);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int quiet_a = a.load(), quiet_b = b.load();
    temp.put("sub/inner", "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(a.load(), quiet_a);

    // The other subscription still hears the folder.
    temp.put("z", "1");
    EXPECT_TRUE(wait_until(a, quiet_a + 1));
    EXPECT_EQ(b.load(), quiet_b);
    qor::folder_notify_unsubscribe(first);
    qor::folder_notify_unsubscribe(first); // twice, and unknown handles
    qor::folder_notify_unsubscribe(0);
}

TEST(FolderNotify, RefusesWhatIsNoFolder) {
    TempFolder temp("qor_notify");
    temp.put("file", "1");
    std::atomic<int> n{0};
    EXPECT_EQ(qor::folder_notify_subscribe(temp.full("file"), count, &n), 0u);
    EXPECT_EQ(qor::folder_notify_subscribe(temp.full("missing"), count, &n), 0u);
    EXPECT_EQ(qor::folder_notify_subscribe("", count, &n), 0u);
    EXPECT_EQ(qor::folder_notify_subscribe(temp.dir, nullptr, &n), 0u);
}

TEST(FolderNotify, NoCallAfterTheUnsubscriptionReturns) {
    TempFolder temp("qor_notify");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            temp.put("busy", std::to_string(i));
    });
    for (int round = 0; round < 30; ++round) {
        // The counter dies with the subscription: a late call would touch
        // freed memory.
        auto n = std::make_unique<std::atomic<int>>(0);
        uint64_t h = qor::folder_notify_subscribe(temp.dir, count, n.get());
        ASSERT_NE(h, 0u);
        wait_until(*n, 1);
        qor::folder_notify_unsubscribe(h);
    }
    stop = true;
    writer.join();
}

} // namespace
