// The drawer's Reference tab in a document's real window, for a patcher
// whose class namespace is bound to a dictionary of operators: the pane
// shows the bar's striped rows, the search narrows them, and a row dragged
// out of the bar onto the canvas makes that operator's box.
#include "support/application_scope.h"
#include "support/shipped_interface.h"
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
#include "windows/frame/patcher_frame_component.h"
#include "windows/menus/command_lookup.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherdomain.h"
#include "qor/path.h"
#include "files/search/path_cache.h"
#include "support/test_paths.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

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

// One comment to select.
std::string document() {
    return "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60.0, 50.0, 500.0, 520.0 ],\n"
           "  \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : \"comment\",\n"
           "    \"text\" : \"note\", \"patching_rect\" : [ 40.0, 300.0, 80.0, 20.0 ] } } ],\n"
           "  \"lines\" : [ ] } }\n";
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
        if (shipped_interface()) {
            ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
            jmenu_startup();
            ASSERT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces/icons").c_str(), &icons,
                                        nullptr),
                      0);
            if (!path_getcache())
                path_buildcache();
            ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), icons), 0);
        }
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
        if (icons)
            pathcache_fast_removefolder(path_getcache(), icons);
    }
    // The interface file's menus, toolbars and icons, read before the
    // document opens.
    virtual bool shipped_interface() const { return false; }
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
    int16_t icons = 0;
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

// The same window with the shipped interface: the View menu's command
// and the pane's own toolbar.
class DocumentWindowReferenceSidebar : public DocumentWindowReference {
protected:
    bool shipped_interface() const override { return true; }
    patcherview *root() const { return reinterpret_cast<patcherview *>(harness.view()); }
    bool drawer_open() const {
        auto open = qor::view_hooks().frame_drawer_is_open;
        return root()->v_frame && open && open(root()->v_frame);
    }
    void command(const char *name) {
        // As the menu sends it.
        object_handlecommand(harness.view(), gensym(name), nullptr, nullptr, nullptr);
        qor::test::settle_windows();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    _refbarwindow *pane_window() {
        auto *pane = static_cast<object *>(object_attr_getobj(root()->v_drawercontroller, gensym("activeview")));
        object *window = pane ? static_cast<object *>(object_attr_getobj(pane, gensym("owner"))) : nullptr;
        return window && object_classname(window) == gensym("refbarwindow")
                   ? reinterpret_cast<_refbarwindow *>(window)
                   : nullptr;
    }
    // An item of the pane's own top toolbar, or null.
    PatcherToolbarItemComponent *pane_item(_refbarwindow *x, const char *command) {
        auto *frame = dynamic_cast<PatcherFrameComponent *>(reinterpret_cast<patcherview *>(x->view)->v_frame);
        PatcherToolbarComponent *top = frame ? frame->getPatcherToolbarComponent(PatcherToolbarComponent::top) : nullptr;
        return top ? top->getToolbarItemComponent(gensym(command)) : nullptr;
    }
    juce::Point<float> centre_of(juce::Component &c) {
        return harness.window()->getLocalArea(&c, c.getLocalBounds()).getCentre().toFloat();
    }
    // A rebuilt list replaces the bar's box, whose old picture fades out
    // under the new list: painted once the fading is over.
    void settle() {
        qor::test::settle_windows();
        EXPECT_TRUE(qor::test::pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
    }
    void click_item(_refbarwindow *x, const char *command) {
        PatcherToolbarItemComponent *item = pane_item(x, command);
        ASSERT_NE(item, nullptr) << command;
        harness.wait(600);
        harness.click(centre_of(*item));
        settle();
    }
};

TEST_F(DocumentWindowReferenceSidebar, TheViewMenuCommandOpensThePaneAndItsCloseButtonPutsItAway) {
    object_attr_setobj(application.app(), gensym("activewindow"), harness.window_object());
    ASSERT_NE(root()->v_drawercontroller, nullptr);
    EXPECT_FALSE(drawer_open());
    // The View menu lists it among the sidebars.
    auto *command_record = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("showreference")));
    ASSERT_NE(command_record, nullptr);
    EXPECT_STREQ(command_record->c_label->name, "Reference Sidebar");
    EXPECT_EQ(jcommand_getenable(command_record, harness.view()), 1);

    command("showreference");
    ASSERT_TRUE(drawer_open());
    EXPECT_EQ(object_attr_getsym(root()->v_drawercontroller, gensym("activeviewname")), gensym_tr("Reference"));
    _refbarwindow *x = pane_window();
    ASSERT_NE(x, nullptr) << "the drawer shows the documentation pane";
    EXPECT_EQ(x->followed, harness.view()) << "it follows the window's tab";
    // The operators of the patcher's namespace, striped.
    EXPECT_GE(stripe_pixels(), 3 * 24 - 6);

    // Its toolbar's close button puts the drawer away; the command shows
    // the pane again (a new one: the saved patcher names its page).
    click_item(x, "closesidebar");
    EXPECT_TRUE(qor::test::pump_until([&] { return !drawer_open(); })) << "the close button closed the drawer";
    command("showreference");
    ASSERT_TRUE(drawer_open());
    ASSERT_NE(pane_window(), nullptr);
    EXPECT_GE(stripe_pixels(), 3 * 24 - 6);
    // Chosen while its tab shows, the command puts the drawer away.
    command("showreference");
    EXPECT_TRUE(qor::test::pump_until([&] { return !drawer_open(); }));
}

TEST_F(DocumentWindowReferenceSidebar, BackAndForwardButtonsBringTheOperatorListBack) {
    object_attr_setobj(application.app(), gensym("activewindow"), harness.window_object());
    command("showreference");
    _refbarwindow *x = pane_window();
    ASSERT_NE(x, nullptr);
    const int all = stripe_pixels();
    ASSERT_GE(all, 3 * 24 - 6);
    auto narrowed = [&] {
        object_method(x, gensym("performsearch"), const_cast<char *>("abs"));
        settle();
        return stripe_pixels();
    };
    ASSERT_NE(pane_item(x, "refbar_back"), nullptr);
    ASSERT_NE(pane_item(x, "refbar_fwd"), nullptr);

    // The comment selected with the pointer: a page of its own, with the
    // operator list pushed into the history.
    const size_t back = x->back->size();
    object_attr_setchar(harness.view(), gensym("locked"), 0);
    harness.click(harness.window_point(60, 310));
    settle();
    ASSERT_GT(x->back->size(), back);
    EXPECT_TRUE(x->forward->empty());
    EXPECT_TRUE(qor::test::pump_until([&] { return pane_item(x, "refbar_back")->isEnabled(); }));
    EXPECT_FALSE(pane_item(x, "refbar_fwd")->isEnabled()) << "nothing ahead yet";
    // Without class information the pane keeps what it shows: the search
    // narrows it.
    EXPECT_LE(narrowed(), 24 + 4);

    // Back shows the whole list again; then forward can be taken.
    const size_t before_back = x->back->size();
    click_item(x, "refbar_back");
    EXPECT_GE(stripe_pixels(), all - 4) << "back showed every operator";
    EXPECT_EQ(x->back->size(), before_back - 1);
    ASSERT_EQ(x->forward->size(), 1u);
    EXPECT_TRUE(qor::test::pump_until([&] { return pane_item(x, "refbar_fwd")->isEnabled(); }));

    EXPECT_LE(narrowed(), 24 + 4);
    click_item(x, "refbar_fwd");
    EXPECT_GE(stripe_pixels(), all - 4) << "forward showed every operator";
    EXPECT_TRUE(x->forward->empty());
    EXPECT_EQ(x->back->size(), before_back);
    EXPECT_TRUE(qor::test::pump_until([&] { return !pane_item(x, "refbar_fwd")->isEnabled(); }));
}

} // namespace
