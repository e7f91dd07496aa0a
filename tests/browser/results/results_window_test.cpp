/*
** tests/browser/results/results_window_test.cpp
** The "results" box in a real window on the test's own X server, its rows
** asked of a test controller: backgrounds, the selection frame, the
** sub-menu triangles and where the text starts, a preview at the row's
** start; clicks inside and just past the sub-menu area, double clicks,
** drags of the selected rows, "refresh" and "selected";
** a list of another prefix asking only its own selectors; and a list
** whose controller is freed first showing no rows.
*/
#include "browser/browser_entries.h"
#include "browser/results/results_component.h"
#include "browser/results/results_record.h"
#include "browser/results/results_row_component.h"
#include "browser/results/results_test_controller.h"

#include "patcher/notify/patcher_notify.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace qor::test;

symbol *sym(const char *text) { return gensym(text); }

// Two lists at 20, 20 and 240, 20 in a locked patcher; rows are 22 high.
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 480.0, 300.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "results", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 200.0, 154.0 ], "controllername" : "resultstest_one",
        "multiselect" : 1 } },
      { "box" : { "id" : "obj-2", "qorclass" : "results", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 240.0, 20.0, 200.0, 154.0 ], "controllername" : "resultstest_two",
        "prefix" : "filtertab" } }
    ], "lines" : [ ] } })";

constexpr double kRow = 22;

bool near(juce::Colour got, juce::Colour want, int tolerance = 8) {
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

// Ticks the client hears "results_refreshed" from the box.
struct RefreshClient {
    object ob;
    int refreshed;
};

void *client_notify(RefreshClient *x, symbol *, symbol *msg, void *, void *) {
    if (msg == sym("results_refreshed"))
        x->refreshed++;
    return nullptr;
}

qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("resultstest_client", nullptr, nullptr, sizeof(RefreshClient), nullptr, 0);
        class_addmethod(made, qor::as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(sym("nobox"), made);
        return made;
    }();
    return c;
}

class ResultsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        results_initclass();
        one = results_test_controller("resultstest_one", "results");
        two = results_test_controller("resultstest_two", "filtertab");
        ASSERT_TRUE(open());
        for (object *b = jpatcher_get_firstobject(document); b; b = jbox_get_nextobject(b)) {
            auto *x = reinterpret_cast<t_results *>(b);
            (x->controller == &one->ob ? first : second) = x;
        }
        ASSERT_TRUE(first && second);
        ASSERT_NE(first->component->getComponent(), nullptr) << "the window's view made the list";
    }
    void TearDown() override {
        harness.forget();
        if (document)
            object_free(document);
        for (ResultsTestController *c : {one, two})
            if (c)
                object_free(c);
        sym("resultstest_one")->thing = nullptr;
        sym("resultstest_two")->thing = nullptr;
    }

    bool open() {
        folder.put("results.qorpat", kDocument);
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full("results.qorpat")});
        if (jwind_getcount() != before + 1)
            return false;
        document = jwind_getpatcher(jwind_getat(before));
        return harness.adopt(jwind_getat(before));
    }

    juce::Image painted() {
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        jpatcher_redrawpendingnow(document);
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    // Window pixels of a point of a list (the first unless told).
    juce::Point<int> origin(t_results *x) {
        juce::ListBox &l = x->component->getComponent()->getListBox();
        return harness.window()->getLocalPoint(&l, juce::Point<int>());
    }
    juce::Colour pixel(const juce::Image &image, double x, double y, t_results *box = nullptr) {
        const juce::Point<int> o = origin(box ? box : first);
        return image.getPixelAt(o.x + int(std::floor(x)), o.y + int(std::floor(y)));
    }
    // A point of the first list: x from its left, the middle of a row.
    juce::Point<float> at(double x, int row, t_results *box = nullptr) {
        return (origin(box ? box : first).toDouble() + juce::Point<double>(x, kRow * row + kRow / 2)).toFloat();
    }
    // Text pixels along a row between two x offsets of the first list.
    int ink(const juce::Image &image, int row, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 4; y < int(kRow) - 4; ++y)
                if (near(pixel(image, x, kRow * row + y), kRowText, 60))
                    ++n;
        return n;
    }
    juce::ListBox &list() { return first->component->getComponent()->getListBox(); }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_results_window"};
    object *document = nullptr;
    ResultsTestController *one = nullptr, *two = nullptr;
    t_results *first = nullptr, *second = nullptr;
};

TEST_F(ResultsWindow, RowsPaintBackgroundsFramesTrianglesTextAndPreviewAsTheControllerSays) {
    atom a;
    atom_setlong(&a, 0);
    object_attr_setvalueof(first, sym("selected"), 1, &a);
    juce::Image image = painted();
    ASSERT_TRUE(image.isValid());

    // Backgrounds alternate; rows past the count show nothing of them.
    EXPECT_TRUE(near(pixel(image, 150, 11), kEvenRow)) << "row 0";
    EXPECT_TRUE(near(pixel(image, 150, kRow + 11), kOddRow)) << "row 1";
    EXPECT_FALSE(near(pixel(image, 150, 4 * kRow + 11), kEvenRow)) << "no row 4";
    // The selected row's frame: two pixels inside its edge, not three.
    EXPECT_TRUE(near(pixel(image, 0, 11), kFrame));
    EXPECT_TRUE(near(pixel(image, 1, 11), kFrame));
    EXPECT_TRUE(near(pixel(image, 2, 11), kEvenRow));
    EXPECT_TRUE(near(pixel(image, 150, 0.5), kFrame));
    EXPECT_TRUE(near(pixel(image, 0, kRow + 11), kOddRow)) << "an unselected row has no frame";

    // Row 1 has a sub-menu: an up triangle above the middle, a down one
    // below it, nothing on the middle line; its text from x 20 on.
    const double m = kRow + 11;
    EXPECT_TRUE(near(pixel(image, 10, m - 3), kRowText));
    EXPECT_TRUE(near(pixel(image, 10, m + 3), kRowText));
    EXPECT_TRUE(near(pixel(image, 10, m), kOddRow));
    EXPECT_EQ(ink(image, 1, 14, 20), 0);
    EXPECT_GT(ink(image, 1, 20, 60), 0);
    // Row 0 starts its text at 5, row 2 too.
    EXPECT_EQ(ink(image, 2, 0, 5), 0);
    EXPECT_GT(ink(image, 2, 5, 40), 0);
    // Row 3's preview sits at (1, 1), 20 square, and its text after it.
    EXPECT_TRUE(near(pixel(image, 10, 3 * kRow + 11), kPreview));
    EXPECT_TRUE(near(pixel(image, 20.5, 3 * kRow + 11), kPreview));
    EXPECT_FALSE(near(pixel(image, 21.5, 3 * kRow + 11), kPreview));
    EXPECT_EQ(ink(image, 3, 21, 25), 0);
    EXPECT_GT(ink(image, 3, 25, 60), 0);
    EXPECT_GE(logged(one, "reload file3.png"), 1) << "the preview is told its file";
}

TEST_F(ResultsWindow, APressInsideTheSubmenuAreaPopsItUpAndSelectsQuietlyOnePastItSelects) {
    painted();
    harness.click(at(14, 1));
    EXPECT_EQ(logged(one, "popup 1 200x22"), 1);
    EXPECT_TRUE(list().isRowSelected(1));
    EXPECT_EQ(logged(one, "itemselected"), 0);

    list().deselectAllRows();
    harness.wait(1000);
    harness.click(at(15, 1));
    EXPECT_EQ(logged(one, "popup"), 1) << "no second pop-up";
    EXPECT_EQ(logged(one, "itemselected 1"), 1);

    // Entering a row asks for its information.
    EXPECT_GE(logged(one, "displayinfo 1"), 1);
}

TEST_F(ResultsWindow, DoubleClicksAndShiftClicksReachTheController) {
    painted();
    harness.click(at(100, 2));
    harness.click(at(100, 2));
    EXPECT_EQ(logged(one, "itemdblclick 2"), 1);
    EXPECT_EQ(logged(one, "itemselected 2"), 1) << "the first click selected, the second did not";

    harness.wait(1000);
    // Shift held as the server reports it: the toolkit reads the keys'
    // state from there, not from the pointer event.
    harness.x_key(XK_Shift_L, true, 0);
    harness.click(at(100, 0), juce::ModifierKeys::shiftModifier);
    harness.x_key(XK_Shift_L, false, ShiftMask);
    EXPECT_TRUE(list().isRowSelected(0) && list().isRowSelected(1) && list().isRowSelected(2))
        << "shift extends the selection";

}

TEST_F(ResultsWindow, ADragCarriesEverySelectedRowsObjectAndNoneStartsWithout) {
    painted();
    object *dragged = static_cast<object *>(object_alloc(client_class()));
    ASSERT_NE(dragged, nullptr);
    one->dragged = dragged;
    atom rows[2];
    atom_setlong(rows, 1);
    atom_setlong(rows + 1, 3);
    object_attr_setvalueof(first, sym("selected"), 2, rows);
    harness.press(at(100, 1));
    harness.drag(at(110, 1));
    harness.drag(at(130, 2));
    EXPECT_GE(logged(one, "getdrag 1"), 1);
    EXPECT_EQ(logged(one, "getdrag 1"), logged(one, "getdrag 3")) << "asked again at each move";
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(&list());
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->isDragAndDropActive()) << "no row gave an object";
    harness.release(at(130, 2));

    atom_setlong(rows, 0);
    atom_setlong(rows + 1, 2);
    object_attr_setvalueof(first, sym("selected"), 2, rows);
    one->log->clear();
    harness.wait(1000);
    harness.press(at(100, 0));
    harness.drag(at(110, 0));
    harness.drag(at(130, 1));
    std::vector<std::string> asked;
    for (const std::string &line : *one->log)
        if (line.rfind("getdrag", 0) == 0)
            asked.push_back(line);
    EXPECT_EQ(asked, (std::vector<std::string>{"getdrag 0", "getdrag 2"})) << "ascending, once each";
    EXPECT_TRUE(container->isDragAndDropActive());
    _jdrag *drag = jdrag_fromstring(container->getCurrentDragDescription().toString().toRawUTF8());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(jdrag_itemcount(drag), 2);
    EXPECT_EQ(jdrag_getobject(drag, 0), dragged);
    harness.release(at(130, 1));
    // The image flies back to the list over no target: its animation is
    // ended here, while the display it shows on is still open.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    one->dragged = nullptr;
    object_free(dragged);
}

TEST_F(ResultsWindow, RefreshDeselectsReloadsAndNotifiesOnceSelectedSetAndGot) {
    one->count = 8;
    RefreshClient *client = static_cast<RefreshClient *>(object_alloc(client_class()));
    client->refreshed = 0;
    object_attach_byptr_register(client, first, sym("box"));
    object_method(first, sym("refresh"));
    painted();
    EXPECT_EQ(client->refreshed, 1);
    EXPECT_EQ(list().getModel()->getNumRows(), 8);

    atom rows[2];
    atom_setlong(rows, 2);
    atom_setlong(rows + 1, 5);
    one->log->clear();
    object_attr_setvalueof(first, sym("selected"), 2, rows);
    EXPECT_EQ(logged(one, "itemselected"), 1) << "setting reports the change";
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(first, sym("selected"), &argc, &argv);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(atom_getlong(argv), 2);
    EXPECT_EQ(atom_getlong(argv + 1), 5);
    sysmem_freeptr(argv);

    list().scrollToEnsureRowIsOnscreen(7);
    object_method(first, sym("refresh"));
    EXPECT_EQ(list().getNumSelectedRows(), 0);
    EXPECT_EQ(list().getRowContainingPosition(5, 5), 0) << "row 0 in view again";
    EXPECT_EQ(client->refreshed, 2);
    object_detach_byptr(client, first);
    object_free(client);
}

TEST_F(ResultsWindow, AnotherPrefixAsksOnlyItsOwnSelectors) {
    painted();
    // The "filtertab" controller answers only "filtertab_" questions: it
    // painted its rows, so it was asked them.
    juce::Image image = painted();
    EXPECT_TRUE(near(pixel(image, 150, 11, second), kEvenRow));
    EXPECT_TRUE(near(pixel(image, 150, kRow + 11, second), kOddRow));
    harness.click(at(100, 0, second));
    EXPECT_EQ(logged(two, "itemselected 0"), 1);
    EXPECT_EQ(logged(two, "wrong prefix"), 0);
}

TEST_F(ResultsWindow, AListWhoseControllerIsFreedShowsNoRowsAndAsksNothing) {
    painted();
    object_free(one);
    one = nullptr;
    sym("resultstest_one")->thing = nullptr;
    EXPECT_EQ(first->controller, nullptr);
    object_method(first, sym("refresh"));
    juce::Image image = painted();
    EXPECT_FALSE(near(pixel(image, 150, 11), kEvenRow));
    harness.click(at(100, 0));
    EXPECT_EQ(list().getModel()->getNumRows(), 0);
}

} // namespace
