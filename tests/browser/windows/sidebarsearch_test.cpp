/*
** tests/browser/windows/sidebarsearch_test.cpp
** The drawer's search panel headless: two panels sharing one search server
** holder whose script starts once and whose "port 9000" reaches both web
** views; a web view hidden until its page has loaded; the port handler
** taking only real port numbers; the page's requests carried out through
** the application object (its receivers replaced) only while the web view
** shows the panel's own page, and "openfile" taking plain names only.
*/
#include "browser/windows/node_script.h"
#include "browser/windows/sidebarsearch.h"

#include "objects/web/jweb.h"
#include "platform/processes/piped_process.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

extern "C" void jpatcher_api_init(void);

namespace {

using namespace qor::test;

// Symbols are interned, so the tests compare names by comparing pointers.
symbol *sym(const char *text) { return gensym(text); }

std::vector<std::string> g_app_heard;

// Flattens a message into one line that a test can compare. An argument that is not a symbol is
// read as an integer, and an empty symbol still adds its separating space, which is why
// "launchbrowser " ends in a blank.
std::string words(symbol *s, qlong argc, atom *argv) {
    std::string t = s->name;
    for (qlong i = 0; i < argc; i++)
        t += std::string(" ") + (atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i)->name
                                                                    : std::to_string(atom_getlong(argv + i)));
    return t;
}

// Stands in for the application object: writes down what it is sent.
qorclass *app_class() {
    // The static makes the class once, at the first call. Later tests allocate from the same class
    // instead of registering another.
    static qorclass *c = [] {
        // The lambda captures nothing, so the unary plus below can turn it into the plain function
        // pointer that a method table needs.
        auto anything = [](object *, symbol *s, qlong argc, atom *argv) { g_app_heard.push_back(words(s, argc, argv)); };
        qorclass *k = class_new(unique_name("sidebar_app", "").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
        // "anything" catches whatever selector arrives, so a message the test did not foresee is
        // also recorded and makes the comparison fail.
        class_addmethod(k, M(+anything), "anything", ATOM_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// Stands in for the holder: a "port" attribute.
struct PortHolder {
    // The object header has to come first, because the allocated memory is used both as an object
    // and as a PortHolder.
    object ob;
    qlong port;
};
qorclass *holder_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(unique_name("sidebar_holder", "").c_str(), nullptr, nullptr, sizeof(PortHolder), nullptr, 0);
        // With no accessors given, setting the attribute writes straight into the field at this
        // offset. The test can therefore reset and read holder->port without going through the
        // attribute calls.
        class_addattr(k, attr_offset_new(sym("port"), sym("long"), 0, nullptr, nullptr, offsetof(PortHolder, port)));
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// Takes the vector by value so that literal lists can be passed and the atoms are still writable.
// An empty list is sent as a message without arguments, and the result is dropped.
void send(object *to, const char *selector, std::vector<atom> args) {
    object_method_typed(to, sym(selector), qlong(args.size()), args.data(), nullptr);
}
atom S(const char *text) {
    atom a;
    atom_setsym(&a, sym(text));
    return a;
}
atom L(qlong n) {
    atom a;
    atom_setlong(&a, n);
    return a;
}
atom F(double f) {
    atom a;
    atom_setfloat(&a, f);
    return a;
}

// Returns the box, not the object inside it, since callers need the box for its hidden state.
// Boxes that hold no object are passed over, and the first match in the patcher's order wins.
object *box_of_class(object *patcher, const char *classname) {
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object *o = jbox_get_object(b); o && object_classname(o) == sym(classname))
            return b;
    return nullptr;
}

class SidebarSearch : public ::testing::Test {
protected:
    // Runs once per suite. SearchRequests inherits it, so these calls run a second time when both
    // suites share a process, and the class initialisers have to bear that.
    static void SetUpTestSuite() {
        // Only the classes these tests make: every built-in class would
        // become a row of a content index another test builds later.
        jpatcher_api_init();
        jweb_initclass();
        nodescript_initclass();
        sidebarsearch_initclass();
    }
    // A failed conversion ends SetUp before the default path is touched. The old default is read
    // before it is replaced, so TearDown has something to go back to.
    void SetUp() override {
        ASSERT_EQ(path_frompathname(source_path("tests/browser/windows/fixtures/searchserver"), &fixture, nullptr),
                  0);
        previous = path_getdefault();
        path_setdefault(fixture, 0);
    }
    // Runs even after a fatal failure in SetUp. A fixture still at 0 means the default path was
    // not changed, so it is left alone.
    void TearDown() override {
        if (fixture)
            path_setdefault(previous, 0);
    }
    int16_t fixture = 0, previous = 0;
};

TEST_F(SidebarSearch, TwoPanelsShareOneServerWhosePortReachesBothPagesOnceLoaded) {
    // Some systems install the program as "nodejs", so the test is skipped only when both names
    // are missing.
    if (qor::platform::find_program("node").empty() && qor::platform::find_program("nodejs").empty())
        GTEST_SKIP() << "node is not installed";
    TempFolder dir("sidebarsearch");
    // Must be set before the panels are made, because a child process takes its environment when
    // it starts. The file named here is read back below, one line for each server started.
    ScopedEnv pids("QOR_TEST_SERVER_PIDS", dir.full("pids"));
    object *views[2] = {sidebarsearch_create_and_make_view(), sidebarsearch_create_and_make_view()};
    object *panels[2] = {};
    object *webs[2] = {};
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(views[i], nullptr);
        // The way down is from view to its "owner", the panel, and from there through "webview" to
        // the box that holds the web view.
        panels[i] = static_cast<object *>(object_attr_getobj(views[i], sym("owner")));
        ASSERT_NE(panels[i], nullptr);
        EXPECT_EQ(object_classname(panels[i]), sym("sidebarsearch"));
        webs[i] = static_cast<object *>(object_attr_getobj(panels[i], sym("webview")));
        ASSERT_NE(webs[i], nullptr);
        EXPECT_TRUE(jbox_get_hidden(webs[i])) << "hidden until its page has loaded";
    }
    object *holder = sidebarsearchserver_getinstance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(sidebarsearchserver_getinstance(), holder);
    object *script = sidebarsearchserver_script(holder);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(object_attr_getlong(script, sym("running")), 1);
    EXPECT_EQ(object_attr_getlong(script, sym("autostart")), 1);
    qlong argc = 0;
    atom *argv = nullptr;
    // The call allocates the atoms and hands them over, hence the sysmem_freeptr after the checks.
    object_attr_getvalueof(script, sym("args"), &argc, &argv);
    ASSERT_EQ(argc, 4);
    EXPECT_EQ(atom_getsym(argv + 2), sym("--from-qor"));
    sysmem_freeptr(argv);

    // The port comes from another process, so the test has to keep events running until it
    // arrives. The limit of 15000 turns a server that does not answer into a failure instead of a
    // hang.
    ASSERT_TRUE(pump_until([&] { return object_attr_getlong(holder, sym("port")) == 9000; }, 15000));
    for (object *web : webs)
        EXPECT_EQ(object_attr_getlong(jbox_get_object(web), sym("port")), 9000) << "every panel hears the port";
    std::ifstream in(dir.full("pids"));
    std::vector<std::string> started;
    for (std::string line; std::getline(in, line);)
        started.push_back(line);
    EXPECT_EQ(started.size(), 1u) << "the second panel finds the script running";

    // The first panel's page ends loading: only its web view shows.
    object *patcher = jbox_get_patcher(webs[0]);
    // Looked up in the first web view's own patcher, so the message below can only speak for that
    // panel.
    object *handler = box_of_class(patcher, "searchhandler");
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(jbox_get_hidden(handler));
    send(jbox_get_object(handler), "onloadend", {});
    // Showing the web view may be put off to the queue, so a few rounds are run before the hidden
    // flags are read.
    for (int i = 0; i < 5; i++)
        sched_dequeue();
    EXPECT_FALSE(jbox_get_hidden(webs[0]));
    EXPECT_TRUE(jbox_get_hidden(webs[1]));

    // The script and the holder are shared and outlive the panels. The child is stopped and the
    // port put back to its default so that a later test does not start with 9000.
    send(script, "script", {S("stop")});
    EXPECT_EQ(object_attr_getlong(script, sym("running")), 0);
    object_attr_setlong(holder, sym("port"), kSidebarSearchDefaultPort);
    for (object *panel : panels)
        object_free(panel);
}

TEST_F(SidebarSearch, TheHolderTakesOnlyRealPortNumbers) {
    searchserverhandler_initclass();
    // A private holder is used instead of the shared one, so no script is involved and the port
    // can be set to a known value for each case.
    auto *holder = static_cast<PortHolder *>(object_alloc(holder_class()));
    auto *handler = static_cast<object *>(object_new(sym("box"), sym("searchserverhandler")));
    ASSERT_NE(handler, nullptr);
    searchserverhandler_setholder(handler, &holder->ob);
    // Accepted are integers from 1 to 65535, with both ends tested along with their neighbours 0
    // and 65536. A fraction, a word starting with digits and a missing argument are refused.
    const struct {
        std::vector<atom> args;
        qlong port; // what the holder holds after: 8080 unchanged
    } cases[] = {
        {{L(9000)}, 9000}, {{L(1)}, 1},        {{L(65535)}, 65535}, {{L(0)}, 8080},     {{L(-5)}, 8080},
        {{L(65536)}, 8080}, {{F(9000.5)}, 8080}, {{S("9000x")}, 8080}, {{}, 8080},
    };
    PostCapture posts;
    for (const auto &c : cases) {
        // Set again for each case, since an accepted number would otherwise still be there when
        // the next one is refused.
        holder->port = 8080;
        send(handler, "port", c.args);
        EXPECT_EQ(holder->port, c.port) << (c.args.empty() ? "no argument" : "case of port " + std::to_string(c.port));
    }
    // Six of the nine cases are refused: 0, -5, 65536, 9000.5, "9000x" and no argument. Each has
    // to leave a post.
    EXPECT_GE(posts.count("not a port number"), 6u);
    holder->port = 8080;
    send(handler, "status", {L(1)});
    send(handler, "list", {L(9000)});
    EXPECT_EQ(holder->port, 8080) << "only \"port\" sets the port";
    // The handler was given a pointer to the holder, so it goes first.
    object_free(handler);
    object_free(&holder->ob);
}

class SearchRequests : public SidebarSearch {
protected:
    // The base SetUp comes first because the page's URL below is worked out while the fixture
    // folder is the default path. The old binding of "qor" is saved before it is replaced.
    void SetUp() override {
        SidebarSearch::SetUp();
        searchhandler_initclass();
        handler = static_cast<object *>(object_new(sym("box"), sym("searchhandler")));
        ASSERT_NE(handler, nullptr);
        bound = sym("qor")->thing;
        app = static_cast<object *>(object_alloc(app_class()));
        sym("qor")->thing = app;
        char url[PATH_CHARS_MAX];
        // The URL comes from the page's name through the same path library, so the tests hold
        // wherever the source tree lies.
        ASSERT_EQ(path_tourl(kSidebarSearchPage, url), 0);
        own = url;
        g_app_heard.clear();
    }
    void TearDown() override {
        sym("qor")->thing = bound;
        if (app)
            object_free(app);
        if (handler)
            object_free(handler);
        SidebarSearch::TearDown();
    }
    // Tells the handler which page the web view is showing. Requests sent afterwards are judged
    // against this URL.
    void shows(const std::string &url) { send(handler, "url", {S(url.c_str())}); }

    object *handler = nullptr, *app = nullptr, *bound = nullptr;
    std::string own;
};

TEST_F(SearchRequests, AreCarriedOutThroughTheApplication) {
    shows(own);
    // The first word picks the action and the rest are its arguments. An empty heard list means
    // that nothing reached the application object, as for the reference requests, the unknown word
    // and the empty request.
    const struct {
        std::vector<const char *> request;
        std::vector<std::string> heard;
    } cases[] = {
        {{"opendoc", "metro"}, {"showdoc metro"}},
        {{"openurl", "https://example.org/x"}, {"launchbrowser https://example.org/x"}},
        {{"openurl"}, {"launchbrowser "}}, // one atom: the empty symbol
        {{"openref", "metro"}, {}},
        {{"opengenref", "yezobject_dsp", "cycle"}, {}},
        {{"showpackage", "somepackage"}, {}},
        {{"unheardof", "x"}, {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.empty() ? "empty" : c.request[0]);
        g_app_heard.clear();
        std::vector<atom> a;
        for (const char *w : c.request)
            a.push_back(S(w));
        send(handler, "list", a);
        EXPECT_EQ(g_app_heard, c.heard);
    }
    // A page's "qormessage:" link reaches the handler as "qormessage".
    g_app_heard.clear();
    send(handler, "qormessage", {S("opendoc"), S("route")});
    EXPECT_EQ(g_app_heard, std::vector<std::string>{"showdoc route"});
}

TEST_F(SearchRequests, AreRefusedWhileTheWebViewShowsAnotherPage) {
    PostCapture posts;
    // A query or fragment after the panel's own URL is still the same page, but any other suffix,
    // such as ".evil", makes it a different one. The expected value of the "/tmp" case is
    // computed, so it holds even if the panel's page really lies there.
    const struct {
        std::string shown;
        bool obeyed;
    } cases[] = {
        {"", false},
        {own, true},
        {own + "#results", true},
        {own + "?q=metro", true},
        {"https://example.org/evil.html", false},
        {"file:///tmp/q52search.client.html", own == "file:///tmp/q52search.client.html"},
        {own + ".evil", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        shows(c.shown);
        g_app_heard.clear();
        // The same valid request is used for each page, so only the page shown can decide between
        // one message heard and none.
        send(handler, "list", {S("openurl"), S("https://example.org")});
        EXPECT_EQ(g_app_heard.size(), c.obeyed ? 1u : 0u);
    }
    EXPECT_TRUE(posts.contains("refused"));
}

TEST_F(SearchRequests, OpenFileTakesOnlyPlainNamesFoundAlongTheSearchPath) {
    // A plain name has no slash, backslash or colon and is neither empty, "." nor "..". Spaces are
    // allowed.
    const struct {
        const char *name;
        bool plain;
    } names[] = {
        {"patch.qorpat", true}, {"my patch.qorpat", true}, {"../patch.qorpat", false}, {"/etc/passwd", false},
        {"sub/patch.qorpat", false}, {"sub\\patch.qorpat", false}, {"Volume:/patch", false}, {"..", false},
        {".", false},           {"", false},
    };
    for (const auto &n : names)
        EXPECT_EQ(qor::browser::searchhandler_plainname(n.name), n.plain) << n.name;
    // Each character here is acceptable, so it is the length of 600 that gets the name refused.
    EXPECT_FALSE(qor::browser::searchhandler_plainname(std::string(600, 'a').c_str()));

    shows(own);
    PostCapture posts;
    send(handler, "list", {S("openfile"), S("../../etc/passwd")});
    // The request is logged even though the name is then refused.
    EXPECT_TRUE(posts.contains("searchhandler_openfile: [../../etc/passwd]", PostCapture::kSystemLog));
    EXPECT_TRUE(posts.contains("is not a plain file name"));
    // Without this the refusal of the first name would still be found when the second is checked.
    posts.clear();
    send(handler, "list", {S("openfile"), S("nowhere-at-all.qorpat")});
    EXPECT_TRUE(posts.contains("searchhandler_openfile: [nowhere-at-all.qorpat]", PostCapture::kSystemLog));
    EXPECT_FALSE(posts.contains("is not a plain file name"));
    EXPECT_TRUE(g_app_heard.empty());
}

TEST(SidebarSearchPage, OwnPageComparesTheFileUrlWithoutItsQueryOrFragment) {
    const struct {
        const char *shown, *own;
        bool same;
    } cases[] = {
        {"file:///a/q.html", "file:///a/q.html", true},
        {"file:///a/q.html#x", "file:///a/q.html", true},
        {"file:///a/q.html?x=1#y", "file:///a/q.html#z", true},
        {"file:///a/q.htm", "file:///a/q.html", false},
        {"file:///b/q.html", "file:///a/q.html", false},
        {"", "", false},
        {"http://a/q.html", "http://a/q.html", false}, // the panel's own page is a local file
    };
    for (const auto &c : cases)
        EXPECT_EQ(qor::browser::searchhandler_isownpage(c.shown, c.own), c.same) << c.shown << " / " << c.own;
}

} // namespace
