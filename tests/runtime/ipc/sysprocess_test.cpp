// Processes: the launch's word splitting, starting real short-lived
// programs (/bin/true, /bin/sh, /bin/sleep), bundles, watching, finding
// and stopping them.
#include "runtime/ipc/ipc_internal.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "qor/sysprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qor::test {
namespace {

namespace fs = std::filesystem;

// The child's raw wait status once it has ended (-1 if it never does
// within a bound only a fault reaches).
int wait_status(qlong pid) {
    // The bound is 3000 polls 5 ms apart, so at least 15 seconds pass before the function gives
    // up.
    for (int i = 0; i < 3000; ++i) {
        int status = 0;
        // Once this answers 0, status holds the raw wait status, which callers must decode with
        // WIFEXITED or WIFSIGNALED before reading a code from it.
        if (!sysprocess_isrunning_with_returnvalue(pid, &status))
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Neither WIFEXITED nor WIFSIGNALED holds for -1, so a timeout fails the caller's check and
    // cannot pass for a real ending.
    return -1;
}

// Remembers each pid started through launch() and ends the survivors in TearDown, so a test that
// leaves early at a failed ASSERT does not leave a 30-second sleep behind.
class SysProcessTest : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        for (qlong pid : started)
            if (sysprocess_isrunning(pid)) {
                kill(pid_t(pid), SIGKILL);
                // SIGKILL cannot be caught or ignored, so this blocking wait ends soon; it also
                // reaps the child, which would otherwise stay a zombie while the test program
                // runs.
                waitpid(pid_t(pid), nullptr, 0);
            }
    }
    qlong launch(const char *path, const char *arguments) {
        qlong pid = sysprocess_launch(path, arguments);
        // A launch that starts nothing gives 0, which must stay off the list: kill() with pid 0
        // signals the whole process group of the tests.
        if (pid > 0)
            started.push_back(pid);
        return pid;
    }
    // A bundle Name.bundle holding a copy of the program as its executable.
    std::string make_bundle(const char *program, const char *name) {
        // The executable must bear the bundle's own name without the extension: "Sleeper" gives
        // Sleeper.bundle/Contents/Linux/Sleeper.
        fs::path bundle = fs::path(folder.dir) / (std::string(name) + ".bundle");
        fs::create_directories(bundle / "Contents" / "Linux");
        // copy_file carries the permission bits over, so the copy can be executed like the
        // original.
        fs::copy_file(program, bundle / "Contents" / "Linux" / name);
        return bundle.string();
    }
    TempFolder folder;
    std::vector<qlong> started;
};

TEST(LaunchSplit, WordsQuotesAndEscapedBlanks) {
    // Two rows are easy to misread. An empty pair of quotes yields no word at all, and an opening
    // quote drops the bare word it interrupts, so lost"kept words" gives just "kept words". Inside
    // quotes a backslash is kept as it stands, while outside them it joins a blank to the word.
    struct Case {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one two\\ three", {"one", "two three"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"a \"quoted part with  blanks\" b", {"a", "quoted part with  blanks", "b"}},
        {"a \"\" b", {"a", "b"}},
        {"lost\"kept words\"", {"kept words"}},
        {"\"as it \\ stands\"", {"as it \\ stands"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as true so that the check below proves launch_split clears the flag itself.
        bool overflow = true;
        EXPECT_EQ(launch_split(c.text, overflow), c.words);
        EXPECT_FALSE(overflow);
    }
}

TEST(LaunchSplit, TwelveWordsAtMost) {
    bool overflow = false;
    std::vector<std::string> words = launch_split("1 2 3 4 5 6 7 8 9 10 11 12", overflow);
    EXPECT_EQ(words.size(), 12u);
    EXPECT_FALSE(overflow);
    // The thirteenth word is dropped, not appended to the twelfth, and the flag is the caller's
    // sign that this happened.
    words = launch_split("1 2 3 4 5 6 7 8 9 10 11 12 13", overflow);
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(words.back(), "12");
    EXPECT_TRUE(overflow);
}

TEST_F(SysProcessTest, TooManyArgumentsAreNamedInAnError) {
    // Has to exist before the launch, since the error is posted during that call.
    PostCapture posted;
    const char *text = "1 2 3 4 5 6 7 8 9 10 11 12 13";
    qlong pid = launch("/bin/true", text);
    // Too many arguments do not stop the launch: the program still starts, and the message quotes
    // the entire argument text, not just the skipped part.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(posted.contains(std::string("sysprocess_launch: too many arguments, skipping ") +
                                text));
    wait_status(pid);
}

TEST_F(SysProcessTest, TheArgumentsReachTheProgram) {
    // The quotes keep "exit 3" together as the one command string sh takes after -c. Split in two,
    // sh would run a bare "exit" and end with 0, so the 3 proves both the splitting and the
    // delivery.
    qlong pid = launch("/bin/sh", "-c \"exit 3\"");
    ASSERT_GT(pid, 0);
    int status = wait_status(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(SysProcessTest, NoExecutableLaunchesNothing) {
    fs::create_directories(fs::path(folder.dir) / "Plain.bundle");
    std::ofstream(fs::path(folder.dir) / "data.txt") << "not a program";
    // In turn: a path that does not exist, a plain folder, a bundle folder with no executable
    // inside, a file without execute permission, and an empty path.
    for (std::string path : {std::string("/nonexistent/program"), fs::path(folder.dir).string(),
                             (fs::path(folder.dir) / "Plain.bundle").string(),
                             (fs::path(folder.dir) / "data.txt").string(), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(sysprocess_launch(path.c_str(), ""), 0);
    }
    EXPECT_EQ(sysprocess_launch(nullptr, ""), 0);
}

TEST_F(SysProcessTest, AChildWhoseExecFailsEndsWith127) {
    // Executable by its mode, but not a program the system can run.
    fs::path fake = fs::path(folder.dir) / "fake";
    std::ofstream(fake) << "\x01\x02\x03 not a program";
    // The execute permission is what separates this file from data.txt above: it gets past the
    // launch's checks, so a pid is returned and the failure shows up later, as the child's exit
    // code.
    fs::permissions(fake, fs::perms::owner_all);
    qlong pid = launch(fake.c_str(), "");
    ASSERT_GT(pid, 0);
    int status = wait_status(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 127);
}

TEST_F(SysProcessTest, ABundleRunsItsExecutable) {
    // A private copy gives the child a path that no other process runs, so looking it up by path
    // below cannot hit a stranger's sleep.
    std::string bundle = make_bundle("/bin/sleep", "Sleeper");
    char exec[SYSPROCESS_MAX_PATH];
    // The result tells the cases apart: 1 when a bundle was resolved to its inner executable, 0
    // when the path was copied out unchanged, the empty one included.
    EXPECT_EQ(sysprocess_execpath(bundle.c_str(), exec), 1);
    EXPECT_EQ(std::string(exec), bundle + "/Contents/Linux/Sleeper");
    EXPECT_EQ(sysprocess_execpath("/bin/true", exec), 0);
    EXPECT_STREQ(exec, "/bin/true");
    EXPECT_EQ(sysprocess_execpath("", exec), 0);
    EXPECT_STREQ(exec, "");

    qlong pid = launch(bundle.c_str(), "30");
    ASSERT_GT(pid, 0);
    // The child is found by the bundle's executable once it runs it.
    qlong found = 0;
    // Until its exec the child still runs the test's own executable, so early lookups may miss it.
    // The loop allows 2000 tries 2 ms apart, about 4 seconds.
    for (int i = 0; i < 2000 && found != pid; ++i) {
        found = sysprocess_getid(bundle.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(found, pid);
    char *path = nullptr;
    ASSERT_EQ(sysprocess_getpath(pid, &path), 0);
    // The path reported for a process has its symbolic links resolved, so the expected one must be
    // made canonical too, in case the temporary folder lies behind a link.
    EXPECT_EQ(fs::path(path), fs::canonical(bundle + "/Contents/Linux/Sleeper"));
    // The path was allocated for the caller, who must release it with sysmem_freeptr.
    sysmem_freeptr(path);
    EXPECT_EQ(sysprocess_fitsarch(pid), SYSPROCESS_ARCH_ABI64);
    EXPECT_EQ(sysprocess_isrunning(pid), 1);
    // The kill reaps the child itself when it has already died; otherwise
    // its status is still there to collect.
    if (sysprocess_kill(pid) != QERR_NONE) {
        int status = wait_status(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    EXPECT_EQ(sysprocess_isrunning(pid), 0) << "a reaped child no longer exists";
    EXPECT_EQ(sysprocess_getid(bundle.c_str()), 0);
}

TEST_F(SysProcessTest, AProcessThatIsNotOurChildRunsAsFarAsWeCanTell) {
    EXPECT_EQ(sysprocess_isrunning(1), 1);
    EXPECT_EQ(sysprocess_isrunning(0), 0);
    EXPECT_EQ(sysprocess_isrunning(-5), 0);
    // 2147483648 does not fit a pid_t and would turn negative if narrowed, so it has to be
    // rejected before any conversion.
    EXPECT_EQ(sysprocess_isrunning(qlong(INT_MAX) + 1), 0);
}

TEST_F(SysProcessTest, ThisProcess) {
    EXPECT_EQ(sysprocess_getcurrentid(), getpid());
    char *path = nullptr;
    ASSERT_EQ(sysprocess_getpath(getpid(), &path), 0);
    EXPECT_EQ(fs::path(path), fs::read_symlink("/proc/self/exe"));
    sysmem_freeptr(path);
    // path still holds the address freed just above; a failed call must overwrite it with null, as
    // the next check shows.
    EXPECT_EQ(sysprocess_getpath(-1, &path), -1);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(sysprocess_fitsarch(getpid()), sizeof(void *) == 8 ? SYSPROCESS_ARCH_ABI64 : 0);
    EXPECT_EQ(sysprocess_fitsarch(-1), 0);
}

TEST_F(SysProcessTest, ActivatingAProcessWithoutWindowsFails) {
    qlong pid = launch("/bin/sleep", "30");
    ASSERT_GT(pid, 0);
    // sleep opens no window, so there is nothing to bring forward although the process is running.
    EXPECT_EQ(sysprocess_activate(pid), -1);
    EXPECT_EQ(sysprocess_activate(-1), -1);
    sysprocess_kill(pid);
    wait_status(pid);
}

TEST_F(SysProcessTest, AWindowNamingTheProcessIsActivated) {
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        GTEST_SKIP() << "no display";
    qlong pid = launch("/bin/sleep", "30");
    ASSERT_GT(pid, 0);
    // A window of the child, as its own toolkit would mark it.
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, 0);
    // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so
    // passing the address of a narrower pid would make it read past the variable.
    unsigned long owner = static_cast<unsigned long>(pid);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&owner), 1);
    XMapWindow(d, w);
    // Waits until the server has handled the requests, so the window and its property are in place
    // before sysprocess_activate searches for them.
    XSync(d, False);
    EXPECT_EQ(sysprocess_activate(pid), 0);
    EXPECT_EQ(sysprocess_activate(getpid()), -1) << "no window names this process";
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    sysprocess_kill(pid);
    wait_status(pid);
}

// Its address is the watcher's callback data, so it must outlive the watcher. The count is atomic
// because the callback may arrive on a thread other than the one polling it.
struct WatchCount {
    std::atomic<int> calls{0};
    static void called(void *data) { ++static_cast<WatchCount *>(data)->calls; }
};

TEST_F(SysProcessTest, AWatcherCallsBackOnceWhenTheProcessEnds) {
    WatchCount count;
    // A tenth of a second leaves time to attach the watcher while the process is still running.
    qlong pid = launch("/bin/sleep", "0.1");
    ASSERT_GT(pid, 0);
    object *w = sysprocesswatcher_new(pid, WatchCount::called, &count);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 3000 && count.calls == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(250)); // room for a wrong second call
    EXPECT_EQ(count.calls, 1);
    object_free(w);
}

TEST_F(SysProcessTest, AWatcherFreedFirstNeverCallsBack) {
    WatchCount count;
    qlong pid = launch("/bin/sleep", "30");
    ASSERT_GT(pid, 0);
    object *w = sysprocesswatcher_new(pid, WatchCount::called, &count);
    ASSERT_NE(w, nullptr);
    // The process is still asleep here, so its end, brought about by the kill below, comes after
    // the watcher is gone.
    object_free(w);
    sysprocess_kill(pid);
    wait_status(pid);
    EXPECT_EQ(count.calls, 0);
    EXPECT_EQ(sysprocesswatcher_new(pid, nullptr, nullptr), nullptr);
}

} // namespace
} // namespace qor::test
