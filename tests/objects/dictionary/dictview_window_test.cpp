/*
** tests/objects/dictionary/dictview_window_test.cpp
** The dictionary viewer in real windows on the test's own X server: in a
** locked document, rows striped in the box's two background colours, a
** value drawn in bold after its key, triangles pointing down while open
** and right while closed, a click inside a triangle closing and opening
** its branch and one outside it doing nothing; and "dvwindow" opened by a
** double click, moved, closed and opened again where it was left, with
** the dictionary "read" from a file meanwhile.
*/
#include "objects/dictionary/branch_item.h"
#include "objects/dictionary/dictionary_view_component.h"
#include "objects/dictionary/dictview.h"
#include "objects/dictionary/dvwindow.h"

#include "graphics/lookandfeel/system_font.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "patcher/notify/patcher_notify.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace qor::test;
using qor::dictview::DictView;

symbol *sym(const char *text) { return gensym(text); }

const juce::Colour kBackground(230, 230, 150);
const juce::Colour kStripe(150, 200, 230);
const juce::Colour kText(20, 20, 120);

// The box at 20, 20 in a locked patcher, in the three colours above.
const char *kViewerDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 420.0, 300.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "dict.view", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 300.0, 200.0 ],
        "bgcolor" : [ 0.901961, 0.901961, 0.588235, 1.0 ],
        "stripecolor" : [ 0.588235, 0.784314, 0.901961, 1.0 ],
        "textcolor" : [ 0.078431, 0.078431, 0.470588, 1.0 ] } }
    ], "lines" : [ ] } })";

// Rows: 0 "aa: mmmm", 1 "br" (open), 2 "in: 1", 3 "deep" (open, level
// 2), 4 "z: 1", 5 "zz: 5".
dictionary *shown_dictionary() {
    dictionary *deep = dictionary_new();
    dictionary_appendlong(deep, sym("z"), 1);
    dictionary *br = dictionary_new();
    dictionary_appendlong(br, sym("in"), 1);
    dictionary_appenddictionary(br, sym("deep"), reinterpret_cast<object *>(deep));
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("aa"), sym("mmmm"));
    dictionary_appenddictionary(d, sym("br"), reinterpret_cast<object *>(br));
    dictionary_appendlong(d, sym("zz"), 5);
    return d;
}

bool near(juce::Colour got, juce::Colour want, int tolerance = 6) {
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

// Pixels of the text colour (nearly) in a rectangle of an image.
int ink(const juce::Image &image, juce::Rectangle<int> area) {
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near(image.getPixelAt(x, y), kText, 40))
                ++n;
    return n;
}

// The same text drawn alone in the row's font, plain or bold.
int ink_of(const juce::String &text, bool bold) {
    juce::Image image(juce::Image::RGB, 200, 20, true);
    juce::Graphics g(image);
    g.fillAll(kBackground);
    g.setColour(kText);
    g.setFont(qor::system_font(13.0f, bold));
    g.drawText(text, juce::Rectangle<float>(0, 0, 200, 20), juce::Justification::centredLeft, false);
    return ink(image, image.getBounds());
}

class DictViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        dictview_initclass();
        dvwindow_initclass();
    }
    void TearDown() override {
        harness.forget();
        if (document)
            object_free(document);
        qor::dictview::dvwindow_forget_rect();
    }

    // Opened as the user opens it, driven but not freed by the harness.
    bool open(const char *name, const char *text) {
        folder.put(name, text);
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full(name)});
        if (jwind_getcount() != before + 1)
            return false;
        document_window = jwind_getat(before);
        document = jwind_getpatcher(document_window);
        return harness.adopt(document_window);
    }
    object *first_box() { return jpatcher_get_firstobject(document); }

    juce::Colour pixel(const juce::Image &image, double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    // What the message loop holds (the tree lays its rows out there, as
    // it does in the program), then the window's pixels.
    juce::Image painted() {
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        jpatcher_redrawpendingnow(document);
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_dictview_window"};
    object *document = nullptr;
    object *document_window = nullptr;
};

TEST_F(DictViewWindow, RowsStripesBoldValuesAndTrianglesAsDrawn) {
    ASSERT_TRUE(open("viewer.qorpat", kViewerDocument)) << harness.failure();
    auto *x = reinterpret_cast<DictView *>(first_box());
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(object_classname(x), sym("dict.view"));
    ASSERT_NE(x->component, nullptr) << "the window's view made the tree";
    dictionary *d = shown_dictionary();
    symbol *name = sym("dictview_window_shown");
    ASSERT_EQ(dictobj_register(d, &name), d);
    atom a;
    atom_setsym(&a, name);
    typedmess(&x->b.b_ob, sym("dictionary"), 1, &a);
    sched_dequeue(); // the rebuild waits for the main queue
    ASSERT_EQ(x->component->getRoot().getNumSubItems(), 3);

    // Row r spans 20 + 20 r to 40 + 20 r of the canvas; its middle is m.
    auto mid = [](int row) { return 20.0 + 20 * row + 10; };
    juce::Image image = painted();
    ASSERT_TRUE(image.isValid());
    const struct {
        int row;
        juce::Colour want;
    } stripes[] = {{0, kStripe}, {1, kBackground}, {2, kStripe}, {3, kBackground}, {4, kStripe},
                   {5, kBackground}, {7, kBackground}};
    for (const auto &s : stripes)
        EXPECT_TRUE(near(pixel(image, 20 + 290, mid(s.row) - 8), s.want))
            << "row " << s.row << ": " << pixel(image, 20 + 290, mid(s.row) - 8).toDisplayString(false);

    // "aa: " at x = 5 in plain, "mmmm" in bold right after it.
    const juce::Font plain = qor::system_font(13.0f, false);
    const float value_x = 20 + 5 + plain.getStringWidthFloat("aa: ");
    const juce::Point<float> from = harness.window_point(value_x, 20);
    const juce::Point<float> to = harness.window_point(value_x + 80, 40);
    const int shown = ink(image, juce::Rectangle<float>(from, to).toNearestInt());
    const int as_plain = ink_of("mmmm", false), as_bold = ink_of("mmmm", true);
    ASSERT_LT(as_plain, as_bold);
    EXPECT_GT(shown, (as_plain + as_bold) / 2) << "plain " << as_plain << ", bold " << as_bold;
    EXPECT_GT(ink(image, juce::Rectangle<float>(harness.window_point(20 + 4, 20), harness.window_point(value_x - 1, 40))
                             .toNearestInt()),
              0)
        << "the key before it";

    // An open triangle points down: ink at (16, m - 3), none at (11, m + 3);
    // a closed one points right: ink at (12, m + 2), none at (16, m - 3).
    // Level 2 sits 24 on.
    auto open_at = [&](const juce::Image &im, int row, int h) {
        return near(pixel(im, 20 + h + 16, mid(row) - 3), kText, 60) &&
               !near(pixel(im, 20 + h + 11, mid(row) + 3), kText, 60);
    };
    auto closed_at = [&](const juce::Image &im, int row, int h) {
        return !near(pixel(im, 20 + h + 16, mid(row) - 3), kText, 60) &&
               near(pixel(im, 20 + h + 12, mid(row) + 2), kText, 60);
    };
    EXPECT_TRUE(open_at(image, 1, 0));
    EXPECT_TRUE(open_at(image, 3, 24));

    auto *br = dynamic_cast<BranchItem *>(x->component->getRoot().getSubItem(1));
    ASSERT_NE(br, nullptr);
    auto *deep = dynamic_cast<BranchItem *>(br->getSubItem(1));
    ASSERT_NE(deep, nullptr);
    // Clicks on the rows: inside a triangle they toggle it, beside it not.
    const struct {
        int row;
        double x;
        BranchItem *item;
        bool toggles;
    } clicks[] = {{3, 10, deep, false}, {3, 37, deep, true}, {3, 37, deep, true},
                  {1, 13, br, true},    {1, 40, br, false},  {1, 13, br, true}};
    for (const auto &c : clicks) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " at " + std::to_string(c.x));
        const bool was = c.item->isOpen();
        painted(); // the rows where the click finds them
        harness.click(harness.window_point(20 + c.x, mid(c.row)));
        harness.wait(600); // no double click
        EXPECT_EQ(c.item->isOpen(), c.toggles ? !was : was);
    }
    // Closing "deep" leaves "zz" on row 4 and a closed triangle on row 3.
    painted();
    harness.click(harness.window_point(20 + 37, mid(3)));
    ASSERT_FALSE(deep->isOpen());
    // A loaded machine may still show a window of an earlier test over this
    // one for a moment (a bubble fading out): the picture is awaited.
    auto closed_picture = [&] {
        image = painted();
        return closed_at(image, 3, 24) && open_at(image, 1, 0) &&
               near(pixel(image, 20 + 290, mid(5) - 8), kBackground);
    };
    pump_until(closed_picture, 5000);
    EXPECT_TRUE(closed_at(image, 3, 24));
    EXPECT_TRUE(open_at(image, 1, 0));
    EXPECT_TRUE(near(pixel(image, 20 + 290, mid(5) - 8), kBackground)) << "row 5 is past the last row now";
    EXPECT_TRUE(near(pixel(image, 20 + 290, mid(4) - 8), kStripe));
    dictobj_release(d);
}

const char *kOwnerDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 300.0, 160.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "newobj", "text" : "dvwindow", "numinlets" : 1,
        "numoutlets" : 0, "patching_rect" : [ 20.0, 20.0, 80.0, 22.0 ] } }
    ], "lines" : [ ] } })";

TEST_F(DictViewWindow, DvwindowOpensMovesAndOpensAgainWhereItWasLeft) {
    ASSERT_TRUE(open("owner.qorpat", kOwnerDocument)) << harness.failure();
    object *box = first_box();
    ASSERT_NE(box, nullptr);
    auto *owner = reinterpret_cast<qor::dictview::DvWindow *>(jbox_get_object(box));
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(object_classname(owner), sym("dvwindow"));

    auto double_click = [&] {
        const juce::Point<float> at = harness.window_point(40, 30);
        harness.click(at);
        harness.click(at);
    };
    auto adopt_dictionary_window = [&] {
        object *window = nullptr;
        if (owner->view)
            object_method(owner->view, sym("getwind"), &window);
        return window && harness.adopt(window);
    };
    const qlong before = jwind_getcount();
    double_click();
    ASSERT_NE(owner->window, nullptr) << "a double click opens the window";
    EXPECT_EQ(jwind_getcount(), before + 1);
    EXPECT_EQ(object_attr_getchar(owner->window, sym("locked")), 1);
    EXPECT_EQ(object_attr_getsym(owner->window, sym("title")), sym("Dictionary"));
    ASSERT_TRUE(adopt_dictionary_window()) << harness.failure();
    double r[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(owner->view, sym("rect"), 4, r), 4);
    EXPECT_NEAR(r[0], 200, 1);
    EXPECT_NEAR(r[1], 200, 1);
    EXPECT_NEAR(r[2], 600, 1);
    EXPECT_NEAR(r[3], 400, 1);
    auto *viewer = reinterpret_cast<DictView *>(owner->viewer);
    ASSERT_NE(viewer, nullptr);
    qrect place{};
    jbox_get_patching_rect(&viewer->b.b_ob, &place);
    EXPECT_EQ(place.width, r[2]) << "the viewer fills the window";
    EXPECT_EQ(place.height, r[3]);
    ASSERT_NE(viewer->component, nullptr);
    EXPECT_GT(viewer->component->getRoot().getNumSubItems(), 3) << "the sample's rows";
    EXPECT_EQ(viewer->dict, owner->dict);

    // A second double click brings the same window forward.
    ASSERT_TRUE(harness.adopt(document_window));
    harness.wait(600);
    object *first = owner->window;
    double_click();
    EXPECT_EQ(owner->window, first);
    EXPECT_EQ(jwind_getcount(), before + 1);

    // "read" takes the next window's dictionary from a file; the open one
    // keeps showing the sample, which its viewer holds though the owner
    // let it go.
    folder.put("read.json", R"({ "from_file" : 7 })");
    dictionary *sample = owner->dict;
    atom file;
    atom_setsym(&file, sym(folder.full("read.json").c_str()));
    typedmess(&owner->ob, sym("read"), 1, &file);
    ASSERT_NE(owner->dict, sample);
    qlong read = 0;
    EXPECT_EQ(dictionary_getlong(owner->dict, sym("from_file"), &read), QERR_NONE);
    EXPECT_EQ(read, 7);
    EXPECT_EQ(viewer->dict, sample);
    qor::dictview::rebuild_now(viewer);
    EXPECT_GT(viewer->component->getRoot().getNumSubItems(), 3) << "still the sample's rows";

    ASSERT_TRUE(adopt_dictionary_window());
    QorTopLevelWindow *window = harness.window();
    window->setTopLeftPosition(120, 160);
    ASSERT_TRUE(pump_until([&] { return window->getX() == 120 && window->getY() == 160; }));
    double moved[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(owner->view, sym("rect"), 4, moved), 4);
    window->closeButtonPressed();
    harness.forget();
    EXPECT_EQ(owner->window, nullptr) << "the owner forgets the closed window";
    EXPECT_EQ(jwind_getcount(), before);
    bool remembered = false;
    const double *kept = qor::dictview::dvwindow_rect(&remembered);
    EXPECT_TRUE(remembered);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(kept[i], moved[i], 1) << i;

    ASSERT_TRUE(harness.adopt(document_window));
    harness.wait(600);
    double_click();
    ASSERT_NE(owner->window, nullptr);
    double again[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(owner->view, sym("rect"), 4, again), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(again[i], moved[i], 1) << i;
    auto *shown = reinterpret_cast<DictView *>(owner->viewer);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->dict, owner->dict) << "the new window shows what was read";
    ASSERT_NE(shown->component, nullptr);
    EXPECT_EQ(shown->component->getRoot().getNumSubItems(), 1);
    // The document goes with the owner, and the owner with its window.
    harness.forget();
}

} // namespace
