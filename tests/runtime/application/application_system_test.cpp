// The application's system and debugging messages: conditional start-up
// lines, platform queries, MIDI, the pointer, quitting and relaunching,
// "sendattr", default patcher sizes, and the diagnostics that documents
// and remote peers can reach.
#include "tests/runtime/application/application_fixture.h"

#include "core/legacy/legacy_keystate.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "qor/eventpump.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "tests/runtime/runtime_fixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <utility>

namespace {

using namespace qor::test;

// Messages sent to the application end in hooks, in a listener bound to a name or in posted text,
// and the tests compare what arrived there. SetUp empties the hook table and installs recorders
// for quitting and cursor visibility, which add words to calls in the order they run. Tests that
// need another hook set it themselves, and TearDown puts the whole table back.
class ApplicationSystem : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        calls.clear();
        qor::application_hooks() = {};
        qor::application_hooks().wind_quit = [] { calls.push_back("quit"); };
        qor::application_hooks().cursor_setvisible = [](bool visible) {
            calls.push_back(visible ? "show" : "hide");
        };
    }
    void TearDown() override { qor::application_hooks() = saved; }

    // Static so that the lambdas above can use it without a capture. It therefore outlives each
    // test, which is why SetUp clears it.
    static inline std::vector<std::string> calls;
    // Copied while the fixture is being constructed: after the base constructor has made the
    // application, and before SetUp empties the table.
    qor::ApplicationHooks saved = qor::application_hooks();
};

// The cast makes the expected number the unsigned 16-bit one, between 0 and 65535.
std::string version_line() {
    return "int " + std::to_string(static_cast<uint16_t>(get_qorversion()));
}

TEST_F(ApplicationSystem, ConditionalLinesSendTheRestToTheApplication) {
    BoundListener asker("application_system_asker");
    const char *name = asker.name()->name;
    // Four of these nine messages are answered: the "macintosh" line with a full message,
    // "runtime" with 1, and the two direct queries. The other platform, a missing message, a
    // number where the selector belongs, a 0 flag and a flag that is a symbol all produce nothing.
    send("system", {S("macintosh"), S("getversion"), S(name)});
    send("system", {S("windows"), S("getversion"), S(name)});
    send("system", {S("macintosh")});
    send("system", {S("macintosh"), L(3)});
    send("runtime", {L(1), S("getruntime"), S(name)});
    send("runtime", {L(0), S("getruntime"), S(name)});
    send("runtime", {S("yes"), S("getruntime"), S(name)});
    send("getsystem", {S(name)});
    send("getarch", {S(name)});
    EXPECT_EQ(asker.heard, (std::vector<std::string>{version_line(), "int 1", "macintosh", "x64"}));
}

TEST_F(ApplicationSystem, MidiLinesGoToTheMidiLayerWhenItIsThere) {
    send("midi", {S("ports"), L(1)}); // nobody bound: nothing
    BoundListener midi("#SM");
    // The first atom becomes the selector and the rest its arguments, so the listener records
    // "ports 1 in". The next line starts with a number, which cannot be a selector, and is
    // dropped.
    send("midi", {S("ports"), L(1), S("in")});
    send("midi", {L(4), S("ports")});
    EXPECT_EQ(midi.heard, (std::vector<std::string>{"ports 1 in"}));
}

TEST_F(ApplicationSystem, HiddenCursorIsCountedOnceAndMovesArePacked) {
    send("hidecursor");
    send("hidecursor");
    send("showcursor");
    send("showcursor");
    // Four messages give two calls: a repeated hide does not reach the hook again, and neither
    // does a repeated show.
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "show"}));

    static std::vector<std::pair<int, int>> moves;
    moves.clear();
    // Installing a source returns the previous one, so an empty source is put in just to get hold
    // of it. The recording source is a copy in which only the pointer move is replaced.
    qor::KeyStateSource keys = qor::keystate_setsource({});
    qor::KeyStateSource recording = keys;
    recording.movecursor = [](int h, int v) { moves.emplace_back(h, v); };
    qor::keystate_setsource(recording);
    send("movecursor", {L(120), L(-5)});
    // Coordinates are cut to signed 16 bits: 70000 becomes 70000 - 65536 = 4464, while -5 above
    // keeps its sign.
    send("movecursor", {L(70000), L(40)});
    send("pupdate", {L(3), L(4)});
    qor::keystate_setsource(keys);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{120, -5}, {70000 - 65536, 40}, {3, 4}}));
}

TEST_F(ApplicationSystem, QuitWaitsForTheQueueAndQuitNowDoesNot) {
    send("quit");
    // "quit" is deferred: the hook runs only once the queues are drained. "quitnow" below reaches
    // it within the send.
    EXPECT_TRUE(calls.empty());
    drain_queues();
    EXPECT_EQ(calls, (std::vector<std::string>{"quit"}));
    send("quitnow");
    EXPECT_EQ(calls, (std::vector<std::string>{"quit", "quit"}));
}

TEST_F(ApplicationSystem, RelaunchQuitsOnlyWhenTheNewCopyStarted) {
    // Static so that the hook lambda can read it without a capture; each half of the test sets it
    // before calling.
    static qlong outcome = 0;
    qor::application_hooks().relaunch = [] { return outcome; };
    outcome = -1;
    // The hook's result is handed back to the caller, and -1 must leave the running copy alive.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(app, gensym("relaunchqor"))), -1);
    EXPECT_TRUE(calls.empty());
    outcome = 0;
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(app, gensym("relaunchqor"))), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"quit"}));
}

TEST_F(ApplicationSystem, SendAttrReachesOnlyABoundReceiver) {
    PostCapture posts;
    BoundListener asker("application_sendattr_asker");
    send("sendattr", {S("eventinterval"), S(asker.name()->name)});
    send("sendattr", {S("eventinterval"), S("application_sendattr_nobody")});
    send("sendattr", {S("nosuchattribute"), S(asker.name()->name)});
    // The answer uses the attribute's name as its selector. The unbound receiver and the unknown
    // attribute add nothing to the list.
    EXPECT_EQ(asker.heard, (std::vector<std::string>{"eventinterval 2"}));
    EXPECT_FALSE(posts.contains("", POST_KIND_ERROR));
}

TEST_F(ApplicationSystem, DefaultPatcherSizesMustExceedOneHundredAsShortNumbers) {
    BoundListener asker("application_size_asker");
    // Kept for two purposes: the refused sizes must leave these values in place, and the end of
    // the test writes them back.
    const int16_t width = g_qor_defaultpatcherwidth, height = g_qor_defaultpatcherheight;
    send("setdefaultpatcherwidth", {L(100)});
    // The size is cut to 16 bits before it is compared: 65536 + 50 becomes 50 and is refused,
    // although the long is far above 100. In the same way 65536 + 300 below is accepted as 300.
    send("setdefaultpatcherheight", {L(65536 + 50)});
    send("getdefaultpatcherwidth", {S(asker.name()->name)});
    send("getdefaultpatcherheight", {S(asker.name()->name)});
    send("setdefaultpatcherwidth", {L(101)});
    send("setdefaultpatcherheight", {L(65536 + 300)});
    send("getdefaultpatcherwidth", {S(asker.name()->name)});
    send("getdefaultpatcherheight", {S(asker.name()->name)});
    EXPECT_EQ(asker.heard,
              (std::vector<std::string>{"int " + std::to_string(width),
                                        "int " + std::to_string(height), "int 101", "int 300"}));
    g_qor_defaultpatcherwidth = width;
    g_qor_defaultpatcherheight = height;
}

// None of these may stop a process without a debugger attached, and the
// memory test must not write past its block (the sanitizer would say).
TEST_F(ApplicationSystem, DebuggingMessagesNeverStopTheProcess) {
    PostCapture posts;
    send("debug", {L(1)});
    EXPECT_EQ(g_qor_debug, 1);
    send("debug", {L(0)});
    EXPECT_EQ(g_qor_debug, 0);
    send("debugbreak");
    // There is nothing to compare after this message or the one before it; reaching the next line
    // is the result.
    send("crash");
    send("mempagetest");
    send("mempagealign", {L(1)});
    EXPECT_EQ(g_qor_mempagealign, 1);
    EXPECT_NE(g_qor_mempagealign_hashtab, nullptr);
    // Switched off again, since the setting is a global that would otherwise stay on for later
    // tests.
    send("mempagealign", {L(0)});
    EXPECT_TRUE(posts.contains("turning on debugging"));
    EXPECT_TRUE(posts.contains("turning off debugging"));
}

TEST_F(ApplicationSystem, DiagnosticsPostWhatTheyName) {
    PostCapture posts;
    send("size");
    // The total is read right after the message; a symbol made in between would make the two
    // numbers differ.
    EXPECT_TRUE(posts.contains(std::to_string(symtab_total()) + " symbols in memory"));
    send("printsymvalue", {S("qor")});
    // The symbol "qor" is bound to the application object, so its value is that object's address,
    // posted in hexadecimal and in decimal.
    const auto address = reinterpret_cast<uintptr_t>(app);
    char expected[128];
    std::snprintf(expected, sizeof expected, "qor value %lx (%ld)",
                  static_cast<unsigned long>(address), static_cast<long>(address));
    EXPECT_TRUE(posts.contains(expected)) << expected;
    send("test3floats", {F(1.5), F(2), F(-3)});
    EXPECT_TRUE(posts.contains("f1=1.500000, f2=2.000000, f3=-3.000000"));
    send("debugrepaints", {L(1)});
    EXPECT_TRUE(posts.contains("debugrepaints message is no longer supported!", POST_KIND_ERROR));
    // The order is month, day, year: this is January 2, 2001. The post holds that date's seconds
    // in hexadecimal.
    send("goto", {L(1), L(2), L(2001)});
    // Zeroed first so that the time of day is midnight, as in a message that gives only a date.
    datetime d{};
    d.year = 2001;
    d.month = 1;
    d.day = 2;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%llx",
                  static_cast<unsigned long long>(systime_datetoseconds(&d)));
    EXPECT_TRUE(posts.contains(seconds));
    send("paths");
    for (const char *heading : {"-- startup paths:", "-- search paths:", "-- help paths:",
                                "-- action paths:", "-- current default paths:"})
        EXPECT_TRUE(posts.contains(heading)) << heading;
}

TEST_F(ApplicationSystem, ExternsListsNoBuiltInClass) {
    PostCapture posts;
    send("externs");
    const auto lines = posts.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text.find("Installed external objects"), 0u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].text.find(" "), 0u) << lines[i].text;
    EXPECT_FALSE(posts.contains(" qor")) << "a built-in class has no folder";
}

TEST_F(ApplicationSystem, VersionWarningOnlyForANewerMajorAndLoadingGoesOn) {
    using check = qlong (*)(object *, qlong, qlong, qlong);
    // The method is fetched as a bare pointer and must be cast to its real signature, three
    // numbers after the object, before it can be called.
    auto fn = reinterpret_cast<check>(
        reinterpret_cast<void (*)()>(object_getmethod(app, gensym("checkpatcherversion"))));
    ASSERT_NE(fn, nullptr);
    // The major version sits in bits 8 to 11: for 0x0912, shifting by 8 and masking with 15 gives
    // 9.
    const qlong running = (static_cast<uint16_t>(get_qorversion()) >> 8) & 15;
    PostCapture posts;
    // With the same major, even 9 and 9 in the lower places cause no warning.
    EXPECT_EQ(fn(app, running, 9, 9), 0);
    EXPECT_TRUE(posts.lines().empty());
    // A newer major posts five lines but still returns 0, which lets the loading go on.
    EXPECT_EQ(fn(app, running + 1, 0, 0), 0);
    const auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].text.find("created with Qor " + std::to_string(running + 1)),
              std::string::npos);
    EXPECT_EQ(lines[4].text.find("is available from "), 0u);
}

TEST_F(ApplicationSystem, PlaceholderIsSilentWithoutTheVideoExtension) {
    PostCapture posts;
    object *placeholder = gensym("wug")->thing;
    ASSERT_NE(placeholder, nullptr);
    // The message must be swallowed without an "unknown message" post, so that patches naming this
    // object stay quiet.
    typedmess(placeholder, gensym("jit_matrix"), 0, nullptr);
    EXPECT_TRUE(posts.lines().empty());
    EXPECT_EQ(gensym("plivet")->thing, placeholder);
}

TEST_F(ApplicationSystem, PluginScanProgressAsksTheBoundFunction) {
    symbol *percent = gensym("##setplugpath_vstscan_percent##");
    auto progress = [&] {
        return reinterpret_cast<qlong>(object_method(app, gensym("vstscan_getprogress")));
    };
    EXPECT_EQ(progress(), -1);
    qlong (*fn)(qlong) = [](qlong) -> qlong { return 42; };
    // The symbol holds a function here and not an object, hence the cast through void *. It must
    // be unbound again before anything treats it as an object.
    percent->thing = reinterpret_cast<object *>(reinterpret_cast<void *>(fn));
    EXPECT_EQ(progress(), 42);
    percent->thing = nullptr;
}

} // namespace

namespace {

// The two toolkit tunings reach the toolkit's own switches.
TEST_F(ApplicationSystem, ToolkitTuningsSetTheRepaintLimitAndTheFontFallback) {
    PostCapture posts;
    for (qlong n : {0, 3, -1}) {
        // Cleared on each round, so the text has to come from this round's message.
        posts.clear();
        send("setmaxdeferredpaintrects", {L(n)});
        EXPECT_TRUE(posts.contains("Vuv of " + std::to_string(n) + " paint rectangles will be deferred"))
            << n;
        EXPECT_EQ(juce::Desktop::getMaxDeferredRepaintRectangles(), n);
    }
    send("enablefontfallback", {L(0)});
    EXPECT_FALSE(juce::Typeface::isFontFallbackEnabled());
    // Any nonzero number switches the fallback on, and the test ends with it on.
    send("enablefontfallback", {L(7)});
    EXPECT_TRUE(juce::Typeface::isFontFallbackEnabled());
}

} // namespace
