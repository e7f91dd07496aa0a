// The drawer's Reference tab in a document's real window, for a patcher
// whose class namespace is bound to a dictionary of operators: the pane
// shows the bar's striped rows, the search narrows them, and a row dragged
// out of the bar onto the canvas makes that operator's box.
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "docs/markup/markup.h"
#include "docs/reference/refbar_box.h"
#include "docs/reference/refbar_component.h"
#include "docs/reference/refbarwindow.h"
#include "objects/objects_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/text/hierarchical_list_box.h"
#include "patcherview/view/view_hooks.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherdomain.h"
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

// The namespace set up as the code-generating extension sets up its own:
// the object box classes and a factory, with "cos" one of its classes, so
// that a box typed with that name makes it.
struct Operator {
    object ob;
};

qorclass *operator_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("cos", nullptr, nullptr, sizeof(Operator), nullptr, 0);
        patcherdomain_class_register(gensym("rbw_window_ops"), k, 0);
        return k;
    }();
    return c;
}

object *make_operator(symbol *, symbol *name, qlong, atom *) {
    return name == gensym("cos") ? static_cast<object *>(object_alloc(operator_class())) : nullptr;
}

void setup_namespace() {
    patcherdomain_namespace_init(gensym("rbw_window_ops"), make_operator);
    operator_class();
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
        setup_namespace();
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
    // The drawer opened on the Reference tab while the document's window
    // is the active one; the pane's window object, or null.
    _refbarwindow *open_pane() {
        auto *view = reinterpret_cast<patcherview *>(harness.view());
        auto open = qor::view_hooks().drawercontroller_open_default;
        if (!view || !open || !view->v_drawercontroller)
            return nullptr;
        open(view->v_drawercontroller, true);
        object_attr_setobj(application.app(), gensym("activewindow"), harness.window_object());
        qor::test::settle_windows();
        auto *pane = static_cast<object *>(object_attr_getobj(view->v_drawercontroller, gensym("activeview")));
        object *window = pane ? static_cast<object *>(object_attr_getobj(pane, gensym("owner"))) : nullptr;
        if (!window || object_classname(window) != gensym("refbarwindow"))
            return nullptr;
        return reinterpret_cast<_refbarwindow *>(window);
    }
    // The window pixel at the middle of a visible row of a bar category.
    juce::Point<float> row_point(_refbarwindow *x, const char *category, int row) {
        HierarchicalListBox *list = x->bar->views->front().component->getListBox();
        void *section = nullptr;
        hashtab_lookup(x->bar->categorytable, gensym(category), &section);
        int flat = -1;
        list->sectionAndRowToRow(section, row, flat);
        const juce::Rectangle<int> r = list->getRowPosition(flat, true);
        return (list->getScreenPosition() + r.getCentre() - list->getTopLevelComponent()->getScreenPosition())
            .toFloat();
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

TEST_F(DocumentWindowReference, ARowDraggedOntoTheCanvasMakesThatOperatorsBox) {
    _refbarwindow *x = open_pane();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->bar && !x->bar->views->empty());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    object *patcher = harness.patcher();
    const qlong before = jpatcher_get_count(patcher);
    // A locked canvas takes no new boxes: the user edits the patcher.
    object_attr_setchar(harness.view(), gensym("locked"), 0);

    // "cos", the second row of "math", pressed and dragged out of the bar
    // onto the canvas.
    const juce::Point<float> from = row_point(x, "math", 1);
    const juce::Point<float> to = harness.window_point(260, 80);
    harness.press(from);
    for (int step = 1; step <= 10; step++)
        harness.drag(from + (to - from) * (step / 10.0f));
    HierarchicalListBox *list = x->bar->views->front().component->getListBox();
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(list);
    ASSERT_TRUE(container && container->isDragAndDropActive()) << "the row is being dragged";
    harness.drag(to + juce::Point<float>(-4, -4));
    harness.drag(to);
    harness.release(to);
    EXPECT_TRUE(qor::test::pump_until([&] { return !container->isDragAndDropActive(); }));
    EXPECT_TRUE(qor::test::pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    ASSERT_EQ(jpatcher_get_count(patcher), before + 1) << "the drop made one box";
    // The new box holds the operator's name, near where it was dropped.
    harness.key(juce::KeyPress(juce::KeyPress::returnKey));
    object *box = jpatcher_get_lastobject(patcher);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_classname(box), gensym("newobj"));
    qlong size = 0;
    char *text = nullptr;
    if (object *field = jbox_get_textfield(box))
        object_method(field, gensym("gettextptr"), &text, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "cos");
    EXPECT_EQ(object_classname(jbox_get_object(box)), gensym("cos")) << "the operator was made";
    // It lands where the drag image was let go: left of and above the
    // pointer by as much as the row was grabbed inside its image.
    qrect rect{};
    jbox_get_patching_rect(box, &rect);
    EXPECT_GE(rect.x, 0);
    EXPECT_LT(rect.x, 260);
    EXPECT_NEAR(rect.y, 80 - 12, 16);
}

} // namespace
