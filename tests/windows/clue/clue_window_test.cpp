// The clue window: the clue table read from its file (the format's rules
// and the file the program ships), the texts remembered while no window
// exists and shown when it opens, the backgrounds of the system's and the
// user's texts on screen, the place kept and the start-up choice following
// how the window was closed.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>
#include "tests/windows/auxiliary/auxiliary_window_fixture.h"

#include "objects/objects_entries.h"
#include "patcherview/patcherview_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "patcher/patchers/patcher_object.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "windows/clue/clue_window.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test::window;
using qor::test::PostCapture;
using qor::test::TempFolder;

// A path that can't be resolved is recorded as a non-fatal failure naming the directory, and the
// function still returns, with 0 if path was never written. It uses EXPECT because an ASSERT can't
// be used in a function that returns a value.
int16_t folder_of(const std::string &dir) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(dir.c_str(), &path, nullptr), QERR_NONE) << dir;
    return path;
}

// An owned copy of one answer. The found flag is separate from the strings because an entry with
// an empty headline and text must still differ from no entry.
struct Found {
    std::string headline, text;
    bool found;
};

// Detects a miss by starting both pointers at null and checking whether the headline was written.
// This relies on jclue_getmessage leaving its outputs alone on a miss, and on an entry without a
// head yielding an empty string rather than null, as the "nohead" and "missing" checks confirm.
Found lookup(const char *c, const char *item) {
    const char *h = nullptr, *t = nullptr;
    jclue_getmessage(c, item, &h, &t);
    return {h ? h : "", t ? t : "", h != nullptr};
}

class ClueTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    // The table outlives a single test, so it is cleared before each one. Otherwise entries read
    // by an earlier test could answer a lookup that is expected to miss.
    void SetUp() override {
        jclue_initclass();
        qor::jclue_cleartable();
    }
    TempFolder temp{"clue_table"};
};

TEST_F(ClueTable, TheFileIsReadByTheFormatsRules) {
    // Valid entries are mixed with malformed ones: a string among the classes, a class without a
    // name, and a number, a list and an entry without an id among the elements. The reader has to
    // step over these and still reach "beta" at the end.
    temp.put("clues.json", R"({"clues": [
        {"class": "alpha", "elements": [{"id": "gone", "head": "Gone", "text": "first class"}]},
        "not a class",
        {"elements": [{"id": "orphan", "head": "No", "text": "class"}]},
        {"class": "alpha", "elements": [
            {"id": "kept", "head": "Kept", "text": "later class"},
            {"id": "twice", "head": "First", "text": "one"},
            {"id": "twice", "head": "Second", "text": "two"},
            {"id": "nohead", "text": "only a text"},
            {"id": "notext", "head": "Only a head"},
            7, ["a list"],
            {"head": "No id", "text": "skipped"}]},
        {"class": "beta", "elements": [{"id": "kept", "head": "Beta", "text": "own class"}]}]})");
    EXPECT_EQ(jclue_interface_fromfile("clues.json", folder_of(temp.dir)), QERR_NONE);
    // Each row gives a pair and the expected answer. The "7" row checks that the bare number in
    // the list did not become an item of that name, and "kept" appears under two classes to show
    // that ids are separate per class.
    const struct {
        const char *c, *item;
        Found want;
    } cases[] = {
        {"alpha", "gone", {"", "", false}},  // the later class replaced the earlier table
        {"alpha", "kept", {"Kept", "later class", true}},
        {"alpha", "twice", {"Second", "two", true}},
        {"alpha", "nohead", {"", "only a text", true}},
        {"alpha", "notext", {"Only a head", "", true}},
        {"alpha", "7", {"", "", false}},
        {"beta", "kept", {"Beta", "own class", true}},
        {"", "orphan", {"", "", false}},
        {"gamma", "kept", {"", "", false}},
    };
    for (const auto &c : cases) {
        const Found got = lookup(c.c, c.item);
        EXPECT_EQ(got.found, c.want.found) << c.c << " " << c.item;
        EXPECT_EQ(got.headline, c.want.headline) << c.c << " " << c.item;
        EXPECT_EQ(got.text, c.want.text) << c.c << " " << c.item;
    }
    // Nothing found leaves the caller's outputs alone.
    const char *h = "mine", *t = "mine too";
    // The pointers start non-null here, unlike in lookup, so a miss that reset them to null or to
    // an empty string would be noticed.
    jclue_getmessage("alpha", "missing", &h, &t);
    EXPECT_STREQ(h, "mine");
    EXPECT_STREQ(t, "mine too");
}

TEST_F(ClueTable, AMissingOrBrokenFileLeavesTheTableEmpty) {
    // A file that isn't there must give exactly QERR_GENERIC, while the truncated one below may
    // return any error.
    EXPECT_EQ(jclue_interface_fromfile("absent.json", folder_of(temp.dir)), QERR_GENERIC);
    temp.put("broken.json", R"({"clues": [{"class": "alpha", "elements": [)");
    PostCapture posts;
    EXPECT_NE(jclue_interface_fromfile("broken.json", folder_of(temp.dir)), QERR_NONE);
    EXPECT_FALSE(posts.lines().empty()) << "the reader says what is wrong";
    EXPECT_FALSE(lookup("alpha", "anything").found);
    // A message for an unknown pair changes nothing that is shown.
    jclue_writetext(0, "Before", "stays");
    // The pair is unknown because the failed read added nothing, so the text written just before
    // must still be the current one.
    jclue_writemessage("alpha", "anything");
    EXPECT_STREQ(qor::jclue_current().headline, "Before");
}

// Every command of the shipped interface file, by its clue name or its
// name, and every pair the program asks of the table, has a text.
TEST_F(ClueTable, TheShippedFileAnswersEveryPairTheProgramAsks) {
    const std::string interfaces = qor::test::source_path("app/resources/interfaces");
    ASSERT_EQ(jclue_interface_fromfile("qorclues.json", folder_of(interfaces)), QERR_NONE);
    // The interface file is parsed here with JUCE, independently of the clue reader, so the list
    // of names to look up does not depend on the code being tested.
    const juce::var ui =
        juce::JSON::parse(juce::File(interfaces + "/qorinterface.json"))["interface"];
    const juce::Array<juce::var> *commands = ui["commands"].getArray();
    ASSERT_NE(commands, nullptr);
    // Guards against a pass that proves nothing: with an empty or badly shortened list, the loop
    // below would check little or nothing and still succeed.
    ASSERT_GT(commands->size(), 100);
    for (const juce::var &c : *commands) {
        // A command's own clue name wins, and its message name is used only when "cluename" is
        // absent or empty. All commands are looked up under the one class "commands".
        juce::String name = c["cluename"].toString();
        if (name.isEmpty())
            name = c["message"].toString();
        const Found got = lookup("commands", name.toRawUTF8());
        EXPECT_TRUE(got.found && !got.headline.empty() && !got.text.empty()) << name;
    }
    const std::vector<std::pair<const char *, const char *>> asked = {
        {"jpatcher", "allowmodwarning"},     {"jpatcher", "growbox"},
        {"jpatcher", "inspectorbutton"},     {"objectpalette", "protobutton"},
        {"patchline_badge", "monitor_break"}, {"patchline_badge", "print"},
        {"patchline_badge", "monitor"},      {"patchline_badge", "break_enabled"},
        {"patchline_badge", "break_disabled"}, {"patchline_badge", "disabled"},
        {"inspector", "valueheader"},        {"tapwindow", "action"},
        {"filepreferenceswindow", "path"},   {"paramswindow", "parameter_longname"},
    };
    for (const auto &[c, item] : asked) {
        const Found got = lookup(c, item);
        // A found entry isn't enough here: the reader accepts entries that lack a head or a text,
        // so both strings are also required to be non-empty.
        EXPECT_TRUE(got.found && !got.headline.empty() && !got.text.empty()) << c << " " << item;
    }
}

class ClueWindow : public OnPrivateDisplay<> {
protected:
    void SetUp() override {
        OnPrivateDisplay::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked again
        // here before any class is registered.
        if (IsSkipped())
            return;
        jpatcher_initclass();
        jwind_initclass();
        objects_initclasses();
        patcherview_initclass();
        patcherview_initjuce();
        jclue_initclass();
    }
    void TearDown() override {
        jclue_shutdown(nullptr);
        // Messages still queued after the shutdown get 20 ms to run before patcherview_uninitjuce.
        pump_for(20);
        patcherview_uninitjuce();
    }
    // Dispatches messages until the time is up instead of stopping at the first empty queue, so
    // timers that fire within the interval are served too. When nothing is waiting it yields the
    // processor.
    static void pump_for(int ms) {
        const auto end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
        while (juce::Time::getMillisecondCounter() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::yield();
    }
    // Shown, with the deferred step that listens to the view run.
    static t_jclue *show() {
        jclue_show();
        t_jclue *x = qor::jclue_instance();
        // Each round runs the scheduler's queue and then at least 5 ms of messages, so the wait
        // ends after roughly a second if c_listening is never set. The instance is fetched again
        // afterwards, so the caller gets the current one or null.
        for (int i = 0; i < 200 && x && !x->c_listening; ++i) {
            sched_dequeue();
            pump_for(5);
        }
        return qor::jclue_instance();
    }
    // Closed as by hand: the window hides (it is the clue object's, which
    // keeps it for the next show).
    static void close(t_jclue *x) {
        object_method(x->c_patcher, gensym("wclose"));
        object *view = jpatcher_get_firstview(x->c_patcher);
        for (int i = 0; i < 400 && view && object_attr_getlong(view, gensym("visible")); ++i) {
            sched_dequeue();
            pump_for(5);
        }
    }
    // Accepts a null x, a missing patcher or a missing view, and returns null for each, so callers
    // need a single null check.
    static t_jwind *window_of(t_jclue *x) {
        object *view = x && x->c_patcher ? jpatcher_get_firstview(x->c_patcher) : nullptr;
        return view ? reinterpret_cast<t_jwind *>(jwind_findassoc(view)) : nullptr;
    }
    // A null symbol and an empty one both come back as "", so this can't tell a missing attribute
    // from a cleared one.
    static std::string attr_text(t_jclue *x, const char *name) {
        symbol *s = object_attr_getsym(x, gensym(name));
        return s ? s->name : "";
    }
    // Reads the patcher's background for the locked state, which is the state the window is shown
    // in.
    static jrgba background(t_jclue *x) {
        jrgba c{};
        object_attr_getcolor(x->c_patcher, gensym("locked_bgcolor"), &c);
        return c;
    }
    // Compares red, green and blue within a small tolerance for rounding and ignores alpha.
    static bool same(const jrgba &a, const jrgba &b) {
        return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 &&
               std::abs(a.blue - b.blue) < 1e-6;
    }
    // Returns the stored atoms as doubles in the order x, y, width, height, or an empty vector if
    // the read fails. The atom array is the caller's to free.
    static std::vector<double> rect_preference() {
        qlong ac = 0;
        atom *av = nullptr;
        std::vector<double> r;
        if (preferences_getatoms("cluewindow_rect", &ac, &av) == QERR_NONE)
            for (qlong i = 0; i < ac; ++i)
                r.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return r;
    }
    // Expects four values and reads them without checking the size. A failed ASSERT here leaves
    // only this helper, so the calling test carries on.
    static void set_rect_preference(std::vector<double> r) {
        atom a[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(a + i, r[size_t(i)]);
        ASSERT_EQ(preferences_setatoms("cluewindow_rect", 4, a), QERR_NONE);
    }
};

TEST_F(ClueWindow, TextsWrittenWhileClosedShowWhenItOpensOnTheirBackground) {
    jclue_writetext(1, "A headline", "its text");
    EXPECT_EQ(qor::jclue_instance(), nullptr) << "writing makes no window";
    t_jclue *x = show();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(attr_text(x, "headline"), "A headline");
    EXPECT_EQ(attr_text(x, "text"), "its text");
    jrgba user{}, system{};
    qor::jclue_background(true, &user);
    qor::jclue_background(false, &system);
    // If the two backgrounds were equal, the comparisons that follow could not show which kind of
    // text is current.
    EXPECT_FALSE(same(user, system));
    EXPECT_TRUE(same(background(x), user));

    // Clearing keeps the kind; -1 keeps it too; the system's text its own.
    jclue_clear();
    EXPECT_EQ(attr_text(x, "headline"), "");
    EXPECT_EQ(attr_text(x, "text"), "");
    EXPECT_TRUE(same(background(x), user));
    jclue_writetext(-1, "Still", "the user's");
    EXPECT_TRUE(same(background(x), user));
    jclue_writetext(0, "Built in", "hint");
    EXPECT_TRUE(same(background(x), system));
    // The stored copies passed back are kept, not copied again.
    const qor::ClueText now = qor::jclue_current();
    jclue_writetext(-1, now.headline, now.text);
    // Both sides are char pointers, so this compares addresses, not characters: it holds only if
    // the stored string itself stayed in place.
    EXPECT_EQ(qor::jclue_current().headline, now.headline);
    // The attributes are read-only.
    EXPECT_NE(object_attr_setsym(x, gensym("headline"), gensym("mine")), QERR_NONE);
    EXPECT_EQ(attr_text(x, "headline"), "Built in");
}

TEST_F(ClueWindow, FloatsOutsideTheWindowMenuWithEveryCommandOff) {
    t_jclue *x = show();
    ASSERT_NE(x, nullptr);
    object *view = jpatcher_get_firstview(x->c_patcher);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(view, gensym("owner")), &x->c_ob);
    EXPECT_EQ(object_attr_getlong(view, gensym("listwindow")), 0);
    EXPECT_EQ(jpatcher_get_locked(x->c_patcher), 1);
    t_jwind *w = window_of(x);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getlong(w, gensym("floating")), 1);
    ASSERT_NE(w->w_window, nullptr);
    EXPECT_EQ(w->w_window->getMenuBarComponent(), nullptr) << "no room for a menu bar";
    // Starts at 0 so that the 1 expected below proves the method wrote it. The method's own result
    // of 0 is what reports the command as off.
    qlong flag = 0;
    EXPECT_EQ(qlong(object_method(x, gensym("updatecommand"), gensym("clear"), &flag)), 0);
    EXPECT_EQ(flag, 1);
    jclue_show();
    EXPECT_EQ(qor::jclue_instance(), x) << "one clue window";
}

TEST_F(ClueWindow, TheServerShowsEachBackgroundAndAGrownHeadlinePushesTheText) {
    t_jclue *x = show();
    ASSERT_NE(x, nullptr);
    t_jwind *w = window_of(x);
    ASSERT_TRUE(w && w->w_window);
    // Repaints the window, then reads back the pixel 8 in from the right and bottom edges. An
    // invalid capture gives a default colour, which is transparent black, and the caller's colour
    // check then judges that.
    auto bottom_pixel = [&] {
        EXPECT_TRUE(system->grab->paint_now(*w->w_window)) << system->grab->failure();
        const juce::Image seen = system->grab->pixels_of(*w->w_window);
        return seen.isValid() ? seen.getPixelAt(seen.getWidth() - 8, seen.getHeight() - 8)
                              : juce::Colour();
    };
    // The screen holds 8-bit channels while the wanted colour is in doubles, so 0.03 allows a
    // difference of about 7 steps out of 255 per channel.
    auto near = [](juce::Colour seen, const jrgba &want) {
        return std::abs(seen.getFloatRed() - float(want.red)) < 0.03f &&
               std::abs(seen.getFloatGreen() - float(want.green)) < 0.03f &&
               std::abs(seen.getFloatBlue() - float(want.blue)) < 0.03f;
    };
    // Named system_bg because a local called system would hide the fixture member that
    // bottom_pixel uses to reach the server.
    jrgba user{}, system_bg{};
    qor::jclue_background(true, &user);
    qor::jclue_background(false, &system_bg);
    jclue_writetext(0, "Hint", "built in");
    juce::Colour seen = bottom_pixel();
    EXPECT_TRUE(near(seen, system_bg)) << seen.toDisplayString(true);
    jclue_writetext(1, "Mine", "the user's own");
    seen = bottom_pixel();
    EXPECT_TRUE(near(seen, user)) << seen.toDisplayString(true);

    qrect head{}, text{};
    jclue_writetext(0, "One line", "below");
    jbox_get_rect_for_view(x->c_textbox, x->c_view, &text);
    // The text box's top under a short headline is the baseline. The longer headline must move it
    // further down.
    const double one_line = text.y;
    jclue_writetext(0, "A headline long enough to take three lines in a narrow window", "below");
    jbox_get_rect_for_view(x->c_headbox, x->c_view, &head);
    jbox_get_rect_for_view(x->c_textbox, x->c_view, &text);
    EXPECT_GT(head.height, 18 * 2) << "the headline grew to fit";
    // The text sits exactly 2 below the headline's bottom edge: a headline at y 10 with height 54
    // would put it at 66.
    EXPECT_DOUBLE_EQ(text.y, head.y + head.height + 2);
    EXPECT_GT(text.y, one_line);
}

TEST_F(ClueWindow, ThePlaceIsKeptAndClosingByHandTurnsTheStartUpWindowOff) {
    // No window is open yet, so this reads back the stored setting. The width of 30 is raised to
    // 50, while the position and the height of 400 stay as given.
    set_rect_preference({10, 10, 30, 400});
    EXPECT_EQ(rect_preference(), (std::vector<double>{10, 10, 50, 400})) << "at least 50 × 50";
    set_rect_preference({220, 160, 180, 240});
    t_jclue *x = show();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_clue_startupwind, 1);
    qrect r{};
    object *view = jpatcher_get_firstview(x->c_patcher);
    // Fills the whole rectangle through the address of x, which needs x, y, width and height to be
    // consecutive doubles in qrect.
    ASSERT_EQ(object_attr_getdouble_array(view, gensym("rect"), 4, &r.x), 4);
    EXPECT_EQ(r.width, 180);
    EXPECT_EQ(r.height, 240);
    // Setting the preference does not move the open window; reading it
    // gives the window's place.
    set_rect_preference({300, 300, 100, 100});
    // A width of 180 is the open window's; 100 would mean the value just set had been returned
    // instead.
    EXPECT_EQ(rect_preference()[2], 180);

    close(x);
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 0);
    EXPECT_EQ(g_clue_startupwind, 0) << "closed by hand";
    EXPECT_EQ(rect_preference()[2], 180) << "the closed window's place is kept";
    EXPECT_EQ(show(), x) << "the same window comes back";
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 1);

    // Closing while the application quits leaves the choice on.
    object *app = gensym("qor")->thing;
    ASSERT_NE(app, nullptr);
    object_attr_setchar(app, gensym("quitting"), 1);
    // Confirms the flag took hold, since the close below would otherwise count as one by hand and
    // the test would fail for the wrong reason.
    ASSERT_EQ(object_attr_getlong(app, gensym("quitting")), 1);
    close(x);
    // Reset before the checks, so the application no longer counts as quitting for the rest of
    // this test and for those that follow.
    object_attr_setchar(app, gensym("quitting"), 0);
    EXPECT_EQ(g_clue_startupwind, 1);
    EXPECT_TRUE(qor::jclue_startupwanted());

    // Its patcher freed (a quit, a reset): the next show builds a new
    // window where the last one was.
    object_free(x->c_patcher);
    // The clue object goes with its patcher, so x and view are stale from here on and both are
    // fetched again below.
    EXPECT_EQ(qor::jclue_instance(), nullptr);
    x = show();
    ASSERT_NE(x, nullptr);
    view = jpatcher_get_firstview(x->c_patcher);
    ASSERT_EQ(object_attr_getdouble_array(view, gensym("rect"), 4, &r.x), 4);
    // The width again tells the sources apart: 180 comes from the freed window's last place, not
    // from the 100 set while it was open.
    EXPECT_EQ(r.width, 180);
}

} // namespace
