/*
** tests/browser/windows/patcherbrowser_window_test.cpp
** The file browser window beside a real patcher window on the test's own
** display, over a fixture index: its boxes where the layout puts them
** for two view sizes and two owners; keys typed into its search field
** evaluated once for the burst and the rows drawn; a tab with a
** subcategory restored on reopening; list and grid switched by a click
** with the selection kept; a double click inserting a box, undoably; a
** click outside closing it, but not while the sub-menu is open; and the
** ways the patcher view frees or shrinks it.
*/
#include "tests/browser/windows/browser_window_fixture.h"
#include "tests/windows/dialogs/dialog_driver.h"

#include "browser/browser_entries.h"
#include "browser/results/results_component.h"
#include "browser/windows/browser_builder.h"
#include "browser/windows/browser_searchfield.h"
#include "browser/windows/patcherbrowser.h"

#include "objects/objects_entries.h"
#include "patcher/controller/controller_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"
#include "styles/colorpopup/clickscreen.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/auxiliary/popup_holder_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qor::test::browserwindow {
namespace {

symbol *sym(const char *text) { return gensym(text); }

// The two row colours are far apart, one mostly red and one mostly blue, so a pixel test cannot
// take one for the other.
const qor::test::ThemeColour kTheme[] = {
    {"patcherbrowser_results_lightrowbg", 230, 40, 40},
    {"patcherbrowser_results_darkrowbg", 40, 40, 230},
    {"patcherbrowser_results_selected", 250, 250, 0},
    {"patcherbrowser_results_textcolor", 0, 0, 0},
    {"browser_background", 200, 240, 200},
    {"toolbar_active_unique", 0, 150, 100},
    {"qorwindow_posttext", 10, 10, 10},
};

// Compares channel by channel and ignores alpha. With the default tolerance the light row colour
// 230, 40, 40 accepts red from 220 to 240 and green and blue from 30 to 50.
bool near(juce::Colour got, const char *name, int tolerance = 10) {
    const juce::Colour want = qor::test::theme_colour_in(kTheme, name);
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

// A null box gives four times -1. The layout test relies on this to expect "-1 -1 -1 -1" for boxes
// an owner does not have.
qrect rect_of(object *box) {
    qrect r{-1, -1, -1, -1};
    if (box)
        jbox_get_patching_rect(box, &r);
    return r;
}

// %g drops trailing zeros, so whole coordinates print as "5 3 70 20" and can be compared with
// plain strings.
std::string rect_text(const qrect &r) {
    char t[96];
    std::snprintf(t, sizeof t, "%g %g %g %g", r.x, r.y, r.width, r.height);
    return t;
}

class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, yet TearDown still runs, which is why that one checks for
        // a view first.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        qor::test::install_theme(kTheme);
        // The box classes are registered before any browser is opened, since its boxes are made
        // from them.
        comment_initclass();
        svgcolor_initclass();
        live_line_initclass();
        clickscreen_initclass();
        results_initclass();
        photogrid2_initclass();
        browserbuilder_initclass();
        // The index is opened before names are added to it, and the evaluation counter is zeroed
        // before any window exists, so a test can count the very first query.
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
        register_owners();
        add_names();
        patcherbrowser_forgetsavedtabs();
        g_evaluations = 0;
        folder.put("doc.qorpat", R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
            "rect" : [ 60.0, 60.0, 700.0, 560.0 ], "boxes" : [ ], "lines" : [ ] } })");
        ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
    }
    void TearDown() override {
        // The browser is freed while the view it belongs to still exists. Whatever that leaves in
        // the queues then runs before the index is closed.
        if (harness.view())
            if (t_patcherbrowser *x = patcherbrowser_visiblefortarget(harness.view()))
                object_free(x);
        settle();
        patcherbrowser_forgetsavedtabs();
        qor::index::close();
    }
    // The model's 10 ms clock, its deferred evaluation and every queue.
    static void settle(int ms = 30) {
        // Work passes from the message queue to the clock, then to the deferred queue and back, so
        // one round is not enough. Only the first two rounds sleep, 60 ms in all by default, which
        // lets the 10 ms clock come due; the other three just drain what that set off.
        for (int i = 0; i < 5; i++) {
            while (juce::dispatchNextMessageOnSystemQueue(true)) {
            }
            if (i < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            sched_poll(1);
            // The throttle is raised for this one dequeue, so that a long queue is not left half
            // done, and then put back to what it was.
            qlong old = 0;
            sched_setqueuethrottle(1000000, &old);
            sched_dequeue();
            sched_setqueuethrottle(old, nullptr);
            while (juce::dispatchNextMessageOnSystemQueue(true)) {
            }
        }
    }
    t_patcherbrowser *open(const char *key) {
        // The result may be null, so callers check it. After settling, the first query has been
        // evaluated and its results have reached the window.
        t_patcherbrowser *x = browserbuilder_open(harness.view(), sym(key));
        settle();
        return x;
    }
    PopupHolderWindow *holder() {
        // Goes from the last desktop component to the first and takes the first pop-over that is
        // showing; a hidden one is passed over. Null means that none is up yet, so tests wait for
        // it before using it.
        auto &desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto *w = dynamic_cast<PopupHolderWindow *>(desktop.getComponent(i)); w && w->isShowing())
                return w;
        return nullptr;
    }
    // A point of the browser's own patcher in its pop-over's window.
    juce::Point<float> in_browser(double x, double y) {
        PopupHolderWindow *h = holder();
        PatcherComponent *canvas = h ? find_child<PatcherComponent>(*h) : nullptr;
        // Without a window or canvas the origin is returned; click_in_browser then makes the
        // failure plain if the window is the part that is gone.
        if (!canvas)
            return {};
        return h->getLocalPoint(canvas, juce::Point<int>(int(x), int(y))).toFloat();
    }
    // Input is aimed at the pop-over for the clicks only and then goes back to the document
    // window. The assertion leaves just this helper, so the calling test carries on after a
    // failure.
    void click_in_browser(juce::Point<float> at, int clicks = 1) {
        PopupHolderWindow *h = holder();
        ASSERT_NE(h, nullptr);
        harness.aim(h);
        for (int i = 0; i < clicks; i++)
            harness.click(at);
        harness.aim(nullptr);
        harness.wait(400); // no double click with the next
    }
    qlong results(t_patcherbrowser *x) {
        qlong n = -1;
        object_method(x, sym("results_count"), &n);
        return n;
    }
    // Three kinds of answer: a row number, -1 when the attribute holds no value, and -2 when there
    // is no box or the attribute cannot be read. The atoms come as an allocated copy, so the row
    // is read out before they are freed.
    static qlong selected(object *box) {
        qlong n = 0;
        atom *av = nullptr;
        if (!box || object_attr_getvalueof(jbox_get_object(box), sym("selected"), &n, &av) != QERR_NONE)
            return -2;
        const qlong row = n > 0 ? atom_getlong(av) : -1;
        sysmem_freeptr(av);
        return row;
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_browser_window"};
    TempFolder store{"qor_browser_window_index"};
};

TEST_F(BrowserWindow, ItsBoxesStandWhereTheLayoutPutsThemForTwoSizes) {
    // For 420 by 480 with view buttons, the search field is 420 - 94 - 3 = 323 wide and the
    // results 420 - 120 = 300. The details start at 480 - 60 = 420 with the divider one pixel
    // above, and the lists are 480 - 55 - 60 - 10 = 355 high. Without buttons or details the lists
    // run from 31 to the bottom: 480 - 31 = 449.
    const struct {
        const char *key;
        double w, h;
        const char *label, *search, *tabs, *list, *details, *divider, *gridclick, *listicon;
    } cases[] = {
        // With the view buttons: the result area starts at 55; 60 of details.
        {kFullKey, 420, 480, "5 3 70 20", "94 3 323 22", "5 55 115 355", "120 55 300 355", "5 420 410 60",
         "5 419 410 1", "0 31 120 24", "127 36 12 12"},
        {kFullKey, 600, 300, "5 3 70 20", "94 3 503 22", "5 55 115 175", "120 55 480 175", "5 240 590 60",
         "5 239 590 1", "0 31 120 24", "127 36 12 12"},
        // Neither: from 31, the details and divider parked away.
        {kPlainKey, 420, 480, "5 3 70 20", "94 3 323 22", "5 31 115 449", "120 31 300 449", "-100 -100 10 10",
         "-100 -100 1 1", "-1 -1 -1 -1", "-1 -1 -1 -1"},
        {kPlainKey, 600, 300, "5 3 70 20", "94 3 503 22", "5 31 115 269", "120 31 480 269", "-100 -100 10 10",
         "-100 -100 1 1", "-1 -1 -1 -1", "-1 -1 -1 -1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        t_patcherbrowser *x = patcherbrowser_visiblefortarget(harness.view());
        // A window already open for the same key is used again, so the second size lays out the
        // same boxes anew instead of fresh ones. A change of key frees the old window first.
        if (!x || x->category != sym(c.key)) {
            if (x)
                object_free(x);
            x = open(c.key);
        }
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->view, nullptr);
        // The layout is called directly with the size under test, so the result does not depend on
        // the size the pop-over really has.
        patcherbrowser_layout(x, c.w, c.h);
        EXPECT_EQ(rect_text(rect_of(x->label)), c.label);
        EXPECT_EQ(rect_text(rect_of(x->searchfield)), c.search);
        EXPECT_EQ(rect_text(rect_of(x->filtertabs)), c.tabs);
        EXPECT_EQ(rect_text(rect_of(x->results)), c.list);
        EXPECT_EQ(rect_text(rect_of(x->details)), c.details);
        EXPECT_EQ(rect_text(rect_of(x->divider)), c.divider);
        EXPECT_EQ(rect_text(rect_of(x->viewcontrol[2])), c.gridclick);
        EXPECT_EQ(rect_text(rect_of(x->viewcontrol[4])), c.listicon);
        EXPECT_EQ(object_classname(jbox_get_object(x->results)), sym("results"));
        EXPECT_EQ(object_attr_getsym(jbox_get_object(x->results), sym("controllername")), sym("__patcherbrowser__"));
    }
}

TEST_F(BrowserWindow, ABurstOfKeysInTheSearchFieldIsEvaluatedOnceAndItsRowsAreDrawn) {
    t_patcherbrowser *x = open(kFullKey);
    ASSERT_NE(x, nullptr);
    // The pop-over's window may appear only after some messages have been handled, so the test
    // pumps until it shows before looking for anything inside it.
    ASSERT_TRUE(pump_until([&] { return holder() != nullptr; }));
    settle(100);
    EXPECT_EQ(g_evaluations, 1) << "the first query";
    EXPECT_EQ(results(x), 5);
    auto *list = find_child<ResultsComponent>(*holder());
    ASSERT_NE(list, nullptr);
    // Takes a fresh picture on each call, so it shows the current state. The point is 12 pixels in
    // from the right edge and at the middle of a 22-pixel row: y is 11 for row 0 and 33 for row 1.
    auto row_pixel = [&](int row) {
        const juce::Image shown = harness.pixels_of(*holder());
        const juce::Point<int> p = holder()->getLocalPoint(list, juce::Point<int>(list->getWidth() - 12, row * 22 + 11));
        return shown.getPixelAt(p.x, p.y);
    };
    EXPECT_TRUE(near(row_pixel(0), "patcherbrowser_results_lightrowbg")) << row_pixel(0).toDisplayString(false);
    EXPECT_TRUE(near(row_pixel(1), "patcherbrowser_results_darkrowbg")) << row_pixel(1).toDisplayString(false);

    // Keys typed as a person types them, into the field it clicked.
    const qrect field = rect_of(x->searchfield);
    click_in_browser(in_browser(field.x + 20, field.y + 10));
    // Reset after the click, not before it: the click waits a while, and an evaluation in that
    // time must not count towards the keys.
    g_evaluations = 0;
    PopupHolderWindow *h = holder();

    harness.aim(h);
    // Nothing is settled between the keys, so all three arrive before the evaluation's clock can
    // be served.
    for (char c : std::string("met"))
        harness.key(juce::KeyPress(c, juce::ModifierKeys(), juce::juce_wchar(c)));
    harness.aim(nullptr);
    EXPECT_EQ(g_evaluations, 0) << "nothing evaluated while the keys come";
    settle(60);
    // The text is followed along its way: from the field to the window's own search text, then to
    // the rows, where "met" leaves just one of the five names.
    EXPECT_EQ(std::string(browsersearchfield_text(x->searchfield)->name), "met");
    EXPECT_EQ(g_evaluations, 1) << "one evaluation for the burst";
    EXPECT_EQ(std::string(x->searchtext->name), "met");
    ASSERT_EQ(results(x), 1);
    char *text = nullptr;
    qlong mustfree = 0;
    // The null pointers for row and selection are read as row 0, not selected.
    object_method(x, sym("results_getitem"), nullptr, nullptr, &text, nullptr, nullptr, &mustfree);
    EXPECT_STREQ(text, "metro");
    EXPECT_TRUE(near(row_pixel(0), "patcherbrowser_results_lightrowbg"));
    EXPECT_FALSE(near(row_pixel(1), "patcherbrowser_results_darkrowbg")) << "the second row is gone";
}

TEST_F(BrowserWindow, ATabWithASubcategoryIsRestoredOnReopening) {
    t_patcherbrowser *x = open(kPlainKey);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(selected(x->filtertabs), 0) << "no saved tab: tab 0";
    // "Math" with its second subcategory, as its sub-menu's item applies it.
    x->pendingsubcategory = 1;
    // Setting the box's attribute makes the window apply the tab, as a click would. The pending
    // subcategory has to be set before this, because applying the tab uses it up.
    object_attr_setlong(jbox_get_object(x->filtertabs), sym("selected"), 1);
    settle();
    EXPECT_EQ(results(x), 2) << "mtof and float";
    browserbuilder_toggle(harness.view(), sym(kPlainKey)); // closes it
    settle();
    ASSERT_EQ(patcherbrowser_visiblefortarget(harness.view()), nullptr);

    x = open(kPlainKey);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(selected(x->filtertabs), 1);
    // Nothing set a pending subcategory on this new window, so the 1 can only come from the saved
    // tab.
    EXPECT_EQ(x->subcategory, 1);
    char *text = nullptr;
    qlong mustfree = 0;
    object_method(x, sym("filtertab_getitem"), reinterpret_cast<void *>(qlong(1)), reinterpret_cast<void *>(qlong(1)),
                  &text, nullptr, nullptr, &mustfree);
    EXPECT_STREQ(text, "Math float");
    if (mustfree)
        sysmem_freeptr(text);
    // The restored tab already shapes the first query: two rows, not all five.
    EXPECT_EQ(results(x), 2);
}

TEST_F(BrowserWindow, AClickOnAViewButtonSwitchesListAndGridKeepingTheSelection) {
    t_patcherbrowser *x = open(kFullKey);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(pump_until([&] { return holder() != nullptr; }));
    object_attr_setlong(jbox_get_object(x->results), sym("selected"), 2);
    ASSERT_EQ(selected(x->results), 2);

    const qrect grid = rect_of(x->viewcontrol[2]);
    // The middle of the clickable area "0 31 120 24" is (60, 43) in the browser's patcher, turned
    // into a point of the pop-over's window.
    click_in_browser(in_browser(grid.x + grid.width / 2, grid.y + grid.height / 2));
    settle();
    // The mode is kept on the owner, not on the window, and the results box is then of the class
    // named there.
    EXPECT_EQ(object_attr_getsym(x->owner, sym("results_classname")), sym("photogrid"));
    EXPECT_EQ(object_classname(jbox_get_object(x->results)), sym("photogrid"));
    EXPECT_EQ(x->filtertabs, nullptr) << "no tabs in grid mode";
    EXPECT_EQ(rect_text(rect_of(x->results)).substr(0, 5), "0 55 ") << "the whole width";

    // Read after the switch, because the view controls belong to the layout of the grid now
    // showing.
    const qrect listarea = rect_of(x->viewcontrol[5]);
    click_in_browser(in_browser(listarea.x + listarea.width / 2, listarea.y + listarea.height / 2));
    settle();
    EXPECT_EQ(object_classname(jbox_get_object(x->results)), sym("results"));
    EXPECT_NE(x->filtertabs, nullptr);
    EXPECT_FALSE(g_closes.empty()) << "the owner is told to close before the list";
    // The results box has been made anew twice by now, so row 2 must have been carried over by the
    // window; x->results is read again for the same reason.
    EXPECT_EQ(selected(x->results), 2) << "written back once the results refreshed";
}

TEST_F(BrowserWindow, ADoubleClickInsertsTheResultIntoThePatcherAsOneUndoableEdit) {
    object_attr_setchar(harness.view(), sym("locked"), 0); // a patcher being edited takes the drop
    t_patcherbrowser *x = open(kPlainKey);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(pump_until([&] { return holder() != nullptr; }));
    // The rows must be in place before the click, since the click is aimed at one by its position.
    settle(60);
    auto *list = find_child<ResultsComponent>(*holder());
    ASSERT_NE(list, nullptr);
    const qlong before = jpatcher_get_count(harness.patcher());
    // Row 2 of float, int, metro, mtof, timer.
    click_in_browser(holder()->getLocalPoint(list, juce::Point<int>(40, 2 * 22 + 11)).toFloat(), 2);
    // Exactly one box more: the double click must not insert once for each of its clicks.
    ASSERT_EQ(jpatcher_get_count(harness.patcher()), before + 1);
    object *box = jpatcher_get_lastobject(harness.patcher());
    ASSERT_NE(box, nullptr);
    char *text = nullptr;
    qlong size = 0;
    object *field = jbox_get_textfield(box);
    ASSERT_NE(field, nullptr);
    // The box's text proves which row was taken. The pointer is not freed here, and a null one is
    // compared as an empty string.
    object_method(field, sym("gettextptr"), &text, &size);
    EXPECT_EQ(std::string(text ? text : ""), "metro") << "the double-clicked row";
    settle();
    EXPECT_EQ(patcherbrowser_visiblefortarget(harness.view()), nullptr)
        << "the drop shrank it away and no release is coming: it is freed";
    // One undo step takes it away.
    ASSERT_EQ(jpatchercontroller_undo(jpatcher_get_controller(harness.patcher())), QERR_NONE);
    EXPECT_EQ(jpatcher_get_count(harness.patcher()), before);
}

TEST_F(BrowserWindow, AClickOutsideClosesItButNotWhileTheSubMenuIsOpen) {
    t_patcherbrowser *x = open(kPlainKey);
    ASSERT_NE(x, nullptr);
    // While the menu of Math's subcategories shows, an outside click (the
    // click screen's call) keeps the window; "float" is then chosen.
    bool kept = false;
    // The pop-up call further down does not return until the menu is closed, so these steps are
    // queued first and run from inside the menu's own loop. Capturing by reference works because
    // they finish before that call returns.
    juce::MessageManager::callAsync([&] {
        ASSERT_TRUE(pump_until([] { return open_menu_window() != nullptr; }));
        object_method(x, sym("clickinscreen"));
        // Drains the queues without sleeping, so a close that was merely deferred would have
        // happened before the check.
        settle(0);
        kept = patcherbrowser_visiblefortarget(harness.view()) == x;
        juce::Component *menu = open_menu_window();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(highlight_menu_item(*menu, "float"));
        // Return picks the highlighted item and closes the menu, which lets the waiting pop-up
        // call go on and apply the choice.
        menu->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    });
    qrect screen{300, 300, 100, 22};
    object_method(x, sym("filtertab_itemsubmenupopup"), reinterpret_cast<void *>(qlong(1)), &screen);
    EXPECT_TRUE(kept) << "not closed while the sub-menu shows";
    EXPECT_EQ(x->popupopen, 0);
    EXPECT_EQ(x->subcategory, 1) << "the chosen item's subcategory applied";
    settle();
    // Checked again after settling: a click held back by the open menu must not close the window
    // later either.
    ASSERT_EQ(patcherbrowser_visiblefortarget(harness.view()), x);

    // A click on the document's canvas, outside the browser, closes it.
    harness.click(harness.window_point(500, 400));
    settle();
    EXPECT_EQ(patcherbrowser_visiblefortarget(harness.view()), nullptr);
}

TEST_F(BrowserWindow, TheViewFreesItWhenDeactivatedAndShrinksItForADrag) {
    t_patcherbrowser *x = open(kPlainKey);
    ASSERT_NE(x, nullptr);
    // The view reaches the browser through this hook, so without it the calls below would have
    // nothing to free or shrink.
    ASSERT_NE(qor::view_hooks().browser_slideout_free, nullptr);
    patcherview_hideslideouts(harness.view(), 0);
    settle();
    EXPECT_EQ(patcherbrowser_visiblefortarget(harness.view()), nullptr) << "freed";

    x = open(kPlainKey);
    ASSERT_NE(x, nullptr);
    // With 1 the window is shrunk instead of freed, since it must outlive the drag that began in
    // it; the release of the mouse then frees it.
    patcherview_hideslideouts(harness.view(), 1);
    qrect r{};
    patcherview_get_rect(x->view, &r);
    EXPECT_EQ(r.width, 1) << "shrunk out of the drag's way";
    EXPECT_EQ(x->shrunk, 1);
    object_method(x, sym("mouseup"));
    settle();
    EXPECT_EQ(patcherbrowser_visiblefortarget(harness.view()), nullptr) << "freed when the drag ends";

    // A category command of the view toggles it: once opens, twice closes.
    patcherview_command(harness.view(), sym("browser_images"), 0, nullptr);
    // Looked up without settling first: the command must have opened the window by the time it
    // returns, and the second command must likewise have closed it.
    x = patcherbrowser_visiblefortarget(harness.view());
    ASSERT_NE(x, nullptr);
    // The name of the command is itself the category that the window opens with.
    EXPECT_EQ(x->category, sym("browser_images"));
    settle();
    patcherview_command(harness.view(), sym("browser_images"), 0, nullptr);
    EXPECT_EQ(patcherbrowser_visiblefortarget(harness.view()), nullptr);
}

} // namespace
} // namespace qor::test::browserwindow
