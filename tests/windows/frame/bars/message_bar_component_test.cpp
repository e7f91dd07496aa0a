// The message bar: which messages empty it, how its check box and link
// come and go, what its mouse and buttons tell the listeners and in what
// order, what the don't-show check box stores (a key of the simple
// preferences, never a path), which links reach the browser, and the
// colours it paints at stated places.
#include "windows/frame/bars/message_bar_component.h"

#include "frame_test_support.h"

#include "files/files_entries.h"
#include "graphics/lookandfeel/system_font.h"
#include "files/preferences/preferences_internal.h"
#include "platform/processes/url_launcher.h"
#include "support/scoped_env.h"
#include "qor/dictionary.h"
#include "qor/preferences.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Feeds the message bar messages, mouse events and button clicks, then compares its getters, its
// painted pixels, the listeners' log and the stored preferences with stated values. The fixture
// points HOME and XDG_CONFIG_HOME at a fresh temporary folder before it restarts the simple
// preferences, so a test sees only its own keys and can list the files written. Two recorders
// share one log, which makes the order of notification visible. Links are followed through a
// counting runner put in the launcher's place.
struct Recorder : MessageBarComponentListener {
    std::vector<std::string> *log;
    std::string name;
    Recorder(std::vector<std::string> *l, std::string n) : log(l), name(std::move(n)) {}
    void messageBarClicked(MessageBarComponent *) override { log->push_back(name + " clicked"); }
    void messageBarClearButtonClicked(MessageBarComponent *) override {
        log->push_back(name + " clear");
    }
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *b) override {
        log->push_back(name + " link " + b->getButtonText().toStdString());
    }
};

// A private HOME whose preferences folder holds the simple preferences.
class MessageBar : public FrameComponentTest {
protected:
    void SetUp() override {
        FrameComponentTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/qor_messagebar_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        // Resolves symbolic links, so paths below the folder compare the same if /tmp is itself a
        // link.
        home = std::filesystem::canonical(name).string();
        env_home.emplace("HOME", home);
        env_config.emplace("XDG_CONFIG_HOME", home + "/.config");
        // Drops whatever an earlier test left loaded. Both variables are already set here, so the
        // new start finds the temporary folder.
        simpleprefs_free();
        simpleprefs_init();
        ASSERT_NE(simpleprefs_dictionary(), nullptr);
        bar.setSize(800, MessageBarComponent::barHeight);
        // The order of these two calls matters: tests expect the listener added last to be told
        // first.
        bar.addListener(&first);
        bar.addListener(&second);
    }
    void TearDown() override {
        // Freed while HOME still names the temporary folder. The variables are restored after
        // that, and the folder is removed once nothing points to it.
        simpleprefs_free();
        env_config.reset();
        env_home.reset();
        std::filesystem::remove_all(home);
        FrameComponentTest::TearDown();
    }
    void store(const char *key, qlong value) {
        dictionary_appendlong(simpleprefs_dictionary(), gensym(key), value);
    }
    qlong stored(const char *key) {
        // Starts at -1 so that a key with no value reads as neither 0 nor 1.
        qlong v = -1;
        dictionary_getlong(simpleprefs_dictionary(), gensym(key), &v);
        return v;
    }

    std::string home;
    std::optional<ScopedEnv> env_home, env_config;
    MessageBarComponent bar;
    // Declared before the recorders, which keep its address, so it is built before them and
    // destroyed after them.
    std::vector<std::string> log;
    Recorder first{&log, "first"}, second{&log, "second"};
};

TEST_F(MessageBar, EmptyOrSuppressedMessagesEmptyTheBar) {
    store("seen_it", 1);
    store("not_yet", 0);
    const struct {
        const char *message, *id;
        // setMessage returns true when the bar ends up empty. Only a stored 1 suppresses a
        // message; a stored 0 and a key never stored both show it with a check box. An empty text
        // empties the bar whatever the id.
        bool empty, checkbox;
    } cases[] = {
        {"", nullptr, true, false},
        {"", "not_yet", true, false},
        {"disk full", "seen_it", true, false},
        {"disk full", "never_stored", false, true},
        {"disk full", "not_yet", false, true},
        {"disk full", nullptr, false, false},
        {"disk full", "", false, false}, // an empty key is no key
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " / " + (c.id ? c.id : "(null)"));
        // Each case starts from a bar that shows a link and a check box.
        bar.setMessage("buffer", "previous", "more", "https://example.org", gensym("other"), {});
        ASSERT_NE(bar.getCheckBox(), nullptr);
        // A null id and a symbol with an empty name are different pointers, yet both must count as
        // having no key.
        const bool empty =
            bar.setMessage("buffer", c.message, "", "", c.id ? gensym(c.id) : nullptr, {});
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(bar.getCheckBox() != nullptr, c.checkbox);
        EXPECT_EQ(bar.getLinkButton(), nullptr);
        if (c.empty) {
            // Also holds for the suppressed case, where the call did pass an id: an emptied bar
            // keeps none.
            EXPECT_EQ(bar.getDontShowId(), nullptr);
        }
    }
}

TEST_F(MessageBar, ACheckBoxOutlivesMessagesWithAnIdAndGoesWithoutOne) {
    bar.setMessage("coll", "first", "", "", gensym("coll_warn"), {});
    CheckBoxToggleButton *box = bar.getCheckBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getButtonText(), "Don't show again");
    EXPECT_EQ(box->getColourName(), gensym("inspector_disabled_text"));
    EXPECT_TRUE(box->isVisible());
    box->setToggleState(true, juce::dontSendNotification);

    // "Hush" is ignored here because the box already exists. A label takes effect only when a box
    // is created, as the fourth message shows.
    bar.setMessage("coll", "second", "", "", gensym("other_warn"), "Hush");
    EXPECT_EQ(bar.getCheckBox(), box); // kept, with its label and state
    EXPECT_EQ(box->getButtonText(), "Don't show again");
    EXPECT_TRUE(box->getToggleState());
    EXPECT_EQ(bar.getDontShowId(), gensym("other_warn"));

    // Without an id the box is destroyed, so the next one starts afresh, with its own label and no
    // tick.
    bar.setMessage("coll", "third", "", "", nullptr, {});
    EXPECT_EQ(bar.getCheckBox(), nullptr);
    bar.setMessage("coll", "fourth", "", "", gensym("coll_warn"), "Hush");
    ASSERT_NE(bar.getCheckBox(), nullptr);
    EXPECT_EQ(bar.getCheckBox()->getButtonText(), "Hush");
    EXPECT_FALSE(bar.getCheckBox()->getToggleState());
}

TEST_F(MessageBar, LinksComeWithTheirMessageAndAnEmptyAddressIsTheText) {
    bar.setMessage("js", "compile error", "Open", "https://example.org/help", nullptr, {});
    ASSERT_NE(bar.getLinkButton(), nullptr);
    EXPECT_EQ(bar.getLinkButton()->getURL().toString(false), "https://example.org/help");
    EXPECT_TRUE(bar.getLinkButton()->isVisible());

    // With no address given, the link's text serves as its address.
    bar.setMessage("js", "compile error", "https://example.org/text", "", nullptr, {});
    ASSERT_NE(bar.getLinkButton(), nullptr);
    EXPECT_EQ(bar.getLinkButton()->getURL().toString(false), "https://example.org/text");

    bar.setMessage("js", "another error", "", "", nullptr, {});
    EXPECT_EQ(bar.getLinkButton(), nullptr);
    // Text and address are both empty here, so the link of the message before is removed and no
    // address is kept.
    EXPECT_EQ(bar.getHyperlinkURL(), nullptr);
}

TEST_F(MessageBar, ClicksAndTheCloseSquareTellTheListenersLastAddedFirst) {
    bar.setMessage("p", "m", "", "", nullptr, {});
    // Left of the close square (800 - 26 = 774): a click on the bar.
    bar.mouseDown(mouse_at(bar, 773.0f, 10.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"second clicked", "first clicked"}));
    log.clear();

    // Pressed on the close square, dragged off, released: nothing.
    bar.mouseDown(mouse_at(bar, 780.0f, 10.0f));
    // Rows run from 0 to 25, so y = 26 is just below the square.
    bar.mouseDrag(mouse_at(bar, 780.0f, 26.0f, true));
    bar.mouseUp(mouse_at(bar, 780.0f, 26.0f, true));
    EXPECT_TRUE(log.empty());

    // Off and back on, then released: cleared.
    bar.mouseDown(mouse_at(bar, 799.0f, 0.0f));
    bar.mouseDrag(mouse_at(bar, 773.0f, 10.0f, true));
    bar.mouseDrag(mouse_at(bar, 774.0f, 25.0f, true));
    bar.mouseUp(mouse_at(bar, 774.0f, 25.0f, true));
    EXPECT_EQ(log, (std::vector<std::string>{"second clear", "first clear"}));
    log.clear();

    bar.removeListener(&second);
    bar.mouseDown(mouse_at(bar, 5.0f, 5.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"first clicked"}));
}

// A posting object names the key: text with separators and ".." is kept
// as a key of the one store, and nothing is written anywhere else.
TEST_F(MessageBar, TheCheckBoxStoresItsKeyInTheSimplePreferencesOnly) {
    // One ordinary name and three that read like paths; all must behave alike as keys.
    const char *keys[] = {"plain_key", "../../escape", "/etc/evil", "a/b/../c"};
    for (const char *key : keys) {
        SCOPED_TRACE(key);
        bar.setMessage("p", "m", "", "", gensym(key), {});
        CheckBoxToggleButton *box = bar.getCheckBox();
        ASSERT_NE(box, nullptr);
        // The last call for the previous key emptied the bar and took its box away, so this box is
        // new and unticked. Inverting it gives a tick, which is stored as 1.
        box->setToggleState(!box->getToggleState(), juce::dontSendNotification);
        bar.buttonClicked(box);
        EXPECT_EQ(stored(key), 1);
        box->setToggleState(false, juce::dontSendNotification);
        bar.buttonClicked(box);
        EXPECT_EQ(stored(key), 0);
        // Ends on a stored 1, so the same message with the same key is now suppressed.
        box->setToggleState(true, juce::dontSendNotification);
        bar.buttonClicked(box);
        EXPECT_TRUE(bar.setMessage("p", "m", "", "", gensym(key), {})); // now suppressed
    }
    // Called directly before the folder is listed, as the settings file has to be on disk by then.
    simpleprefs_watcher_qfn(nullptr);
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(home))
        if (e.is_regular_file() && e.path().string().find("/.cache/") == std::string::npos)
            files.push_back(std::filesystem::relative(e.path(), home).string());
    EXPECT_EQ(files,
              (std::vector<std::string>{".config/Vantrell/qor/Settings/qorsimplepreferences.json"}));
    std::ifstream in(home + "/.config/Vantrell/qor/Settings/qorsimplepreferences.json");
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    // The key must appear in the file as it was given, with its dots and slashes.
    EXPECT_NE(json.find("../../escape"), std::string::npos) << json;
    EXPECT_FALSE(std::filesystem::exists("/etc/evil"));
    // Where "../../escape" would lead if it were followed as a path from the Settings folder, two
    // levels up.
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/Vantrell/escape"));
}

TEST_F(MessageBar, ACheckBoxWithoutAKeyStoresNothing) {
    bar.setMessage("p", "m", "", "", gensym("k"), {});
    CheckBoxToggleButton *box = bar.getCheckBox();
    bar.setDontShowAgain(nullptr, {});
    EXPECT_EQ(bar.getCheckBox(), nullptr);
    // Counted after the key has been cleared, so only the click below could change the number.
    const qlong before = dictionary_getentrycount(simpleprefs_dictionary());
    // A button the bar does not own, passed in while the bar has no key: there is nothing to store
    // its state under.
    CheckBoxToggleButton stray("x");
    bar.buttonClicked(&stray);
    (void)box;
    EXPECT_EQ(dictionary_getentrycount(simpleprefs_dictionary()), before);
}

// The launcher's runner is counted instead of starting a program.
struct LaunchCount {
    std::vector<std::string> urls;
    // Static, because the runner is a plain function pointer; the context argument carries the
    // counter. The address is the last argument of the command.
    static int run(void *context, const std::vector<std::string> &argv) {
        static_cast<LaunchCount *>(context)->urls.push_back(argv.back());
        return 0;
    }
};

TEST_F(MessageBar, OnlyWebLinksReachTheBrowserButEveryLinkReachesTheListeners) {
    // The page really exists, so a file link that is not opened was turned down for its scheme and
    // not for a missing file.
    const std::string file = home + "/page.html";
    std::ofstream(file) << "<p>local</p>";
    LaunchCount count;
    // The setter returns the runner it replaces, which is put back at the end because the new one
    // refers to a local variable.
    const platform::LaunchRunnerSlot saved =
        platform::launcher_setrunner({&LaunchCount::run, &count});
    const struct {
        std::string address;
        bool opened;
    } cases[] = {
        {"https://example.org/page", true},
        {"HTTP://example.org/", true},
        {"x-apple.systempreferences:com.example", false},
        {"file://" + file, false},
        {"qor:openpreferences", false},
        {"javascript:alert(1)", false},
        {"httpx://example.org", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        count.urls.clear();
        log.clear();
        bar.setMessage("p", "m", "Go", c.address, nullptr, {});
        ASSERT_NE(bar.getLinkButton(), nullptr);
        bar.getLinkButton()->triggerClick();
        deliver();
        EXPECT_EQ(count.urls.size(), c.opened ? 1u : 0u);
        // The listeners are told of the click for each address, including those the launcher never
        // sees.
        EXPECT_EQ(log, (std::vector<std::string>{"second link Go", "first link Go"}));
    }
    platform::launcher_setrunner(saved);
}

TEST_F(MessageBar, WidthsAndTheCheckBoxPlace) {
    const juce::Font font = qor::system_font(14.0f, false);
    bar.setMessage("coll", "missing file", "", "", gensym("k"), {});
    const int colon = font.getStringWidth(":");
    EXPECT_EQ(bar.prefixWidth(), font.getStringWidth("coll") + colon);
    // Despite its name, this measures the prefix "coll:" together with the message, not the link.
    EXPECT_EQ(bar.hyperLinkWidth(), font.getStringWidth("missing file") + bar.prefixWidth());
    bar.setSize(100, 26);
    // The width is capped at the bar's width less 36, here 64, when the text needs more.
    EXPECT_EQ(bar.hyperLinkWidth(), 100 - 36);

    // The link stands 30 units after the message, as wide as its
    // underlined text and 3 more.
    bar.setSize(800, 26);
    bar.setMessage("coll", "missing file", "Open", "https://example.org", gensym("k"), {});
    const juce::Font underlined = font.withStyle(juce::Font::underlined);
    EXPECT_EQ(bar.getLinkButton()->getBounds(),
              juce::Rectangle<int>(bar.hyperLinkWidth() + 30, 0,
                                   underlined.getStringWidth("Open") + 3, 26));
    // In a narrow bar it stops where the close square begins.
    const int message = bar.hyperLinkWidth(), link = underlined.getStringWidth("Open") + 3;
    // The link starts at message + 30 and the close square at narrow - 26, which leaves link / 2
    // between them. The cap of width - 36 comes to message + 20 + link / 2, so the message itself
    // is not shortened.
    const int narrow = message + 30 + link / 2 + 26; // half the link fits
    bar.setSize(narrow, 26);
    EXPECT_EQ(bar.getLinkButton()->getBounds(), juce::Rectangle<int>(message + 30, 0, link / 2, 26));
    bar.setSize(60, 26);
    // At width 60 the message is capped at 24, so the link would start at 54, past the close
    // square at 34. Its width stops at 0 and does not go negative.
    EXPECT_EQ(bar.getLinkButton()->getWidth(), 0);

    // The check box ends 12 units left of the close disc, whose corner is
    // at width - (26 * 0.5 - 6 + 12) = width - 19.
    const struct {
        int width;
        bool visible;
    } widths[] = {{800, true}, {120, false}};
    for (const auto &w : widths) {
        SCOPED_TRACE(w.width);
        bar.setSize(w.width, 26);
        CheckBoxToggleButton *box = bar.getCheckBox();
        const int cw = font.getStringWidth("Don't show again") + 21;
        // The place is worked out the same way whether or not the box shows. At width 120 its
        // right edge lies at 120 - 19 - 12 = 89, and it is hidden there.
        EXPECT_EQ(box->getBounds(),
                  juce::Rectangle<int>(w.width - 19 - 12 - cw, 0, cw, 26));
        EXPECT_EQ(box->isVisible(), w.visible);
    }
}

TEST_F(MessageBar, PaintsTheGradientCloseDiscAndBottomLine) {
    // No text at all, so the sampled points hold only background, disc and line.
    bar.setMessage("", "", "", "", nullptr, {});
    bar.setSize(200, 26);
    const juce::Image shot = bar.createComponentSnapshot(bar.getLocalBounds());
    // Rows 0 and 24 are the two ends of the gradient; row 25 is the line below it.
    EXPECT_TRUE(near(shot.getPixelAt(50, 0), juce::Colour(255, 242, 182), 3));
    EXPECT_TRUE(near(shot.getPixelAt(50, 24), juce::Colour(250, 231, 147), 3));
    EXPECT_TRUE(near(shot.getPixelAt(50, 25), juce::Colour(182, 186, 192), 1));
    // The disc: corner (200 - 19, 7), 12 across; its centre lies on the
    // cross, a point near its top edge on grey.
    EXPECT_TRUE(near(shot.getPixelAt(187, 8), juce::Colours::grey, 12));
    const juce::Colour centre = shot.getPixelAt(187, 13);
    // Plain grey has a brightness of about 0.5, so a value above 0.75 means the lighter cross was
    // drawn over it.
    EXPECT_GT(centre.getBrightness(), 0.75f) << centre.toDisplayString(false);
    // Nothing of the disc outside it.
    EXPECT_TRUE(near(shot.getPixelAt(175, 13), juce::Colour(253, 237, 165), 4));
}

TEST_F(MessageBar, TheCheckBoxDrawsItsSquareAndCrossInItsThemeColour) {
    CheckBoxToggleButton box("On");
    box.setFont(juce::Font(14.0f));
    box.setColourName(gensym("inspector_disabled_text"));
    box.setSize(80, 20);
    // In a height of 20 a square of 11 leaves (20 - 11) / 2 = 4.5 above it, so its middle lies at
    // 4.5 + 5.5 = 10, the row sampled throughout.
    const juce::Colour ink = frame_colour("inspector_disabled_text");
    // s = 11, t = 4.5: the outline's left edge runs down x = 4..5.
    juce::Image off = box.createComponentSnapshot(box.getLocalBounds());
    // The wide tolerance allows for the blended edge of a line that does not fall on whole pixels.
    EXPECT_TRUE(near(off.getPixelAt(4, 10), ink, 40));
    EXPECT_EQ(off.getPixelAt(9, 10).getAlpha(), 0); // inside the square, unchecked
    box.setToggleState(true, juce::dontSendNotification);
    juce::Image on = box.createComponentSnapshot(box.getLocalBounds());
    EXPECT_GT(on.getPixelAt(9, 10).getAlpha(), 100); // where the cross meets
    box.setEnabled(false); // half the colour's alpha
    juce::Image disabled = box.createComponentSnapshot(box.getLocalBounds());
    // Compared with the enabled box at the same pixel, so the blending there cancels out; 3 allows
    // for rounding.
    EXPECT_NEAR(disabled.getPixelAt(4, 10).getAlpha(), on.getPixelAt(4, 10).getAlpha() / 2, 3);
    box.setEnabled(true);
    // A name the theme does not have draws nothing, and no substitute colour appears.
    box.setColourName(gensym("no_such_colour"));
    juce::Image none = box.createComponentSnapshot(box.getLocalBounds());
    EXPECT_EQ(none.getPixelAt(4, 10).getAlpha(), 0);
}

} // namespace
} // namespace qor::test
