/*
** tests/objects/web/jweb_window_test.cpp
** The web-view box in a document window on the test's X server, with the
** real helper: a local page loads in the locked patcher and its pixels show
** in the box; its title and URL reach the box; back and forward step the
** box's own history; a program URL leaves as a message, a "qor:" one from
** a page not on this machine is refused; unlocked, the grey placeholder;
** a hidden box loads its page out of sight and shows it once un-hidden;
** a document saved locked shows its page through the program's own poll;
** and a helper that dies is reported, the placeholder shows and the next
** "read" starts a new one.
*/
#include <gtest/gtest.h>

#include "objects/web/jweb.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "objects/web/jweb_record.h"
#include "objects/web/my_web_component.h"
#include "objects/web/qor_web.h"
#include "core/symbols/symbol_binding.h"
#include "platform/processes/process_spawn.h"
#include "files/loading/loading_hooks.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jdrag.h"
#include "qor/path.h"
#include "qor/sysmem.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

using namespace qor::test;

symbol *jweb_sym(const char *s) { return gensym(s); }

std::string jweb_document(const std::string &url, bool hidden = false, const std::string &more = "") {
    return R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 400.0, 320.0 ], "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "jweb", "numinlets" : 1, "numoutlets" : 1,
        "patching_rect" : [ 20.0, 20.0, 200.0, 150.0 ], )" +
           std::string(hidden ? R"("hidden" : 1, )" : "") + more + R"("url" : ")" + url + R"(" } } ], "lines" : [ ] } })";
}

// Hears what reaches it, as "selector arg arg".
struct JwebHeard {
    object ob;
    std::vector<std::string> *heard;
};

void jweb_heard_anything(JwebHeard *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++) {
        line += " ";
        if (atom_gettype(argv + i) == ATOM_LONG)
            line += std::to_string(atom_getlong(argv + i)) + "i";
        else if (atom_gettype(argv + i) == ATOM_FLOAT)
            line += std::to_string(atom_getfloat(argv + i)) + "f";
        else
            line += atom_getsym(argv + i)->name;
    }
    x->heard->push_back(line);
}

void jweb_heard_showconsole(JwebHeard *x) { x->heard->push_back("showconsole"); }

JwebHeard *jweb_heard_new(std::vector<std::string> *heard) {
    static qorclass *c = [] {
        qorclass *k = class_new("jweb_test_heard", nullptr, nullptr, sizeof(JwebHeard), nullptr, 0);
        class_addmethod(k, qor::test::M(jweb_heard_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(k, qor::test::M(jweb_heard_showconsole), "showconsole", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<JwebHeard *>(object_alloc(c));
    x->heard = heard;
    return x;
}

// A free port on the loopback address.
int jweb_free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A dragged thing: a drag role and a name, as the file browser's items
// carry them.
struct JwebDragged {
    object ob;
    symbol *dragrole;
    symbol *name;
};

void jweb_dragged_getname(JwebDragged *x, symbol **name) { *name = x->name; }

JwebDragged *jweb_dragged(const char *role, const char *name) {
    static qorclass *c = [] {
        qorclass *k = class_new("jweb_test_dragged", nullptr, nullptr, sizeof(JwebDragged), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(JwebDragged, dragrole)));
        class_addmethod(k, qor::test::M(jweb_dragged_getname), "getname", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<JwebDragged *>(object_alloc(c));
    x->dragrole = gensym(role);
    x->name = gensym(name);
    return x;
}

// The open dialog's answer: the file chosen in its folder, or cancelled.
std::string g_jweb_dialog_file;
int16_t g_jweb_dialog_folder = 0;
int g_jweb_dialogs = 0;

qerr jweb_getfile(char *name, int16_t *path, uint32_t *, const uint32_t *, qlong, int16_t, const char *,
                  const char *) {
    g_jweb_dialogs++;
    if (g_jweb_dialog_file.empty())
        return 1;
    std::strcpy(name, g_jweb_dialog_file.c_str());
    *path = g_jweb_dialog_folder;
    return 0;
}

// A loopback port that takes connections and never answers them.
struct SilentServer {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentServer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd); }
};

class JwebWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_FALSE(qor::platform::WebviewClient::helper_path().empty()) << "the helper is built";
        jweb_initclass();
        // The program polls all along, so the global time is current when
        // a document opens; earlier tests may have left it behind or ahead.
        sched_poll(1);
        folder.put("a.html", "<html><head><title>Page A</title></head><body style='margin:0;background:#ff0000'>"
                             "<a id='m' href='qormessage:a/12/3.5'>m</a></body></html>");
        folder.put("b.html", "<html><head><title>Page B</title></head><body style='margin:0;background:#0000ff'>"
                             "</body></html>");
    }
    Jweb *box() { return reinterpret_cast<Jweb *>(jpatcher_get_firstobject(harness.patcher())); }
    // The redraws the page's reports asked for are run and painted (they
    // come between the toolkit's events, which the program's pump would
    // follow), then the window's pixel at a canvas point.
    juce::Colour pixel(double x, double y) {
        sysqelem_dequeue();
        harness.paint_now();
        const juce::Image image = harness.pixels();
        const juce::Point<float> p = harness.window_point(x, y);
        return image.isValid() ? image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y))) : juce::Colour();
    }
    bool shows(juce::Colour want, double x = 120, double y = 95) {
        return polled_until(
            [&] {
                const juce::Colour c = pixel(x, y);
                return std::abs(c.getRed() - want.getRed()) < 30 && std::abs(c.getGreen() - want.getGreen()) < 30 &&
                       std::abs(c.getBlue() - want.getBlue()) < 30;
            },
            15000);
    }
    // The message loop with the program's own polls of the global
    // scheduler and main-queue passes between its messages (so the read a
    // view schedules fires only if the program would fire it), until done.
    template <typename Fn> bool polled_until(Fn done, int bound_ms) {
        return pump_until(
            [&] {
                sched_poll(1);
                sched_dequeue();
                return done();
            },
            bound_ms);
    }
    bool titled(const char *title, int bound_ms = 15000) {
        return polled_until([&] { return std::string(box()->title->name) == title; }, bound_ms);
    }
    void read(const std::string &url) {
        atom a;
        atom_setsym(&a, jweb_sym(url.c_str()));
        object_method_typed(box(), jweb_sym("read"), 1, &a, nullptr);
    }
    std::string url(const char *name) { return "file://" + folder.full(name); }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_jweb_window"};
};

TEST_F(JwebWindow, ProgramUrlsBecomeMessagesAndQorLinksOnlyFromLocalPages) {
    std::vector<std::string> heard, application;
    JwebHeard *sink = jweb_heard_new(&heard);
    JwebHeard *app = jweb_heard_new(&application);
    qor::SymbolBinding bound(jweb_sym("qor"), &app->ob);
    // Each page follows its links by script as it loads.
    folder.put("links.html", "<html><head><title>Links</title></head><body onload=\"location.href="
                             "'qormessage:a/12/3.5'; setTimeout(function () { location.href='qor:showconsole'; }, 100);"
                             " setTimeout(function () { location.href='qor:quit'; }, 200);\"></body></html>");
    folder.put("remote.html", "<html><head><title>Remote</title></head><body onload=\"location.href="
                              "'qor:showconsole'; setTimeout(function () { window.open('b.html'); }, 100);\">"
                              "</body></html>");
    folder.put("doc.qorpat", jweb_document(url("a.html")));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    ASSERT_TRUE(titled("Page A"));
    ASSERT_EQ(0, outlet_add(outlet_nth(&box()->b.b_ob, 0), sink));
    PostCapture posts;

    read(url("links.html"));
    ASSERT_TRUE(pump_until([&] { return posts.contains("link refused: quit"); }, 15000));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "qormessage a 12i 3.500000f"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "onloadend"), heard.end()) << "after the load";
    EXPECT_EQ(std::vector<std::string>{"showconsole"}, application) << "an allowed selector from a local page";

    // The same folder served on the loopback address: not a local page.
    const int port = jweb_free_port();
    ASSERT_GT(port, 0);
    const pid_t server = qor::platform::process_spawn(
        "/usr/bin/python3", {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder.dir,
                             std::to_string(port)});
    ASSERT_GT(server, 0);
    const std::string remote = "http://127.0.0.1:" + std::to_string(port) + "/remote.html";
    // The server may take a moment to listen: a refused load is tried again.
    for (int tries = 0; tries < 50 && std::string(box()->title->name) != "Remote"; tries++) {
        read(remote);
        titled("Remote", 1000);
    }
    EXPECT_TRUE(pump_until([&] { return posts.contains("link refused: showconsole"); }, 15000));
    EXPECT_EQ(std::vector<std::string>{"showconsole"}, application) << "nothing more reached the application";
    // A page's new window opens in place.
    EXPECT_TRUE(titled("Page B"));
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(port) + "/b.html", std::string(box()->url->name));
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    outlet_rm(outlet_nth(&box()->b.b_ob, 0), sink);
    object_free(sink);
    object_free(app);
}

TEST_F(JwebWindow, APageLoadsShowsAndStepsThroughItsHistory) {
    PostCapture posts;
    folder.put("doc.qorpat", jweb_document(url("a.html")));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    EXPECT_EQ(nullptr, box()->pending_url) << "waits for the view's 500 ms";
    ASSERT_TRUE(titled("Page A"));
    EXPECT_EQ(url("a.html"), box()->url->name);
    EXPECT_TRUE(shows(juce::Colour(255, 0, 0))) << "the page's red in the box";

    read(url("b.html"));
    ASSERT_TRUE(titled("Page B"));
    EXPECT_TRUE(shows(juce::Colour(0, 0, 255)));
    char can = 0;
    object_method(box(), jweb_sym("canback"), &can);
    EXPECT_EQ(1, can);

    object_method(box(), jweb_sym("back"));
    ASSERT_TRUE(titled("Page A"));
    EXPECT_EQ(url("a.html"), box()->url->name);
    object_method(box(), jweb_sym("canforward"), &can);
    EXPECT_EQ(1, can);
    object_method(box(), jweb_sym("forward"));
    ASSERT_TRUE(titled("Page B"));
    object_method(box(), jweb_sym("canforward"), &can);
    EXPECT_EQ(0, can) << "at the newest page";

    // Unlocked: the placeholder's grey, and the page's component hidden.
    object_attr_setlong(harness.view(), jweb_sym("locked"), 0);
    EXPECT_TRUE(shows(juce::Colour(221, 221, 221))) << "the placeholder ";
    object_attr_setlong(harness.view(), jweb_sym("locked"), 1);
    EXPECT_TRUE(shows(juce::Colour(0, 0, 255))) << "the page again";
    EXPECT_FALSE(posts.contains("web-view helper"));
}

// A hidden box loads its page out of sight (the search panel's web view
// waits so for its page) and shows it once un-hidden.
TEST_F(JwebWindow, AHiddenBoxKeepsItsPageOutOfSightUntilShown) {
    folder.put("doc.qorpat", jweb_document(url("a.html"), true));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    ASSERT_TRUE(titled("Page A")) << "the page loads while hidden";
    for (int i = 0; i < 20; i++) {
        const juce::Colour c = pixel(120, 95);
        ASSERT_FALSE(c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60) << "the page's red shows";
        polled_until([] { return false; }, 20);
    }
    jbox_set_hidden(&box()->b.b_ob, 0);
    EXPECT_TRUE(shows(juce::Colour(255, 0, 0))) << "the page once shown";
}

// Saved locked and opened from the command line: the read the view
// schedules comes through the program's poll and the page shows while the
// view stays locked, with no unlock and lock to make it paint.
TEST_F(JwebWindow, ASavedLockedDocumentShowsItsPageWithoutUnlocking) {
    folder.put("doc.qorpat", jweb_document(url("a.html")));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    EXPECT_EQ(1, scheduler_ischained(scheduler_fromobject(&box()->b.b_ob)))
        << "the patcher's clocks are the global poll's";
    EXPECT_TRUE(shows(juce::Colour(255, 0, 0))) << "the page's red, never unlocked";
    // The title is a report of its own, which may come after the page has
    // painted.
    EXPECT_TRUE(titled("Page A")) << box()->title->name;
    EXPECT_EQ(1, patcherview_get_locked(harness.view()));
}

TEST_F(JwebWindow, AHelperThatDiesIsReportedAndTheNextReadStartsAnother) {
    folder.put("doc.qorpat", jweb_document(url("a.html")));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    ASSERT_TRUE(titled("Page A"));
    ASSERT_EQ(1u, box()->components->size());
    QorWeb *web = box()->components->front()->web();
    const pid_t first = web->client.pid();
    PostCapture posts;
    ::kill(first, SIGKILL);
    ASSERT_TRUE(pump_until([&] { return posts.contains("the web-view helper ended"); }));
    for (const PostCapture::Line &line : posts.lines())
        if (line.text.find("helper ended") != std::string::npos)
            EXPECT_EQ(&box()->b.b_ob, line.owner) << "attributed to the box";
    EXPECT_TRUE(shows(juce::Colour(221, 221, 221))) << "the placeholder while no page runs";

    read(url("b.html"));
    ASSERT_TRUE(titled("Page B"));
    EXPECT_NE(first, web->client.pid());
    EXPECT_TRUE(shows(juce::Colour(0, 0, 255)));
}

// The box's port is set as the document loads, before any view has a
// page: the page the view then starts reads it all the same.
TEST_F(JwebWindow, APortGivenBeforeAnyViewReachesTheFirstPage) {
    folder.put("script.html", "<html><head><title>x</title></head><body><script>document.title = "
                              "'port:' + window.QorScript.port;</script></body></html>");
    folder.put("doc.qorpat", jweb_document(url("script.html"), false, R"("port" : 7401, )"));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    ASSERT_EQ(7401, object_attr_getlong(box(), jweb_sym("port")));
    EXPECT_TRUE(titled("port:7401")) << box()->title->name;
}

// One page after another in one helper: "QorScript" and the port pages
// read; find forward with wrapping and backward from a new text (to the
// last match, then one match back at a time); copy from a read-only page
// and paste into an editable one with the Edit menu's keys while the page
// has the focus; and a load given up for another, which reports no error.
TEST_F(JwebWindow, APageAnswersScriptsFindAndTheEditMenu) {
    std::vector<std::string> heard;
    JwebHeard *sink = jweb_heard_new(&heard);
    folder.put("script.html", "<html><head><title>x</title></head><body><script>document.title = 'exec:' + "
                              "JSON.stringify(window.QorScript.exec()) + ':' + window.QorScript.port;"
                              "</script></body></html>");
    // Each page names what is selected in its title.
    const std::string report = "<script>document.addEventListener('selectionchange', function () {"
                               " setTimeout(function () { document.title = 'sel:' + "
                               "window.getSelection().toString(); }, 0); });</script>";
    folder.put("find.html", "<html><head><title>Find</title>" + report +
                                "</head><body><p>apple banana Apple cherry APPLE</p></body></html>");
    folder.put("copy.html", "<html><head><title>Copy</title>" + report +
                                "</head><body><p id='src'>copied words</p><script>window.getSelection()"
                                ".selectAllChildren(document.getElementById('src'));</script></body></html>");
    folder.put("paste.html", "<html><head><title>Paste</title></head><body><textarea id='t' autofocus "
                             "oninput=\"document.title = 'pasted:' + this.value\"></textarea></body></html>");
    folder.put("doc.qorpat", jweb_document(url("a.html")));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    ASSERT_TRUE(titled("Page A"));
    ASSERT_EQ(0, outlet_add(outlet_nth(&box()->b.b_ob, 0), sink));

    object_attr_setlong(box(), jweb_sym("port"), 7400);
    read(url("script.html"));
    EXPECT_TRUE(titled(R"(exec:"A String\n":7400)")) << box()->title->name;

    read(url("find.html"));
    ASSERT_TRUE(titled("Find"));
    auto find_text = [&](const char *text) {
        sysmem_freeptr(box()->find_text);
        box()->find_text = static_cast<char *>(sysmem_newptr(qlong(std::strlen(text) + 1)));
        std::strcpy(box()->find_text, text);
    };
    find_text("apple");
    for (const char *match : {"apple", "Apple", "APPLE", "apple"}) {
        object_method(box(), jweb_sym("findnextclicked"));
        EXPECT_TRUE(titled((std::string("sel:") + match).c_str())) << "forward to " << match << ", at "
                                                                   << box()->title->name;
    }
    QorWeb *web = box()->components->front()->web();
    EXPECT_TRUE(pump_until([&] { return web->matches == 3; })) << "counted when the text was new: " << web->matches;
    find_text("aPPLE");
    for (const char *match : {"APPLE", "Apple", "apple"}) {
        object_method(box(), jweb_sym("findprevclicked"));
        EXPECT_TRUE(titled((std::string("sel:") + match).c_str())) << "back to " << match << ", at "
                                                                   << box()->title->name;
    }

    read(url("copy.html"));
    ASSERT_TRUE(titled("sel:copied words"));
    // The page asks for the focus when clicked, and the toolkit gives it to
    // the host window; then the Edit menu's commands reach the box.
    MyWebComponent *page = box()->components->front();
    ASSERT_GT(page->getNumChildComponents(), 0);
    page->getChildComponent(0)->grabKeyboardFocus();
    char can = 0;
    ASSERT_TRUE(pump_until([&] {
        object_method(box(), jweb_sym("cancopy"), &can);
        return can == 1;
    }));
    // The Edit menu's Copy.
    patcherview_command(harness.view(), jweb_sym("copy"), 0, nullptr);
    read(url("paste.html"));
    ASSERT_TRUE(titled("Paste"));
    page->getChildComponent(0)->grabKeyboardFocus();
    patcherview_command(harness.view(), jweb_sym("paste"), 0, nullptr);
    EXPECT_TRUE(titled("pasted:copied words")) << box()->title->name;

    // A load that never finishes, given up for another page.
    SilentServer silent;
    ASSERT_GT(silent.port, 0);
    read("http://127.0.0.1:" + std::to_string(silent.port) + "/never.html");
    pump_until([] { return false; }, 300);
    read(url("b.html"));
    ASSERT_TRUE(titled("Page B"));
    pump_until([] { return false; }, 300);
    EXPECT_EQ(url("b.html"), box()->url->name);
    for (const std::string &line : heard)
        EXPECT_NE(0u, line.rfind("error", 0)) << line;
    outlet_rm(outlet_nth(&box()->b.b_ob, 0), sink);
    object_free(sink);
}

// Files reach the box by "readfile" with a name or through the open
// dialog, dropped from the desktop (exactly one) and dragged with a real
// descriptor (refused for patchers, a tutorial loaded as its document);
// its title names the window when it is asked to; autosize follows the
// visible canvas and never goes under 80 by 60.
TEST_F(JwebWindow, FilesReachTheBoxAndItsTitleAndSizeFollow) {
    folder.put("lesson.qortut.xml", "<lesson/>");
    folder.put("doc.qorpat", jweb_document(url("a.html")));
    ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    ASSERT_TRUE(titled("Page A"));

    object_attr_setlong(box(), jweb_sym("patcher_title"), 1);
    object_attr_setsym(box(), jweb_sym("patcher_title_prefix"), jweb_sym("Help"));
    object_method(box(), jweb_sym("readfile"), jweb_sym(folder.full("b.html").c_str()));
    ASSERT_TRUE(titled("Page B"));
    EXPECT_EQ(url("b.html"), box()->url->name);
    EXPECT_STREQ("Help: Page B", jpatcher_get_title(harness.patcher())->name);

    // No name: the open dialog asks, and a cancel reads nothing.
    auto &hooks = qor::loading_hooks();
    const auto saved = hooks.jdialog_getfile;
    hooks.jdialog_getfile = jweb_getfile;
    g_jweb_dialog_file.clear();
    object_method(box(), jweb_sym("readfile"), jweb_sym(""));
    EXPECT_FALSE(titled("Page A", 500));
    EXPECT_EQ(1, g_jweb_dialogs);
    ASSERT_EQ(0, path_frompathname(folder.dir.c_str(), &g_jweb_dialog_folder, nullptr));
    g_jweb_dialog_file = "a.html";
    object_method(box(), jweb_sym("readfile"), jweb_sym(""));
    EXPECT_TRUE(titled("Page A"));
    EXPECT_EQ(2, g_jweb_dialogs);
    hooks.jdialog_getfile = saved;
    EXPECT_STREQ("Help: Page A", jpatcher_get_title(harness.patcher())->name);

    // Dropped from the desktop: one file is read, two are refused.
    atom files[2];
    atom_setsym(&files[0], jweb_sym(folder.full("b.html").c_str()));
    atom_setsym(&files[1], jweb_sym(folder.full("a.html").c_str()));
    EXPECT_EQ(0, qlong(object_method(box(), jweb_sym("dropfiles"), harness.view(), nullptr, qlong(2), files)));
    EXPECT_EQ(1, qlong(object_method(box(), jweb_sym("candropfiles"))));
    EXPECT_EQ(1, qlong(object_method(box(), jweb_sym("dropfiles"), harness.view(), nullptr, qlong(1), files)));
    EXPECT_TRUE(titled("Page B"));

    // Dragged: a patcher is refused; a tutorial offers to load and loads
    // its document.
    _jdrag *drag = jdrag_new();
    JwebDragged *patcher = jweb_dragged("patcher", "some patcher");
    jdrag_addsource(drag, &patcher->ob, nullptr);
    EXPECT_EQ(0, qlong(object_method(box(), jweb_sym("acceptsdrag_locked"), drag, harness.view())));
    EXPECT_EQ(0, jdrag_actioncount(drag));
    drag = jdrag_new();
    JwebDragged *lesson = jweb_dragged("tutorial", folder.full("lesson").c_str());
    jdrag_addsource(drag, &lesson->ob, nullptr);
    EXPECT_EQ(1, qlong(object_method(box(), jweb_sym("acceptsdrag_locked"), drag, harness.view())));
    ASSERT_EQ(1, jdrag_actioncount(drag));
    object_method(box(), jweb_sym("drag_drag"), drag);
    titled("", 0); // the deferred read
    EXPECT_TRUE(pump_until([&] { return std::string(box()->url->name) == url("lesson.qortut.xml"); }, 15000))
        << box()->url->name;
    jdrag_new(); // empties the shared descriptor of the test's things
    object_free(patcher);
    object_free(lesson);

    // Autosize keeps the margins it found when turned on.
    qrect visible = {}, rect = {};
    object_method(harness.view(), jweb_sym("getvisiblecanvasrect"), &visible);
    ASSERT_EQ(QERR_NONE, jbox_get_rect_for_view(&box()->b.b_ob, harness.view(), &rect));
    const double right = visible.width - (rect.x + rect.width), bottom = visible.height - (rect.y + rect.height);
    object_attr_setlong(box(), jweb_sym("autosize"), 1);
    juce::Component *window = harness.canvas()->getTopLevelComponent();
    window->setSize(window->getWidth() + 100, window->getHeight() + 60);
    ASSERT_TRUE(pump_until([&] {
        jbox_get_rect_for_view(&box()->b.b_ob, harness.view(), &rect);
        object_method(harness.view(), jweb_sym("getvisiblecanvasrect"), &visible);
        return std::abs(visible.width - (rect.x + rect.width) - right) < 1 &&
               std::abs(visible.height - (rect.y + rect.height) - bottom) < 1 && rect.width > 250;
    })) << rect.width << " x " << rect.height << " in " << visible.width << " x " << visible.height;
    window->setSize(120, 100);
    ASSERT_TRUE(pump_until([&] {
        jbox_get_rect_for_view(&box()->b.b_ob, harness.view(), &rect);
        return rect.width == 80 && rect.height == 60;
    })) << rect.width << " x " << rect.height;
}

} // namespace
