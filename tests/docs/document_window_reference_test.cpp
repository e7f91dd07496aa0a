// The drawer's Reference tab in a document's real window, for a patcher
// whose class namespace is bound to a dictionary of operators: the pane
// shows the bar's striped rows, and the search narrows them.
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "docs/markup/markup.h"
#include "docs/reference/refbar_box.h"
#include "docs/reference/refbarwindow.h"
#include "objects/objects_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::ThemeColour;

const ThemeColour kTheme[] = {
    {"refbar_stripe2", 40, 180, 90},         {"inspector_background", 250, 250, 250},
    {"inspector_selectedrow", 60, 120, 220}, {"inspector_header_background", 200, 60, 60},
    {"inspector_headerline", 100, 100, 100}, {"qorwindow_posttext", 20, 20, 20},
};

std::string document() {
    return "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60.0, 50.0, 500.0, 520.0 ],\n"
           "  \"boxes\" : [ ], \"lines\" : [ ] } }\n";
}

dictionary *operators() {
    dictionary *items = dictionary_new();
    for (const char *name : {"abs", "cos", "sin", "tan", "min", "max"}) {
        dictionary *e = dictionary_new();
        dictionary_appendsym(e, gensym("digest"), gensym((std::string("the ") + name + " of a value").c_str()));
        dictionary_appenddictionary(items, gensym(name), reinterpret_cast<object *>(e));
    }
    dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, gensym("math"), reinterpret_cast<object *>(items));
    return d;
}

class DocumentWindowReference : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        qor::test::install_theme(kTheme);
        comment_initclass();
        panel_initclass();
        markup_initclass();
        refbar_initclass();
        refbarwindow_initclass();
        ops = operators();
        gensym("rbw_window_ops")->thing = &ops->d_ob;
        folder.put("ops.qorpat", document());
        ASSERT_TRUE(harness.open(folder.full("ops.qorpat"))) << harness.failure();
    object_attr_setsym(harness.patcher(), gensym("classnamespace"), gensym("rbw_window_ops"));
    }
    void TearDown() override {
        gensym("rbw_window_ops")->thing = nullptr;
        if (ops)
            object_free(ops);
    }
    // The most pixels of the stripe colour in one column of the drawer's side.
    int stripe_pixels() {
        juce::Image image = harness.pixels();
        const juce::Colour stripe = qor::test::theme_colour_in(kTheme, "refbar_stripe2");
        int best = 0;
        for (int x = image.getWidth() / 2; x < image.getWidth() - 4; x += 7) {
            int n = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                n += qor::test::near(image.getPixelAt(x, y), stripe, 3) ? 1 : 0;
            best = std::max(best, n);
        }
        return best;
    }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_reference_window"};
    dictionary *ops = nullptr;
};

TEST_F(DocumentWindowReference, TheReferenceTabShowsStripedRowsThatTheSearchNarrows) {
    auto *view = reinterpret_cast<patcherview *>(harness.view());
    ASSERT_NE(view, nullptr);
    auto open = qor::view_hooks().drawercontroller_open_default;
    ASSERT_NE(open, nullptr);
    ASSERT_NE(view->v_drawercontroller, nullptr);
    open(view->v_drawercontroller, true);
    // The document's window is the active one: the pane follows its tab,
    // where nothing is selected, and shows the namespace's operators.
    object_attr_setobj(application.app(), gensym("activewindow"), harness.window_object());
    qor::test::settle_windows();
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    // Six items in rows of 24 pixels: three painted in the stripe colour.
    const int all = stripe_pixels();
    EXPECT_GE(all, 3 * 24 - 6);

    object *pane = static_cast<object *>(object_attr_getobj(view->v_drawercontroller, gensym("activeview")));
    ASSERT_NE(pane, nullptr);
    object *window = static_cast<object *>(object_attr_getobj(pane, gensym("owner")));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(object_classname(window), gensym("refbarwindow"));
    object_method(window, gensym("performsearch"), const_cast<char *>("abs"));
    qor::test::settle_windows();
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const int one = stripe_pixels();
    EXPECT_GE(one, 24 - 4);
    EXPECT_LE(one, 24 + 4);
}

} // namespace
