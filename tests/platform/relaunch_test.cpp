// The restart helper end to end: it waits until the quitting process has
// ended, then becomes the program, started with the arguments it was
// given; a stand-in script plays the program and writes down what it saw.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include "platform/processes/relaunch.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace qor::platform;

class Relaunch : public ::testing::Test {
protected:
    void SetUp() override {
        // The stand-in notes whether the old process had finished (its
        // last act is writing "ended") and then its argument vector.
        folder.put("program", "#!/bin/sh\n"
                              "cat '" + folder.full("ended") + "' > '" + folder.full("seen") +
                                  "' 2>/dev/null || echo running > '" + folder.full("seen") + "'\n"
                              "printf '[%s]\\n' \"$0\" \"$@\" >> '" + folder.full("seen") + "'\n");
        chmod(folder.full("program").c_str(), 0755);
    }

    // A process that ends, writing "ended" last, once its pipe is closed.
    pid_t quitting_process(int &release) {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); // the helper must not hold it open
        const std::string marker = folder.full("ended");
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[1]);
            char c;
            while (read(fds[0], &c, 1) > 0) {
            }
            FILE *f = fopen(marker.c_str(), "w");
            if (f) {
                fputs("ended\n", f);
                fclose(f);
            }
            _exit(0);
        }
        close(fds[0]);
        release = fds[1];
        return pid;
    }

    static int exit_status(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    qor::test::TempFolder folder{"qor_relaunch"};
};

TEST_F(Relaunch, TheProgramStartsAgainOnlyAfterTheOldProcessEnded) {
    int release = -1;
    const pid_t old = quitting_process(release);
    const pid_t helper = relaunch_spawn(QOR_RELAUNCH_HELPER, folder.full("program"), old,
                                        {"one", "two words", "--flag", "$HOME;x"});
    ASSERT_GT(helper, 0);
    close(release);
    EXPECT_EQ(exit_status(old), 0);
    EXPECT_EQ(exit_status(helper), 0); // the helper became the stand-in
    EXPECT_EQ(folder.text("seen"), "ended\n[" + folder.full("program") +
                                      "]\n[one]\n[two words]\n[--flag]\n[$HOME;x]\n");
}

TEST_F(Relaunch, AProcessAlreadyGoneIsNotWaitedFor) {
    int release = -1;
    const pid_t old = quitting_process(release);
    close(release);
    exit_status(old);
    const pid_t helper = relaunch_spawn(QOR_RELAUNCH_HELPER, folder.full("program"), old, {});
    ASSERT_GT(helper, 0);
    EXPECT_EQ(exit_status(helper), 0);
    EXPECT_EQ(folder.text("seen"), "ended\n[" + folder.full("program") + "]\n");
}

TEST_F(Relaunch, OnlyAnExecutableHelperNamedInFullIsStarted) {
    folder.put("plain", "not a program");
    for (const std::string &helper :
         {std::string(), std::string("qor-relaunch"), folder.full("missing"), folder.full("plain"),
          folder.dir})
        EXPECT_EQ(relaunch_start(helper, folder.full("program"), getpid(), {}), -1) << helper;
    EXPECT_EQ(relaunch_arguments("/h", "/bin/qor", 42, {"a"}),
              (std::vector<std::string>{"/h", "/bin/qor", "42", "a"}));
}

TEST_F(Relaunch, TheHelperRefusesWhatItCannotUse) {
    // A program that is no full name, a process id that is no number.
    const std::vector<std::vector<std::string>> calls = {
        {"program", "1"}, {folder.full("program"), "x1"}, {folder.full("program"), "-5"},
        {folder.full("program")}};
    for (const std::vector<std::string> &args : calls) {
        std::vector<std::string> argv{QOR_RELAUNCH_HELPER};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> raw;
        for (std::string &a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execv(raw[0], raw.data());
            _exit(127);
        }
        EXPECT_EQ(exit_status(pid), 2) << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(folder.full("seen")));
}

} // namespace
