/*
** tests/objects/chooser/chooser_window_test.cpp
** The chooser in a locked document in a real window on the test's own X
** server: rows striped in its two background colours, a click selecting
** a row (its pixels in the selection colour) and sending it, a double
** click sending from the double-click outlets, and the preview control
** at a row's left drawn faint without a player and solid with one.
*/
#include "objects/chooser/chooser.h"
#include "objects/dictionary/dictobj_test_support.h"
#include "tests/objects/chooser/document_in_window.h"

#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace qor::test;
using qor::chooser::Chooser;
using qor::test::chooser::near;

symbol *sym(const char *text) { return gensym(text); }

const juce::Colour kBackground(230, 230, 150);
const juce::Colour kStripe(150, 200, 230);
const juce::Colour kText(20, 20, 120);
const juce::Colour kSelection(240, 120, 40);

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 420.0, 300.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "chooser", "numinlets" : 1, "numoutlets" : 6,
        "patching_rect" : [ 20.0, 20.0, 200.0, 160.0 ], "fontsize" : 12.0,
        "bgcolor" : [ 0.901961, 0.901961, 0.588235, 1.0 ],
        "stripecolor" : [ 0.588235, 0.784314, 0.901961, 1.0 ],
        "textcolor" : [ 0.078431, 0.078431, 0.470588, 1.0 ],
        "selectioncolor" : [ 0.941176, 0.470588, 0.156863, 1.0 ], "useselectioncolor" : 1 } }
    ], "lines" : [ ] } })";

class ChooserWindow : public chooser::DocumentInWindow {
protected:
    void SetUp() override {
        DocumentInWindow::SetUp();
        chooser_initclass();
    }
    bool open() { return DocumentInWindow::open("chooser.qorpat", kDocument); }
    Chooser *box() { return reinterpret_cast<Chooser *>(first_object()); }
    // The middle of row r, in canvas units.
    double mid(Chooser *x, int r) { return 20 + (r + 0.5) * double(jdataview_getheight(x->dv)); }
    // Pixels near the text colour in the control's square of row r.
    int control_ink(const juce::Image &image, Chooser *x, int r, juce::Colour c) {
        const double h = double(jdataview_getheight(x->dv));
        int n = 0;
        for (double y = 20 + r * h; y < 20 + (r + 1) * h; y += 1)
            for (double px = 20 + x->effectivemargin; px < 20 + x->effectivemargin + h; px += 1)
                if (near(pixel(image, px, y), c, 30))
                    ++n;
        return n;
    }

    // Outlive the document, whose outlets they are joined to.
    std::vector<std::string> heard;
    dictionaries::Listeners listeners{&heard};
};

TEST_F(ChooserWindow, StripesClicksAndDoubleClicks) {
    ASSERT_TRUE(open()) << harness.failure();
    Chooser *x = box();
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(object_classname(x), sym("chooser"));
    listeners.listen(&x->b.b_ob);
    atom items[5];
    atom_setsym(items, sym("alpha"));
    atom_setsym(items + 1, sym(","));
    items[1].a_type = ATOM_COMMA;
    atom_setsym(items + 2, sym("beta"));
    atom_setsym(items + 3, sym(","));
    items[3].a_type = ATOM_COMMA;
    atom_setsym(items + 4, sym("gamma"));
    object_attr_setvalueof(x, sym("items"), 5, items);
    juce::Image image = painted();
    ASSERT_TRUE(image.isValid());
    const double h = double(jdataview_getheight(x->dv));
    EXPECT_GE(h, 12) << "1.6 times the font's height";
    const struct {
        int row;
        juce::Colour want;
    } stripes[] = {{0, kStripe}, {1, kBackground}, {2, kStripe}};
    for (const auto &s : stripes)
        EXPECT_TRUE(near(pixel(image, 20 + 190, mid(x, s.row) - h / 2 + 2), s.want))
            << "row " << s.row << ": " << pixel(image, 210, mid(x, s.row)).toDisplayString(false);

    harness.click(harness.window_point(20 + 100, mid(x, 1)));
    harness.wait(600);
    EXPECT_EQ(heard, (std::vector<std::string>{"2: beta", "1: int 1"}));
    EXPECT_EQ(x->selected, 1);
    pump_until([&] {
        image = painted();
        return near(pixel(image, 20 + 190, mid(x, 1) - h / 2 + 2), kSelection);
    }, 5000);
    EXPECT_TRUE(near(pixel(image, 20 + 190, mid(x, 1) - h / 2 + 2), kSelection))
        << pixel(image, 210, mid(x, 1)).toDisplayString(false);
    heard.clear();
    const auto at = harness.window_point(20 + 100, mid(x, 2));
    harness.click(at);
    harness.click(at);
    harness.wait(600);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(heard.end() - 2, heard.end()),
              (std::vector<std::string>{"4: gamma", "3: int 2"}));
}

TEST_F(ChooserWindow, ThePreviewControlIsFaintWithoutAPlayer) {
    ASSERT_TRUE(open()) << harness.failure();
    Chooser *x = box();
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, sym("preview"), 1);
    qor::chooser::append_item(x, "one.aif");
    qor::chooser::update_views(x);
    juce::Image image = painted();
    const int faint = control_ink(image, x, 0, kText);
    EXPECT_GT(control_ink(image, x, 0, kStripe.interpolatedWith(kText, 0.5f)), 0)
        << "half the text colour over the stripe";
    // Any object stands in for a linked player as far as drawing goes.
    object *player = static_cast<object *>(object_new(sym("nobox"), sym("linklist")));
    ASSERT_NE(player, nullptr);
    x->player = player;
    jdataview_redrawcolumn(x->dv, sym("list"));
    image = painted();
    const int solid = control_ink(image, x, 0, kText);
    x->player = nullptr;
    object_free(player);
    EXPECT_GT(solid, faint) << "solid " << solid << ", faint " << faint;
    EXPECT_GT(solid, 10);
}

} // namespace
