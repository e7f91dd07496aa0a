/*
** tests/parameters/presets/preset_threads_test.cpp
** Stores on two threads at once, each into its own box: every thread
** collects into its own buffer, so no slot takes another's states.
*/
#include "preset_fixture.h"

#include <atomic>
#include <thread>

namespace qor::test::presets {
namespace {

using PresetThreads = PresetFixture;

TEST_F(PresetThreads, StoresOnTwoThreadsKeepTheirOwnStates) {
    object *other = patcher();
    PresetBox *mine = preset_in(p);
    PresetBox *theirs = preset_in(other);
    for (int i = 0; i < 8; i++) {
        part_in(p, "m", 1);
        part_in(other, "t", 2, Answer::Set);
    }
    const std::string expect_mine = [] {
        std::string s;
        for (int i = 0; i < 8; i++)
            s += std::string(s.empty() ? "" : " ") + "5 @ preset_part int 1";
        return s;
    }();
    const std::string expect_theirs = [] {
        std::string s;
        for (int i = 0; i < 8; i++)
            s += std::string(s.empty() ? "" : " ") + "5 @ preset_part set 2";
        return s;
    }();
    // Storing a first time gives every box its serial on the main thread.
    send(mine, "store", 1);
    send(theirs, "store", 1);
    std::atomic<bool> go{false};
    std::thread scheduler([&] {
        while (!go.load())
            std::this_thread::yield();
        for (qlong n = 1; n <= 200; n++)
            send(theirs, "store", 1 + n % 16);
    });
    go = true;
    for (qlong n = 1; n <= 200; n++)
        send(mine, "store", 1 + n % 16);
    scheduler.join();
    for (qlong n = 1; n <= 16; n++) {
        EXPECT_EQ(slot_text(mine, n), expect_mine) << n;
        EXPECT_EQ(slot_text(theirs, n), expect_theirs) << n;
    }
}

} // namespace
} // namespace qor::test::presets
