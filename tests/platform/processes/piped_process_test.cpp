/*
** tests/platform/processes/piped_process_test.cpp
** A child with piped output and error: lines of each stream kept apart and
** in order, the unterminated last line, long lines in pieces, arguments
** passed as they are with no shell, a failed exec, one child at a time,
** and the end: a child that stops on request, and one that ignores it and
** is killed once the grace time is over.
*/
#include "platform/processes/piped_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qor::platform::PipedProcess;
using Lines = std::vector<std::pair<int, std::string>>;

// Polls until the child has ended and both pipes are read out, as the
// owner's timer would.
Lines collect(PipedProcess &p, int seconds = 10) {
    Lines lines;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const bool alive = p.running();
        p.poll([&](PipedProcess::Stream s, const std::string &l) { lines.emplace_back(s, l); });
        if (!alive || std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    p.poll([&](PipedProcess::Stream s, const std::string &l) { lines.emplace_back(s, l); });
    return lines;
}

std::string sh() { return qor::platform::find_program("sh"); }

TEST(PipedProcess, KeepsStreamsApartWithTheirLinesInOrder) {
    ASSERT_FALSE(sh().empty());
    PipedProcess p;
    ASSERT_TRUE(p.start(sh(), {"sh", "-c", "echo port 9000; echo oops >&2; echo two; printf tail"}));
    const Lines lines = collect(p);
    Lines out, err;
    for (const auto &l : lines)
        (l.first == PipedProcess::output ? out : err).push_back(l);
    EXPECT_EQ(out, (Lines{{1, "port 9000"}, {1, "two"}, {1, "tail"}}));
    EXPECT_EQ(err, (Lines{{2, "oops"}}));
    ASSERT_TRUE(WIFEXITED(p.status()));
    EXPECT_EQ(WEXITSTATUS(p.status()), 0);
}

TEST(PipedProcess, PassesArgumentsAsTheyAreAndReportsAFailedExec) {
    const std::string printf_path = qor::platform::find_program("printf");
    ASSERT_FALSE(printf_path.empty());
    PipedProcess p;
    // Words a shell would act on come back untouched.
    const std::vector<std::string> words = {"a; rm -rf x", "$(id)", "`id`", "two  spaces", "*"};
    std::vector<std::string> argv = {"printf", "%s\\n"};
    argv.insert(argv.end(), words.begin(), words.end());
    ASSERT_TRUE(p.start(printf_path, argv));
    Lines expected;
    for (const std::string &w : words)
        expected.emplace_back(1, w);
    EXPECT_EQ(collect(p), expected);

    ASSERT_TRUE(p.start("/nonexistent/program", {"program"}));
    EXPECT_TRUE(collect(p).empty());
    ASSERT_TRUE(WIFEXITED(p.status()));
    EXPECT_EQ(WEXITSTATUS(p.status()), 127);
    EXPECT_EQ(qor::platform::find_program("no-such-program-anywhere"), "");
}

TEST(PipedProcess, CutsLongLinesIntoPieces) {
    PipedProcess p;
    const size_t n = PipedProcess::max_line + 10;
    ASSERT_TRUE(p.start(sh(), {"sh", "-c", "head -c " + std::to_string(n) + " /dev/zero | tr '\\0' x; echo"}));
    const Lines lines = collect(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, std::string(PipedProcess::max_line, 'x'));
    EXPECT_EQ(lines[1].second, std::string(10, 'x'));
}

TEST(PipedProcess, RunsOneChildAtATimeAndEndsItOnRequestOrByForce) {
    struct {
        const char *script;
        int signal;
        bool grace_used;
    } cases[] = {
        {"echo ready; exec sleep 30", SIGTERM, false},
        {"trap '' TERM; echo ready; exec sleep 30", SIGKILL, true},
    };
    const auto grace = std::chrono::milliseconds(300);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        PipedProcess p;
        ASSERT_TRUE(p.start(sh(), {"sh", "-c", c.script}));
        bool ready = false;
        for (int i = 0; i < 2000 && !ready; i++) {
            p.poll([&](PipedProcess::Stream, const std::string &l) { ready = l == "ready"; });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(ready);
        EXPECT_TRUE(p.running());
        EXPECT_FALSE(p.start(sh(), {"sh", "-c", "true"})) << "a second child while the first runs";
        const auto t0 = std::chrono::steady_clock::now();
        p.end(grace);
        const auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_FALSE(p.running());
        ASSERT_TRUE(WIFSIGNALED(p.status()));
        EXPECT_EQ(WTERMSIG(p.status()), c.signal);
        if (c.grace_used)
            EXPECT_GE(took, grace);
        else
            EXPECT_LT(took, grace);
    }
}

} // namespace
