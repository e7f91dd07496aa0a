/*
** tests/objects/web/jweb_window_test.cpp
** The web-view box in a document window on the test's X server, with the
** real helper: a local page loads in the locked patcher and its pixels show
** in the box; its title and URL reach the box; back and forward step the
** box's own history; a program URL leaves as a message, a "qor:" one from
** a page not on this machine is refused; unlocked, the grey placeholder;
** and a helper that dies is reported, the placeholder shows and the next
** "read" starts a new one.
*/
#include <gtest/gtest.h>

#include "objects/web/jweb.h"
#include "objects/web/jweb_record.h"
#include "objects/web/my_web_component.h"
#include "objects/web/qor_web.h"
#include "core/symbols/symbol_binding.h"
#include "platform/processes/process_spawn.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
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
#include <string>

namespace {

using namespace qor::test;

symbol *jweb_sym(const char *s) { return gensym(s); }

std::string jweb_document(const std::string &url) {
    return R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 400.0, 320.0 ], "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "jweb", "numinlets" : 1, "numoutlets" : 1,
        "patching_rect" : [ 20.0, 20.0, 200.0, 150.0 ], "url" : ")" +
           url + R"(" } } ], "lines" : [ ] } })";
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

class JwebWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_FALSE(qor::platform::WebviewClient::helper_path().empty()) << "the helper is built";
        jweb_initclass();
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
        return pump_until(
            [&] {
                const juce::Colour c = pixel(x, y);
                return std::abs(c.getRed() - want.getRed()) < 30 && std::abs(c.getGreen() - want.getGreen()) < 30 &&
                       std::abs(c.getBlue() - want.getBlue()) < 30;
            },
            15000);
    }
    // The box's clocks that are due (the read after a view shows it), then
    // the message loop until the page's title arrives.
    bool titled(const char *title, int bound_ms = 15000) {
        scheduler *s = scheduler_fromobject(&box()->b.b_ob);
        double now = 0;
        scheduler_gettime(s, &now);
        scheduler_run(s, now + 600);
        sched_dequeue();
        return pump_until([&] { return std::string(box()->title->name) == title; }, bound_ms);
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

} // namespace
