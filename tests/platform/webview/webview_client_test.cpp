// The web-view client with the real helper on the test's X server: a page
// of a temporary folder is embedded in a host window and its pixels show
// there; its title, URL and resources arrive; a program URL is handed over
// and never loaded; and a helper that ends or sends bytes that cannot be
// framed is reported once and reaped, the client ready to start another.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#include "platform/webview/webview_client.h"
#include "support/temp_folder.h"
#include "support/window_grab.h"
#include "support/window_settle.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace qor::platform;

struct WebviewHeard : WebviewClient::Listener {
    std::vector<WebviewMessage> messages;
    std::vector<std::string> ended;
    void webviewMessage(const WebviewFrame &m) override {
        WebviewMessage copy;
        copy.kind = m.kind;
        std::copy(std::begin(m.ints), std::end(m.ints), copy.ints);
        copy.text = std::string(m.text);
        messages.push_back(copy);
    }
    void webviewEnded(const std::string &why) override { ended.push_back(why); }
    bool has(WebviewKind kind, const std::string &text) const {
        for (const WebviewMessage &m : messages)
            if (m.kind == kind && m.text == text)
                return true;
        return false;
    }
    const WebviewMessage *last(WebviewKind kind) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
};

// The host window a box gives the page, filling a plain window.
struct WebviewHostWindow : juce::Component {
    juce::XEmbedComponent host{true, false};
    WebviewHostWindow() {
        addAndMakeVisible(host);
        setSize(200, 150);
    }
    void resized() override { host.setBounds(getLocalBounds()); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

WebviewMessage webview_navigate(const std::string &url) {
    WebviewMessage m;
    m.kind = WebviewKind::navigate;
    m.text = url;
    return m;
}

class WebviewClientWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!grab_.ready())
            GTEST_SKIP() << grab_.failure();
        helper_ = WebviewClient::helper_path();
        ASSERT_FALSE(helper_.empty()) << "the helper is built beside the tests";
        ASSERT_TRUE(grab_.show(window_)) << grab_.failure();
    }
    qor::test::WindowGrab grab_;
    WebviewHostWindow window_;
    std::string helper_;
    qor::test::TempFolder folder_{"qor_webview_client"};
};

TEST_F(WebviewClientWindow, APageShowsInTheHostWindowAndReportsItsEvents) {
    folder_.put("red.html", "<html><head><title>Red page</title></head>"
                            "<body style='margin:0;background:#ff0000'><img src='gone.png'>"
                            "<a id='m' href='qormessage:a/12/3%2F5%20x'>m</a></body></html>");
    WebviewHeard heard;
    WebviewClient client(heard);
    std::string why;
    ASSERT_TRUE(client.start(helper_, window_.host.getHostWindowID(), &why)) << why;
    const std::string url = "file://" + folder_.full("red.html");
    ASSERT_TRUE(client.send(webview_navigate(url)));
    ASSERT_TRUE(qor::test::pump_until([&] { return heard.last(WebviewKind::finish_load) || !heard.ended.empty(); }));
    ASSERT_TRUE(heard.ended.empty()) << heard.ended[0];
    EXPECT_TRUE(heard.has(WebviewKind::title, "Red page"));
    EXPECT_TRUE(heard.has(WebviewKind::history, url));
    const WebviewMessage *resources = heard.last(WebviewKind::resource);
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(2, resources->ints[0]) << "the page and its image";
    EXPECT_EQ(1, resources->ints[2]) << "the missing image failed";

    // The page's pixels reach the server in the host window.
    bool red = false;
    ASSERT_TRUE(qor::test::pump_until(
        [&] {
            const juce::Image image = grab_.pixels();
            if (image.isValid()) {
                const juce::Colour c = image.getPixelAt(150, 120);
                red = c.getRed() > 200 && c.getGreen() < 50 && c.getBlue() < 50;
            }
            return red;
        },
        15000))
        << "no red page in the window";

    // A program URL the program asks for is handed back, unescaped but for
    // the slash, and the page stays.
    ASSERT_TRUE(client.send(webview_navigate("qormessage:a/12/3%2F5%20x")));
    ASSERT_TRUE(qor::test::pump_until([&] { return heard.last(WebviewKind::program_url) != nullptr; }));
    const WebviewMessage *program = heard.last(WebviewKind::program_url);
    EXPECT_EQ(1, program->ints[0]);
    EXPECT_EQ(1, program->ints[1]) << "asked from a file: page";
    EXPECT_EQ("a/12/3%2F5 x", program->text);
}

TEST_F(WebviewClientWindow, AHelperThatEndsOrSendsBadBytesIsReportedAndReaped) {
    WebviewHeard heard;
    WebviewClient client(heard);
    std::string why;
    ASSERT_TRUE(client.start(helper_, window_.host.getHostWindowID(), &why)) << why;
    ASSERT_TRUE(qor::test::pump_until([&] { return heard.last(WebviewKind::ready) != nullptr; }));
    const pid_t first = client.pid();
    ::kill(first, SIGKILL);
    ASSERT_TRUE(qor::test::pump_until([&] { return !heard.ended.empty(); }));
    EXPECT_EQ("the web-view helper ended", heard.ended[0]);
    EXPECT_FALSE(client.running());
    EXPECT_FALSE(client.send(webview_navigate("data:text/html,x")));
    EXPECT_EQ(-1, ::waitpid(first, nullptr, WNOHANG)) << "the helper was reaped";

    // A stand-in that writes a frame no reader takes, then waits.
    folder_.put("bad-helper", "#!/bin/sh\nprintf '\\001\\000\\000\\000\\377' >&3\nexec sleep 30\n");
    ::chmod(folder_.full("bad-helper").c_str(), 0755);
    ASSERT_TRUE(client.start(folder_.full("bad-helper"), 0, &why)) << why;
    const pid_t bad = client.pid();
    ASSERT_TRUE(qor::test::pump_until([&] { return heard.ended.size() == 2; }));
    EXPECT_EQ("the web-view helper sent a malformed message: unknown message kind", heard.ended[1]);
    EXPECT_EQ(-1, ::waitpid(bad, nullptr, WNOHANG)) << "the stand-in was ended and reaped";

    // And a new helper starts after both.
    ASSERT_TRUE(client.start(helper_, window_.host.getHostWindowID(), &why)) << why;
    heard.messages.clear();
    ASSERT_TRUE(qor::test::pump_until([&] { return heard.last(WebviewKind::ready) != nullptr; }));

    EXPECT_FALSE(client.start(folder_.full("none"), 0, &why));
    EXPECT_NE(why.find("is missing"), std::string::npos) << why;
}

} // namespace
