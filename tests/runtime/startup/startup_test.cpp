// Start-up and shut-down: the order of the steps (read without running
// them), the command line's rules, the start-up folders, the locale and
// safe mode, version packing, and the built application itself.
#include "files/files_entries.h"
#include "runtime/startup/qor_application.h"
#include "runtime/startup/startup_internal.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/startup.h"
#include "qor/legacy.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "files/loading/loading_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the started
// application gets this process's environment, DISPLAY included.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// Names of the steps in the order they were asked for, filled by record_step and searched by the
// StepOrder helpers.
std::vector<std::string> g_steps;

// Records every step and runs none.
bool record_step(const char *step) {
    g_steps.push_back(step);
    // False keeps the step from running, so a whole start-up can be walked through without side
    // effects. The quiet-start test answers true for the one step it wants run.
    return false;
}

// With the recording trace installed, a test calls the real start-up or shut-down function and
// then checks positions in the list of names. No step takes effect, so the tests can run in any
// order and without a matching shut-down.
class StepOrder : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        // The trace is global, so the one found here goes back in TearDown; left in place, it
        // would turn later start-ups into dry runs.
        previous = qor::startup_set_trace(record_step);
    }
    void TearDown() override { qor::startup_set_trace(previous); }

    static size_t at(const std::string &step) {
        // The first occurrence counts when a step is asked for more than once. A missing step is
        // reported here and yields the list's size, which is larger than every real position.
        auto it = std::find(g_steps.begin(), g_steps.end(), step);
        EXPECT_NE(it, g_steps.end()) << step << " never ran";
        return static_cast<size_t>(it - g_steps.begin());
    }
    static bool ran(const std::string &step) {
        return std::find(g_steps.begin(), g_steps.end(), step) != g_steps.end();
    }
    // Only neighbours in the list are compared, which is enough to order the whole chain. Steps
    // not named may lie between them, so a new step does not break these tests unless it disturbs
    // the named ones.
    static void expect_order(const std::vector<std::string> &steps) {
        for (size_t i = 1; i < steps.size(); ++i)
            EXPECT_LT(at(steps[i - 1]), at(steps[i])) << steps[i - 1] << " before " << steps[i];
    }

    qor::StepTrace previous = nullptr;
};

TEST_F(StepOrder, EarlyStartupLinksFirstThenInitialisesInOrder) {
    qor_early_startup();
    // The first and last steps are pinned exactly, while the list between them fixes only relative
    // order.
    EXPECT_EQ(g_steps.front(), "locale");
    expect_order({"locale",
                  "detect_safemode",
                  "path_getappfileref",
                  "machoglue_init",
                  "sysinfo_acquire",
                  "systhread_init",
                  "mess_init",
                  "utils_init",
                  "defer_init",
                  "systimer_init",
                  "obex_init",
                  "charset_init",
                  "jsonwriter_initclass",
                  "msgdebug_init",
                  "obj2_init",
                  "sysinfo_getappname",
                  "fileformat_init",
                  "path_init",
                  "translation_init",
                  "m_obj_init",
                  "global_eventnotifier_init",
                  "preferences_preload",
                  "eventcontext_startup",
                  "path_initprefs",
                  "translation_initpaths",
                  "simpleprefs_init"});
    EXPECT_EQ(g_steps.back(), "simpleprefs_init");
}

TEST_F(StepOrder, StartupProperLoadsPackageExtensionsAfterTheMenus) {
    qor_startup();
    // Extensions are loaded in two rounds: the application's own before the database and the
    // menus, those from packages only after the menu commands exist. The init folders of both come
    // earlier still, before MIDI and audio.
    expect_order({"path_tempfolder",
                  "xpcoll_init",
                  "fontinfo_init",
                  "qorpcre_init",
                  "sched_init",
                  "fileutils_init",
                  "boxcolor_init",
                  "jpatcher_api_init",
                  "objects_interfaceclasses",
                  "preferences_startup",
                  "syscrypto_init",
                  "key_initclass",
                  "keyup_initclass",
                  "itm_initclass",
                  "startup_load init",
                  "startup_load_from_packages init",
                  "sched_midiinit",
                  "ad_load",
                  "path_buildcache",
                  "proxy_initclass",
                  "packages_startup",
                  "startup_load extensions",
                  "db_init",
                  "sysmenu_init",
                  "menucommands_init",
                  "startup_load_from_packages extensions",
                  "snippet_init",
                  "defaults_startup",
                  "sched_start",
                  "prototype_init5",
                  "postinit",
                  "qorwindow_initclass",
                  "bitwrap_init",
                  "internals_initclass",
                  "globalsymbol_init",
                  "showclue",
                  "post_mayshow",
                  "preferred_language",
                  "eventreporter_init",
                  "qorworkspace_restore",
                  "close_startup_context",
                  "path_setdefault"});
}

TEST_F(StepOrder, StandaloneModeEndsAfterTheBuiltInClasses) {
    // The flag is global and is cleared straight after the call, before any check, so that later
    // start-ups run in full.
    g_qor_singleplay = 1;
    qor_startup();
    g_qor_singleplay = 0;
    // Shows that start-up got as far as the built-in classes; without it, the absences below would
    // also hold for a start-up that stopped early.
    EXPECT_TRUE(ran("globalsymbol_init"));
    for (const char *skipped :
         {"showclue", "preferred_language", "eventreporter_init", "path_setdefault"})
        EXPECT_FALSE(ran(skipped)) << skipped;
}

// The preferred language is for the system log, not for the console a
// person reads at every start.
TEST(QuietStart, ThePreferredLanguageGoesToTheSystemLogOnly) {
    // Runs the one step whose output is examined and skips the rest. The name is wrapped in a
    // string because comparing two char pointers would compare addresses.
    const qor::StepTrace previous =
        qor::startup_set_trace([](const char *step) { return std::string(step) == "preferred_language"; });
    qor::test::PostCapture cap;
    qor_startup();
    qor::startup_set_trace(previous);
    EXPECT_EQ(cap.count("code: "), 1u);
    EXPECT_TRUE(cap.contains("code: ", qor::test::PostCapture::kSystemLog));
}

TEST_F(StepOrder, ShutdownStopsTheTimerBeforeQuitTasksAndUnlinksLast) {
    qor_shutdown();
    // Both ends are pinned again. Between them sched_close comes before quittask_exec, so quit
    // tasks run with the scheduler already closed, and machoglue_close comes after everything that
    // may still need it.
    EXPECT_EQ(g_steps.front(), "obex_shutdown");
    expect_order(
        {"obex_shutdown", "unibrowser_communicator_shutdown", "preferences_shutdown",
         "defaults_shutdown", "swatches_shutdown", "fontpanel_shutdown", "colorpopup_freepalettes",
         "fileutils_saveprefs",
         "userhistory_save", "sched_close", "jwind_close_temporaries", "path_deletetempfiles",
         "quittask_exec", "systhread_shutdown", "qorwindow_shutdown", "patcherview_uninitjuce",
         "bitwrap_quit", "fileformat_shutdown", "release_audio_engine", "machoglue_close"});
    EXPECT_EQ(g_steps.back(), "machoglue_close");
}

TEST_F(StepOrder, ShutdownWithoutStartupRunsNoStep) {
    // An application object that was not started has nothing to undo, so its shutdown must not
    // enter the shut-down sequence at all.
    qor::QorApplication app;
    app.shutdown();
    EXPECT_TRUE(g_steps.empty());
}

TEST(CommandLine, ArgumentsAreClassified) {
    using A = qor::ArgumentAction;
    // The special words must match in full: "/sms" ends the list but "/smsx" is an ordinary path,
    // and "juv_" counts only with a number after it, so "juv_42" ends the list and "juv_x" is
    // opened.
    const std::pair<const char *, A> cases[] = {
        {"/tmp/a.qorpat", A::open},
        {"  \"/tmp/b c.qorpat\" ", A::open},
        {"-NSDocumentRevisions", A::skip},
        {"-psn_0_12345", A::skip},
        {"/sms", A::end},
        {"juv_42", A::end},
        {"/smsx", A::open},
        {"juv_x", A::open},
    };
    for (const auto &[text, action] : cases)
        EXPECT_EQ(qor::classify_argument(qor::clean_argument(text)), action) << text;
    EXPECT_EQ(qor::clean_argument("  \"/tmp/b c.qorpat\" "), "/tmp/b c.qorpat");
    // Splitting keeps a quoted part together and leaves its quotes on for clean_argument to
    // remove; the two blanks before d produce no empty word.
    EXPECT_EQ(qor::split_command_line("a \"b c\"  d"),
              (std::vector<std::string>{"a", "\"b c\"", "d"}));
}

// Gives each test two real files and a document loader that only notes the file names, so what the
// command line chose to open can be read from the list.
class CommandLineFiles : public ::testing::Test {
protected:
    // Static because the loader callback captures nothing and so cannot reach a member of the
    // running test.
    static std::vector<std::string> opened;

    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("qor_cmdline_" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (const char *name : {"one.qorpat", "two.qorpat"})
            std::ofstream(dir / name) << "{}";
        opened.clear();
        saved = qor::startup_loaders();
        qor::startup_loaders().open_document = [](const char *full) -> qlong {
            opened.push_back(fs::path(full).filename().string());
            // A nonzero answer counts as opened, so no "unable to open" line is posted for the
            // file.
            return 1;
        };
    }
    void TearDown() override {
        qor::startup_loaders() = saved;
        fs::remove_all(dir);
    }
    std::string file(const char *name) const { return (dir / name).string(); }

    fs::path dir;
    qor::StartupLoaders saved{};
};

std::vector<std::string> CommandLineFiles::opened;

TEST_F(CommandLineFiles, OptionWordIsSkippedAndItsValueTriedAsAFile) {
    qor::test::PostCapture cap;
    // An option does not take the next word with it: "-option" is passed over in silence, "value"
    // is tried as a file and reported, and the document after it is still opened.
    qor::process_command_line({file("one.qorpat"), "-option", "value", file("two.qorpat")});
    EXPECT_EQ(opened, (std::vector<std::string>{"one.qorpat", "two.qorpat"}));
    EXPECT_TRUE(cap.contains("Qor: unable to open value"));
    EXPECT_FALSE(cap.contains("unable to open -option"));
}

TEST_F(CommandLineFiles, SmsEndsTheDocumentList) {
    // Everything after the word is left alone, the number as well as the second document, although
    // that file exists.
    qor::process_command_line({file("one.qorpat"), "/sms", "7400", file("two.qorpat")});
    EXPECT_EQ(opened, std::vector<std::string>{"one.qorpat"});
}

TEST_F(CommandLineFiles, DocumentTheLoaderCannotOpenIsReported) {
    // A null entry makes the command line fall back on the built-in loader. The file does exist,
    // so this covers a document that is refused, not one that is missing.
    qor::startup_loaders().open_document = nullptr; // the file layer's own drop loader
    // No text editor to show what is no document either.
    qor::test::HooksEmptied<qor::LoadingHooks> no_editor(qor::loading_hooks());
    qor::test::PostCapture cap;
    qor::process_command_line({file("one.qorpat")});
    EXPECT_TRUE(cap.contains("Qor: unable to open " + file("one.qorpat")));
}

TEST(StartupFolders, DisabledIsSkippedAtAnyDepthAndDisabledCapitalisedLoads) {
    const fs::path root = fs::temp_directory_path() / ("qor_init_" + std::to_string(getpid()));
    // The tree holds a disabled folder at the top and another one level down, and a capitalised
    // one that must still load. It needs a file system that tells the two spellings apart.
    fs::create_directories(root / "disabled");
    fs::create_directories(root / "sub" / "disabled");
    fs::create_directories(root / "Disabled");
    auto touch = [](const fs::path &p) { std::ofstream(p) << "x"; };
    touch(root / "a.json");
    touch(root / "disabled" / "b.json");
    touch(root / "sub" / "disabled" / "c.txt");
    touch(root / "sub" / "e.txt");
    touch(root / "Disabled" / "d.qorb");
    touch(root / "x.wqo");
    touch(root / "readme.md");

    // Static so that the callbacks, which capture nothing, can fill them; cleared in case the test
    // is repeated in one process.
    static std::vector<std::string> lines, run;
    lines.clear();
    run.clear();
    const qor::StartupLoaders saved = qor::startup_loaders();
    qor::startup_loaders().report = [](const char *line) { lines.push_back(line); };
    qor::startup_loaders().run_file = [](const char *name, int16_t, uint32_t) -> qlong {
        run.push_back(name);
        return 1;
    };
    // The format table types the files, knowing the suffixes that the
    // installation's start-up files register besides the built-in ones.
    fileformat_init();
    // Only .json and .qorb are added by hand. The .txt file is run as well, so that suffix is
    // already known to the table once it is initialised.
    fileformat_add(gensym(".json"), gensym("JSON"), 0, nullptr, gensym(""));
    fileformat_add(gensym(".qorb"), gensym("qorb"), 0, nullptr, gensym(""));
    qor::startup_doload_folder(root.string());
    fileformat_shutdown();
    qor::startup_loaders() = saved;
    fs::remove_all(root);

    // A directory is listed in no fixed order, so the names are sorted before comparing, and the
    // report lines are searched for one by one.
    std::sort(run.begin(), run.end());
    EXPECT_EQ(run, (std::vector<std::string>{"a.json", "d.qorb", "e.txt"}));
    for (const char *line : {"Patcher: a.json", "Patcher: d.qorb", "Patcher: e.txt",
                             "Error loading external x.wqo", "Unknown startup file: readme.md"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // Three files run, one external that failed and one unknown file make five lines; b.json and
    // c.txt in the disabled folders are not even mentioned.
    EXPECT_EQ(lines.size(), 5u);
}

TEST(StartupFolders, MissingFolderIsSkippedSilently) {
    qor::test::PostCapture cap;
    // The first call names a folder for start-up to look up, the second gives a full path; a
    // missing folder is normal for both and posts nothing.
    startup_load("no-such-startup-folder");
    qor::startup_doload_folder("/nonexistent/qor/init");
    EXPECT_TRUE(cap.lines().empty());
}

// The fallback works the same for a person, so only the system log hears
// of it.
TEST(EarlyStartup, LocaleFallsBackWithANoteInTheSystemLog) {
    // Copied into a string because later setlocale calls may overwrite the text behind the
    // returned pointer. The locale belongs to the whole process, so it is put back at the end.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    qor::test::PostCapture cap;
    // True although the requested locale does not exist: falling back counts as success.
    EXPECT_TRUE(qor::startup_set_locale("xx_NOWHERE.UTF-8"));
    EXPECT_EQ(cap.count("xx_NOWHERE.UTF-8 is not available, using C.UTF-8"), 1u);
    EXPECT_TRUE(cap.contains("xx_NOWHERE.UTF-8 is not available, using C.UTF-8",
                             qor::test::PostCapture::kSystemLog));
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(EarlyStartup, SafeModeNeedsShiftOptionAndControl) {
    // All three bits of 0x1a00 (0x1000, 0x0800 and 0x0200) must be set. The next three words that
    // fail each lack one of them, and the extra bit 0x0100 makes no difference.
    const std::pair<uint32_t, bool> cases[] = {{0x1a00, true},  {0x1a00 | 0x0100, true},
                                               {0x1800, false}, {0x1200, false},
                                               {0x0a00, false}, {0, false}};
    for (const auto &[word, selected] : cases)
        EXPECT_EQ(qor::safemode_selected(word), selected) << std::hex << word;

    qor::test::PostCapture cap;
    // Replaces the real keyboard state, so the result does not depend on keys held while the tests
    // run.
    auto previous = qor::startup_set_modifier_reader([]() -> uint32_t { return 0x1a00; });
    detect_safemode();
    EXPECT_EQ(g_qor_safemode, 1);
    EXPECT_TRUE(cap.contains("Qor: safemode enabled"));
    // Cleared by hand so that the second detection starts from 0 and shows that two of the three
    // keys do not set the flag.
    g_qor_safemode = 0;
    qor::startup_set_modifier_reader([]() -> uint32_t { return 0x1800; });
    detect_safemode();
    EXPECT_EQ(g_qor_safemode, 0);
    qor::startup_set_modifier_reader(previous);
}

TEST(EarlyStartup, VersionPacking) {
    struct Case {
        const char *text;
        bool standalone;
        uint16_t packed;
    };
    // Each number goes into its own hex digits: 8.1.2 packs to 0x812, and 8.1, with no third
    // number, to 0x810. A standalone adds 0x4000, giving 0x4812. Null, empty, non-numeric and
    // all-zero texts fall back to 0x812.
    const Case cases[] = {{"8.1", false, 0x810},   {"8.1.2", false, 0x812}, {"8.1.2", true, 0x4812},
                          {nullptr, false, 0x812}, {"", false, 0x812},      {"abc", false, 0x812},
                          {"0.0.0", false, 0x812}};
    for (const Case &c : cases)
        EXPECT_EQ(qor::pack_version(c.text, c.standalone), c.packed) << (c.text ? c.text : "null");
}

TEST(EarlyStartup, PlugOptionsRoundTrip) {
    int extra = 0;
    plug_setoptions(1, 1, &extra);
    qlong audio = 0, midi = 0;
    void *got = nullptr;
    plug_getoptions(&audio, &midi, &got);
    EXPECT_EQ(audio, 1);
    EXPECT_EQ(midi, 1);
    // The pointer comes back as the same address, so the object behind it stays with the caller
    // and must live as long as the option is set.
    EXPECT_EQ(got, &extra);
    // Drops the address of the local before it goes out of scope; the audio and midi options stay
    // at 1.
    plug_setoptions(1, 1, nullptr);
}

// The built application: start it with a document, read its start-up
// lines, and stop it with SIGTERM. It prints nothing but what a person
// must read (the document it could not open, and, since the build tree's
// frameworks folder holds the API framework but no audio engine, that the
// engine's bundle could not be made); the toolkit's own lines of a debug
// build are no part of the program's.
constexpr char kNoAudioEngine[] = "unable to create bundle for audio lib!";

std::string qor_binary() {
    // The link names the running test program, so the result does not depend on the working
    // directory: from /build/tests/t it becomes /build/app/qor.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "qor").string();
}

TEST(Application, StartsWithADocumentAndStopsOnSigterm) {
    const std::string binary = qor_binary();
    if (!fs::exists(binary))
        GTEST_SKIP() << "no built application at " << binary;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // The path does not exist on purpose: the line saying it cannot be opened is the sign that
    // start-up has come as far as reading the command line.
    const std::string doc = "/nonexistent/qor_e2e_document.qorpat";

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error share one pipe, so everything the program prints is checked, in
    // the order it arrives.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(binary.c_str()), const_cast<char *>(doc.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself rather than setting errno, hence the comparison
    // with 0.
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own copy of the write end; while it is open, read would not report
    // the end of the output when the child exits.
    close(out[1]);

    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string expected = "Qor: unable to open " + doc;
    while (text.find(expected) == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{out[0], POLLIN, 0};
        // The wait is cut into 100 ms pieces so that the 20 second limit is looked at again even
        // when nothing is printed; a bare read could block past it.
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(out[0], buf, sizeof buf);
            // Zero means the program has closed its output, most likely by ending early; the check
            // below then fails and shows what it printed.
            if (n <= 0)
                break;
            // Chunks are joined before searching, because the expected line may be split across
            // two reads.
            text.append(buf, static_cast<size_t>(n));
        }
    }
    EXPECT_NE(text.find(expected), std::string::npos) << text;

    // The signal runs the whole quit sequence (the workspace written, the
    // windows closed) under the sanitizers: the bound only tells a hang,
    // and leaves a loaded machine its time.
    kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 600 && done == 0; ++i) {
        // With WNOHANG the answer is 0 while the child still runs. 600 rounds of 50 ms give the 30
        // seconds named in the failure message.
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            usleep(50000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        // The killed child is still waited for, so that no zombie is left behind when the test
        // fails.
        waitpid(pid, &status, 0);
        FAIL() << "qor did not stop within 30 s of SIGTERM\n" << text;
    }
    // The read end stays open until the child has gone; closed earlier, anything printed while
    // quitting would raise SIGPIPE in the program and spoil its exit status.
    close(out[0]);
    // Without a handler SIGTERM would end the process by signal, so a normal exit with status 0
    // shows that it quit in its own way.
    EXPECT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // Only what was read before the signal is looked at, so lines printed during the quit sequence
    // are not judged here.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const bool toolkit = line.rfind("JUCE v", 0) == 0 ||
                             line.rfind("ERROR: X returned", 0) == 0 ||
                             line.find("Leaked objects") != std::string::npos ||
                             line.find("LeakedObjectDetector") != std::string::npos;
        const bool engine = line.find(kNoAudioEngine) != std::string::npos;
        EXPECT_TRUE(toolkit || engine || line.empty() || line.find(expected) != std::string::npos)
            << "printed at start: " << line;
    }
    // Reading stopped once the document line was found, so the engine's line must have arrived
    // before it or in the same read.
    EXPECT_NE(text.find(kNoAudioEngine), std::string::npos) << text;
}

} // namespace

namespace {

TEST(Application, PathIdAndNameBecomeAFile) {
    const fs::path dir = fs::temp_directory_path() / ("qor_jfile_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "doc.qorpat") << "{}";
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    // Splits the full path into a folder id and a file name, the pair that the conversion below
    // must turn back into the same file.
    ASSERT_EQ(path_frompathname((dir / "doc.qorpat").c_str(), &path, name), QERR_NONE);
    const juce::File file = qor::QorApplication::getJuceFileFromQorPath(path, name);
    // Compared with the canonical path because the temporary folder may itself be reached through
    // a symbolic link.
    EXPECT_EQ(fs::path(file.getFullPathName().toStdString()), fs::canonical(dir / "doc.qorpat"));
    // An id that stands for no known folder gives an empty file, not one resolved against some
    // other folder.
    EXPECT_EQ(qor::QorApplication::getJuceFileFromQorPath(31999, "x").getFullPathName(),
              juce::String());
    fs::remove_all(dir);
}

} // namespace
