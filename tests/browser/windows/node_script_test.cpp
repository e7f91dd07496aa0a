/*
** tests/browser/windows/node_script_test.cpp
** "node.script" running a fixture script under the system's node: lines
** of standard output and error leaving outlets 0 and 1 as messages, the
** "running" attribute, a script missing from the search path, and freeing
** the box ending the child, by force when it ignores the request to stop.
*/
#include "browser/windows/node_script.h"

#include "patcher/lines/patcher_lines.h"
#include "platform/processes/piped_process.h"
#include "support/class_helpers.h"
#include "support/nobox_patcher.h"
#include "support/post_capture.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

// Runs real child processes through a "node.script" box and checks what comes out of it. SetUp
// points the default path at the fixture scripts and makes a patcher; script_box then connects
// outlets 0 and 1 to recorder objects, and start sends the "script" message that launches the
// child. Messages reaching a recorder are turned into text and stored in g_heard, which the tests
// poll while pumping events. The child's process id is read from a file named by an environment
// variable, so a test can check that freeing the patcher ended it.
extern "C" void jpatcher_api_init(void);

namespace {

using namespace qor::test;

// Indexed by outlet number and shared by all recorders, so SetUp empties both lists before each
// test.
std::vector<std::string> g_heard[2];

// Joins the selector and the arguments with single spaces: "port" with the long 9000 gives "port
// 9000". Floats go through std::to_string, so 1.5 would read "1.500000".
std::string text_of(symbol *s, qlong argc, atom *argv) {
    std::string t = s ? s->name : "";
    for (qlong i = 0; i < argc; i++) {
        // With a null or empty selector nothing has been written yet, so the first argument gets
        // no leading space.
        t += t.empty() ? "" : " ";
        if (atom_gettype(argv + i) == ATOM_LONG)
            t += std::to_string(atom_getlong(argv + i));
        else if (atom_gettype(argv + i) == ATOM_FLOAT)
            t += std::to_string(atom_getfloat(argv + i));
        else if (atom_gettype(argv + i) == ATOM_SYM)
            t += atom_getsym(argv + i)->name;
    }
    return t;
}

struct Recorder {
    object ob;
    qlong which;
};
qorclass *g_recorder = nullptr;

// The argument is the number script_box puts after the class name, which is the outlet this
// recorder listens to; without one it is 0.
void *recorder_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Recorder *>(object_alloc(g_recorder));
    if (x)
        x->which = argc > 0 ? atom_getlong(argv) : 0;
    return x;
}
void recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    // The mask keeps the index within the two lists whatever number the box was given.
    g_heard[x->which & 1].push_back(text_of(s, argc, argv));
}

// The class is made and registered on the first call; later calls return the same name, so one
// registration serves every test in the process.
const std::string &recorder_name() {
    static const std::string name = unique_name("noderec", "");
    if (!g_recorder) {
        g_recorder = class_new(name.c_str(), M(recorder_new), nullptr, sizeof(Recorder), nullptr, ATOM_GIMME, 0);
        class_addmethod(g_recorder, M(recorder_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(g_recorder, M(recorder_anything), "list", ATOM_GIMME, 0);
        class_register(gensym("box"), g_recorder);
    }
    return name;
}

// Signal 0 delivers nothing and just tests for the process. A failure other than ESRCH, such as
// lacking permission, still means it exists. A child that has exited but has not been waited for
// also counts as alive, so a false result shows it was reaped too.
bool pid_alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

class NodeScriptBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only the classes these tests make: every built-in class would
        // become a row of a content index another test builds later.
        jpatcher_api_init();
    }
    void SetUp() override {
        // TearDown runs even after a skip; patcher is still null and fixture 0 at this point, so
        // it then does nothing.
        if (qor::platform::find_program("node").empty() && qor::platform::find_program("nodejs").empty())
            GTEST_SKIP() << "node is not installed";
        nodescript_initclass();
        g_heard[0].clear();
        g_heard[1].clear();
        ASSERT_EQ(path_frompathname(source_path("tests/browser/windows/fixtures/searchserver"), &fixture, nullptr),
                  0);
        previous = path_getdefault();
        // Lets the tests name scripts without a folder. The earlier default was saved just before,
        // for TearDown to restore.
        path_setdefault(fixture, 0);
        patcher = nobox_patcher(0, 0, 400, 300);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override {
        // Tests that free the patcher themselves set it to null so that it is not freed again
        // here.
        if (patcher)
            object_free(patcher);
        if (fixture)
            path_setdefault(previous, 0);
    }

    // The script box joined to one recorder per outlet.
    object *script_box(const char *text) {
        object *box = newobject_sprintf(patcher, "@qorclass newobj @text \"%s\"", text);
        for (int i = 0; box && i < 2; i++) {
            object *rec = newobject_sprintf(patcher, "@qorclass newobj @text \"%s %d\"", recorder_name().c_str(), i);
            EXPECT_EQ(jpatcher_connectobj(patcher, box, i, rec, 0, 0, 0, 0), QERR_NONE);
        }
        // Returns the object inside the box, because the "script" message and the attributes are
        // addressed to it and not to the box.
        return box ? jbox_get_object(box) : nullptr;
    }
    // Slot 0 holds "start" and the words follow as symbols, numbers included: {"stubborn"} sends
    // "script start stubborn".
    void start(object *script, std::vector<const char *> words) {
        std::vector<atom> a(words.size() + 1);
        atom_setsym(&a[0], gensym("start"));
        for (size_t i = 0; i < words.size(); i++)
            atom_setsym(&a[i + 1], gensym(words[i]));
        object_method_typed(script, gensym("script"), qlong(a.size()), a.data(), nullptr);
    }
    pid_t started_pid(const std::string &pids) {
        long pid = 0;
        // The file is opened anew on each poll, so it may appear late. On a timeout the result
        // stays 0, which callers must reject before using it: kill with pid 0 addresses the
        // caller's own process group.
        pump_until([&] { return bool(std::ifstream(pids) >> pid); }, 10000);
        return pid_t(pid);
    }

    int16_t fixture = 0, previous = 0;
    object *patcher = nullptr;
};

TEST(NodeScriptLines, WordsBecomeAtomsOfTheirKind) {
    // A word becomes a number only if all of it reads as a decimal one, so "3x" stays a symbol.
    // The words "nan", "inf" and "0x10" are listed because strtod would accept them.
    const struct {
        const char *line;
        std::string expected; // type letters: l long, f float, s symbol
    } cases[] = {
        {"port 9000", "sl"},
        {"  port\t9000  ", "sl"},
        {"1.5 -2 x3 3x", "flss"},
        {"nan inf 0x10 1e3", "sssf"},
        {"", ""},
        {"   ", ""},
        {"$1 ; , text", "ssss"}, // no message-box reading: all plain symbols
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        std::string kinds;
        for (const atom &a : qor::browser::nodescript_line_atoms(c.line))
            kinds += atom_gettype(&a) == ATOM_LONG ? 'l' : atom_gettype(&a) == ATOM_FLOAT ? 'f' : 's';
        EXPECT_EQ(kinds, c.expected);
    }
    // The table compares types alone; these lines check the values as well.
    const std::vector<atom> port = qor::browser::nodescript_line_atoms("port 9000");
    EXPECT_EQ(atom_getsym(&port[0]), gensym("port"));
    EXPECT_EQ(atom_getlong(&port[1]), 9000);
}

TEST_F(NodeScriptBox, SendsOutputAndErrorLinesFromTheirOutletsWhileRunning) {
    TempFolder dir("nodescript");
    // Set before the start so that the child inherits it.
    ScopedEnv pids("QOR_TEST_SERVER_PIDS", dir.full("pids"));
    object *script = script_box("node.script q52search.server.js");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(object_attr_getlong(script, gensym("running")), 0);
    start(script, {"/tmp/index.db", "8080", "--from-qor"});
    EXPECT_EQ(object_attr_getlong(script, gensym("running")), 1);
    // The two streams have no fixed order between them, so the wait is for both lists to fill.
    ASSERT_TRUE(pump_until([] { return !g_heard[0].empty() && !g_heard[1].empty(); }, 15000));
    EXPECT_EQ(g_heard[0], std::vector<std::string>{"port 9000"});
    EXPECT_EQ(g_heard[1], (std::vector<std::string>{"search server: /tmp/index.db 8080 --from-qor"}));
    // The arguments are kept as "args".
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(script, gensym("args"), &argc, &argv);
    // The count leaves out the word "start".
    EXPECT_EQ(argc, 3);
    sysmem_freeptr(argv);
    // Read while the script runs, since the check after freeing needs the number.
    const pid_t pid = started_pid(dir.full("pids"));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(pid_alive(pid));
    start(script, {}); // running: not a second child
    object_free(patcher);
    patcher = nullptr;
    EXPECT_FALSE(pid_alive(pid)) << "freeing the box ends the script";
}

TEST_F(NodeScriptBox, FreeingKillsAScriptThatIgnoresTheRequestToStop) {
    TempFolder dir("nodescript");
    ScopedEnv pids("QOR_TEST_SERVER_PIDS", dir.full("pids"));
    object *script = script_box("node.script q52search.server.js");
    ASSERT_NE(script, nullptr);
    start(script, {"stubborn"});
    // Freeing earlier could reach the child before it ignores the request, and it would then end
    // without force.
    ASSERT_TRUE(pump_until([] { return !g_heard[0].empty(); }, 15000)) << "the script ignores stopping once it has printed";
    const pid_t pid = started_pid(dir.full("pids"));
    ASSERT_GT(pid, 0);
    const auto t0 = std::chrono::steady_clock::now();
    object_free(patcher);
    patcher = nullptr;
    // Taken before the liveness check, so it measures just the freeing, which blocks until the
    // child is gone.
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_FALSE(pid_alive(pid));
    // The lower bound shows that the child was given time to stop before being forced; the upper
    // one, that the wait is limited.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(NodeScriptBox, AScriptMissingFromTheSearchPathIsReportedAndNotRun) {
    // Must exist before the start, as the message is posted during it. The box itself is still
    // created; the missing file shows up when it is told to run.
    PostCapture posts;
    object *script = script_box("node.script no-such-script.js");
    ASSERT_NE(script, nullptr);
    start(script, {});
    EXPECT_EQ(object_attr_getlong(script, gensym("running")), 0);
    EXPECT_TRUE(posts.contains("can't find no-such-script.js"));
}

} // namespace
