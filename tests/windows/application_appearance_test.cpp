// The application object's appearance and display messages with the
// folders above in place: box colours kept where boxes read them,
// interface colours and themes, the refresh that reaches every window's
// patcher views, the clue window, image export, the console and help.
#include "tests/patcher/patcher_fixture.h"
#include "tests/runtime/application/application_fixture.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/object_box.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "styles/colors/box_colors.h"
#include "styles/colors/jcolor.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "windows/clue/clue_window.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Starts and ends each test with the box and interface colour tables reset, as they outlive the
// test object. Patchers, views and windows put in the vectors are released by TearDown, so a test
// that stops at a failed ASSERT still cleans up.
class ApplicationAppearance : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        jpatcher_initclass();
        boxcolor_reset();
        jcolor_clear();
        // The theme tests put their own folder lookup in this hook; the saved one goes back in
        // TearDown, however the test ended.
        saved_find = startup_hooks().path_sysnameinpath;
    }
    void TearDown() override {
        startup_hooks().path_sysnameinpath = saved_find;
        // Windows go first, then views, then patchers: the windows' owners and the views hold
        // pointers to the patchers, so the patchers are freed last.
        for (t_jwind *w : windows)
            jwind_close(&w->w_ob); // its owner frees it and itself
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            object_free(*it);
        for (object *p : patchers)
            object_free(p);
        boxcolor_reset();
        jcolor_clear();
    }

    // Makes a patcher with #P unbound, so that the one being loaded, if there is one, is not in
    // sight of its constructor. If the new patcher has left #P bound to itself the binding is
    // cleared; otherwise the earlier one returns.
    object *patcher() {
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = nullptr;
        auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        if (pound_p->thing == p)
            pound_p->thing = nullptr;
        else
            pound_p->thing = loading;
        if (p)
            patchers.push_back(p);
        return p;
    }
    // Links a recording view to the patcher. What the view hears is written as lines to the
    // caller's log, where redraws() counts them.
    object *logview(object *p, std::vector<std::string> *log) {
        auto *v = static_cast<LogView *>(object_alloc(logview_class()));
        v->patcher = p;
        v->log = log;
        jpatcher_linkview(p, &v->ob);
        views.push_back(&v->ob);
        return &v->ob;
    }
    void box_at(object *p, double x, double y, double w, double h) {
        auto *b = static_cast<TestBox *>(object_alloc(testbox_class()));
        object_obex_store(b, gensym("#P"), p);
        jbox_new(&b->b, 0, 0, nullptr);
        const qrect r = {x, y, w, h};
        jbox_set_patching_rect(&b->b.b_ob, &r);
    }
    // An object box as a document makes it, filled with the colour.
    static void drawn_box_at(object *p, double x, double y, double w, double h, const jrgba &fill) {
        // A fatal assertion returns from the function it stands in, which is why this helper
        // returns void.
        object *b = make_object_box(p, "t b b");
        ASSERT_NE(b, nullptr);
        const qrect r = {x, y, w, h};
        jbox_set_patching_rect(b, &r);
        object_attr_setcolor(b, gensym("bgcolor"), &fill);
    }
    // Searching backwards from position 0 can match only at the start of a line, so this counts
    // redraw notices whatever arguments follow.
    static size_t redraws(const std::vector<std::string> &log) {
        return size_t(std::count_if(log.begin(), log.end(), [](const std::string &line) {
            return line.rfind("patchernotify redraw", 0) == 0;
        }));
    }

    std::vector<object *> patchers, views;
    std::vector<t_jwind *> windows;
    qerr (*saved_find)(const char *, short *) = nullptr;
};

TEST_F(ApplicationAppearance, BoxColoursLandInTheTableBoxesRead) {
    send("boxcolor", {L(4), L(10), L(20), L(30), L(0)});
    // Index 0 cannot be changed: the query further down still gets 170 170 170 for it and not 10
    // 20 30.
    send("boxcolor", {L(0), L(10), L(20), L(30), L(0)});
    t_boxcolor c = {};
    box_getcolor(nullptr, 4, &c);
    // A component from 0 to 255 is stored in the high byte of a 16-bit value, so 10 becomes
    // 0x0A00, 20 becomes 0x1400 and 30 becomes 0x1E00.
    EXPECT_EQ(c.red, 0x0A00);
    EXPECT_EQ(c.green, 0x1400);
    EXPECT_EQ(c.blue, 0x1E00);
    EXPECT_EQ(boxcolor_rgb2index(&c), 4);
    // getboxcolor sends its answer to the object bound to the name it is given, here the listener,
    // and scales the components back to 0 to 255.
    BoundListener answer("appear_colour");
    send("getboxcolor", {L(4), S("appear_colour")});
    send("getboxcolor", {L(0), S("appear_colour")});
    EXPECT_EQ(answer.heard, (std::vector<std::string>{"list 10 20 30", "list 170 170 170"}));
}

TEST_F(ApplicationAppearance, SetcolorChangesAKnownInterfaceColourOnly) {
    // The colour has to be defined first, since setcolor changes existing entries and creates
    // none.
    dictionary *entry = dictionary_fromjson(R"({"id":"patcher_bg","oncolor":[0,0,0,1]})");
    jcolor_fromdictionary(entry);
    object_free(entry);
    send("setcolor", {S("patcher_bg"), F(0.25), F(0.5), F(0.75), F(1)});
    // Three components without an alpha are not enough: red stays 0.25 and does not become 0.9.
    send("setcolor", {S("patcher_bg"), F(0.9), F(0.9), F(0.9)});
    send("setcolor", {S("never_defined"), F(0.25), F(0.5), F(0.75), F(1)});
    jrgba on = {};
    ASSERT_EQ(jcolor_getcolor(gensym("patcher_bg"), &on, nullptr), QERR_NONE);
    EXPECT_DOUBLE_EQ(on.red, 0.25);
    EXPECT_DOUBLE_EQ(on.blue, 0.75);
    EXPECT_EQ(jcolor_getcolor(gensym("never_defined"), nullptr, nullptr), QERR_GENERIC);
}

// Every window's patcher hears one redraw per refresh, from the top
// window down; a patcher with no window is not refreshed.
TEST_F(ApplicationAppearance, RefreshRedrawsTheViewsOfEveryWindow) {
    std::vector<std::string> first, second, hidden;
    object *a = patcher(), *b = patcher(), *c = patcher();
    logview(a, &first);
    logview(b, &second);
    logview(c, &hidden);
    windows.push_back(qor::test::owned_window("a", a));
    windows.push_back(qor::test::owned_window("b", b));
    send("refresh");
    // Runs the deferred work before the logs are counted.
    sched_dequeue();
    EXPECT_EQ(redraws(first), 1u);
    EXPECT_EQ(redraws(second), 1u);
    // This patcher has a view like the others; the missing window alone keeps the redraw from it.
    EXPECT_EQ(redraws(hidden), 0u);
}

TEST_F(ApplicationAppearance, LoadthemeAppliesTheFileAndRefreshes) {
    TempFolder root("qor_appear");
    std::filesystem::create_directories(root.full("interfaces/themes"));
    root.put("interfaces/themes/night.qortheme",
             R"({"colors":[{"id":"patcher_bg","oncolor":[0.125,0.125,0.125,1.0]}],)"
             R"("styledefaults":{"bgcolor":[0.5,0.5,0.5,1.0]}})");
    // Static because the hook is a plain function pointer: the lambda can capture nothing and so
    // cannot reach an ordinary local.
    static int16_t interfaces = 0;
    ASSERT_EQ(path_frompathname(root.full("interfaces").c_str(), &interfaces, nullptr), QERR_NONE);
    // Whatever name is asked for, the lookup answers the temporary interfaces folder, so the theme
    // file above is the one found.
    startup_hooks().path_sysnameinpath = [](const char *, short *path) -> qerr {
        *path = interfaces;
        return QERR_NONE;
    };
    std::vector<std::string> log;
    object *p = patcher();
    logview(p, &log);
    windows.push_back(qor::test::owned_window("p", p));
    send("loadtheme", {S("night.qortheme")});
    sched_dequeue();
    jrgba on = {};
    ASSERT_EQ(jcolor_getcolor(gensym("patcher_bg"), &on, nullptr), QERR_NONE);
    EXPECT_DOUBLE_EQ(on.red, 0.125);
    // Applying the theme leads to a single redraw of the view, not one for each colour.
    EXPECT_EQ(redraws(log), 1u);

    // Saving uses the same themes folder, and the file must hold the colour that was just loaded.
    send("savetheme", {S("saved.qortheme")});
    EXPECT_NE(root.text("interfaces/themes/saved.qortheme").find("patcher_bg"), std::string::npos);
}

TEST_F(ApplicationAppearance, ThemeNamesThatLeaveTheThemesFolderAreRefused) {
    TempFolder root("qor_appear");
    std::filesystem::create_directories(root.full("interfaces/themes"));
    // Two decoys, one at the root and one beside the themes folder, so that both ../ and ../../
    // lead to a real file. Loading either would turn the red of patcher_bg from 0.5 to 1.
    root.put("outside.qortheme", R"({"colors":[{"id":"patcher_bg","oncolor":[1.0,0,0,1.0]}]})");
    root.put("interfaces/outside.qortheme",
             R"({"colors":[{"id":"patcher_bg","oncolor":[1.0,0,0,1.0]}]})");
    static int16_t interfaces = 0;
    ASSERT_EQ(path_frompathname(root.full("interfaces").c_str(), &interfaces, nullptr), QERR_NONE);
    startup_hooks().path_sysnameinpath = [](const char *, short *path) -> qerr {
        *path = interfaces;
        return QERR_NONE;
    };
    const jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_new(gensym("patcher_bg"), &grey, &grey, 0, nullptr, nullptr);
    // Steps to a parent, bare folder names, an absolute path, a backslash and a volume prefix:
    // each is a way for a name to be more than a plain file name.
    const std::string bad[] = {"../outside.qortheme", "../../outside.qortheme", "..", ".",
                               root.full("outside.qortheme"), "a\\b.qortheme",
                               "Volume:/outside.qortheme"};
    for (const std::string &name : bad) {
        for (const char *message : {"loadtheme", "savetheme"}) {
            PostCapture posts;
            send(message, {S(name.c_str())});
            // The refusal must quote the message and the name as given. The capture is made anew
            // for each send, so an earlier post cannot satisfy the check.
            EXPECT_TRUE(posts.contains(std::string(message) + ": " + name)) << message << " " << name;
        }
        jrgba on = {};
        jcolor_getcolor(gensym("patcher_bg"), &on, nullptr);
        EXPECT_DOUBLE_EQ(on.red, 0.5) << name;
    }
    // Compares the whole tree with what the test put there, so a file saved at an unexpected place
    // shows up as well as a changed set of folders.
    EXPECT_EQ(folder_tree(root.dir),
              (std::set<std::string>{"interfaces", "interfaces/themes",
                                     "interfaces/outside.qortheme", "outside.qortheme"}))
        << "nothing written outside the themes folder";
    // Runs what the messages may have deferred while the fixture's objects still exist.
    sched_dequeue();
}

TEST_F(ApplicationAppearance, SavethemeWithoutAThemesFolderWritesNothing) {
    TempFolder root("qor_appear");
    static int16_t interfaces = 0;
    // The lookup succeeds here, but the folder it gives has no themes folder inside. The message
    // must say so and must not create one.
    ASSERT_EQ(path_frompathname(root.dir.c_str(), &interfaces, nullptr), QERR_NONE);
    startup_hooks().path_sysnameinpath = [](const char *, short *path) -> qerr {
        *path = interfaces;
        return QERR_NONE;
    };
    const jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_new(gensym("patcher_bg"), &grey, &grey, 0, nullptr, nullptr);
    PostCapture posts;
    send("savetheme", {S("mine.qortheme")});
    EXPECT_TRUE(posts.contains("savetheme: no themes folder"));
    EXPECT_TRUE(folder_tree(root.dir).empty());
    // A bare file name would land in the working directory if it were written without a folder, so
    // that place is checked too.
    EXPECT_FALSE(std::filesystem::exists("mine.qortheme"));
}

TEST_F(ApplicationAppearance, JargonAndShowclueReachTheClueWindow) {
    // The words after the first are joined with spaces to make the explanation, here "a short
    // text".
    send("definejargon", {S("appear_word"), S("a"), S("short"), S("text")});
    send("jargon", {S("appear_word")});
    EXPECT_STREQ(jclue_current().headline, "appear_word");
    EXPECT_STREQ(jclue_current().text, "a short text");
    send("jargon", {S("appear_unknown")});
    EXPECT_STREQ(jclue_current().headline, "appear_word") << "an unknown word changes nothing";
    // "clear" is not looked up as a word; it empties both the headline and the text.
    send("jargon", {S("clear")});
    EXPECT_STREQ(jclue_current().headline, "");
    EXPECT_STREQ(jclue_current().text, "");
    // The window itself is the clue window's own tests'; here only that
    // the application's message reaches it.
    auto &documents = qor::document_hooks();
    const auto shown = documents.clue_show;
    static int shows = 0;
    // The counter is static for the captureless lambda's sake, so it is set back to 0 in case the
    // test runs more than once in a process.
    shows = 0;
    documents.clue_show = [] { ++shows; };
    send("showclue");
    documents.clue_show = shown;
    EXPECT_EQ(shows, 1);
}

TEST_F(ApplicationAppearance, ExportimageReportsEachMissingPieceAgainstTheApplication) {
    PostCapture posts;
    // A name bound to an object that is no patcher must be refused just like a name bound to
    // nothing.
    BoundListener other("appear_notapatcher");
    object *bare = patcher();
    gensym("appear_bare")->thing = bare;
    object *empty = patcher();
    // This patcher has a view but no boxes, which takes the export past the view check to the
    // empty one; the bare patcher above stops earlier.
    views.push_back(qor::test::headless_view(empty));
    gensym("appear_empty")->thing = empty;
    struct Case {
        std::vector<atom> atoms;
        const char *posted;
    } cases[] = {
        {{}, "exportimage: missing arguments"},
        {{S("appear_nobody")}, "exportimage: no patcher associated with appear_nobody"},
        {{S("appear_notapatcher")}, "exportimage: no patcher associated with appear_notapatcher"},
        {{L(3)}, "exportimage: no patcher associated with "},
        {{S("appear_bare"), S("/tmp/x.png")}, "exportimage: no patcherview for patcher"},
        {{S("appear_empty"), S("/tmp/x.png")}, "export image: nothing to do since patcher is empty"},
    };
    for (const Case &c : cases) {
        // Clearing between cases makes each one produce its own message, as some of the texts are
        // alike.
        posts.clear();
        send("exportimage", c.atoms);
        EXPECT_TRUE(posts.contains(c.posted)) << c.posted;
    }
    // Symbols outlive the test, so the names are unbound before TearDown frees the patchers they
    // point to.
    gensym("appear_bare")->thing = nullptr;
    gensym("appear_empty")->thing = nullptr;
}

TEST_F(ApplicationAppearance, ExportimageWritesTheRegionAtTheResolutionAsked) {
    TempFolder folder("qor_export");
    object *p = patcher();
    views.push_back(qor::test::headless_view(p));
    const jrgba red = {0.9, 0.15, 0.1, 1}, blue = {0.1, 0.5, 0.9, 1};
    drawn_box_at(p, 10, 10, 40, 20, red);
    drawn_box_at(p, 60, 30, 40, 30, blue);
    gensym("appear_drawn")->thing = p;
    const std::string region = folder.full("region.png"), whole = folder.full("whole.png");
    // The arguments after the file are the resolution and the region's x, y, width and height. At
    // 144 dpi one canvas unit is two pixels, so 50 by 40 becomes 100 by 80.
    send("exportimage", {S("appear_drawn"), S(region.c_str()), L(144), L(0), L(0), L(50), L(40)});
    // Without a resolution or region the export covers the bounds of the boxes at one pixel per
    // unit: from 10, 10 to 100, 60, which is 90 by 50.
    send("exportimage", {S("appear_drawn"), S(whole.c_str())});
    gensym("appear_drawn")->thing = nullptr;
    // Canvas points inside each box's fill (right of any text) and on the
    // canvas around them, at twice the size for 144 dpi.
    struct Case {
        std::string file;
        int width, height;
        // origin is the canvas coordinate, on both axes, of the image's top left corner. The point
        // 47, 20 is read at pixel 94, 40 in the region file and at 37, 10 in the whole one.
        double origin, scale;
        std::vector<std::pair<qpt, jrgba>> points;
    } cases[] = {
        {region, 100, 80, 0, 2, {{{47, 20}, red}, {{5, 5}, {}}, {{47, 35}, {}}}},
        {whole, 90, 50, 10, 1, {{{47, 20}, red}, {{97, 45}, blue}, {{55, 20}, {}}, {{30, 45}, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(c.file));
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        // The bottom-left corner is left of the second box, below the first.
        const juce::Colour background = image.getPixelAt(0, c.height - 1);
        for (const auto &[at, colour] : c.points) {
            const juce::Colour got = image.getPixelAt(int((at.x - c.origin) * c.scale),
                                                      int((at.y - c.origin) * c.scale));
            // A point listed with an empty colour has alpha 0 and is compared with the background
            // pixel instead of a fill.
            const juce::Colour want =
                colour.alpha > 0 ? juce::Colour::fromFloatRGBA(float(colour.red), float(colour.green),
                                                               float(colour.blue), 1.0f)
                                 : background;
            // The three channel differences are summed and may reach 6, which leaves room for
            // rounding from fractions to bytes but not for a wrong fill.
            EXPECT_LE(std::abs(got.getRed() - want.getRed()) + std::abs(got.getGreen() - want.getGreen()) +
                          std::abs(got.getBlue() - want.getBlue()),
                      6)
                << at.x << ", " << at.y << ": " << got.toString();
        }
    }
}

TEST_F(ApplicationAppearance, ClearqorwindowTellsTheConsoleWhenThereIsOne) {
    // Sent while no console is bound, this must leave nothing behind: the queue runs only after
    // the second message, and the listener may hear just one clear.
    send("clearqorwindow");
    BoundListener console("__qorwindow__");
    send("clearqorwindow");
    sched_dequeue();
    EXPECT_EQ(console.heard, std::vector<std::string>{"clear"});
}

TEST_F(ApplicationAppearance, OpenhelpRunsLaterAndNamesTheClass) {
    PostCapture posts;
    send("openhelp", {S("appear_class")});
    send("openhelp", {S("appear_class"), S("appear_document")});
    EXPECT_FALSE(posts.contains("no help file found")) << "not before the low queue runs";
    sched_dequeue();
    // Both requests are reported by class, the second too although it also names a document, hence
    // the count of 2.
    EXPECT_EQ(posts.count("no help file found for appear_class"), 2u);
}

} // namespace
} // namespace qor::test
