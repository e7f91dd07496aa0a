// The inspector following a document's real window on the test's own X
// server: boxes selected there with the pointer (events through the
// window's peer) rebuild the stand-alone inspector, whose window shows
// their rows; the window drawer's Inspector tab shows the sidebar
// inspector over the selected box, and its console tab the console. The
// View menu's Inspector Window, chosen as the menu bar chooses it, opens
// the stand-alone inspector for the window's selection.
// Each change is awaited by running the loop, with a deadline.
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/level_dial.h"
#include "support/object_box.h"
#include "support/temp_folder.h"
#include "support/shipped_interface.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"

#include "core/classes/class_record.h"
#include "dataview/console/event_viewer_component.h"
#include "dataview/inspector/inspectorcontroller.h"
#include "dataview/inspector/jinspector_views.h"
#include "dataview/table/jdataview_internal.h"
#include "patcherview/view/patcherview_object.h"
#include "objects/objects_entries.h"
#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_internal.h"
#include "windows/frame/drawercontroller.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *S(const char *text) { return gensym(text); }

const ThemeColour theme[] = {
    {"inspector_background", 250, 250, 250},
    {"refbar_stripe2", 225, 232, 240},
    {"inspector_selectedrow", 150, 180, 240},
    {"toolbar_enabled_off", 190, 190, 190},
    {"inspector_tab", 40, 110, 200},
    {"toolbar_disabled_active", 200, 40, 40},
};


const char *kDocument = R"({
    "patcher" : {
        "fileversion" : 1,
        "classnamespace" : "box",
        "rect" : [ 60.0, 50.0, 700.0, 460.0 ],
        "title" : "Inspector Follows",
        "locked" : 0,
        "boxes" : [ ],
        "lines" : [ ]
    }
})";

// The loop runs, and queued calls with it, until the condition holds.
template <typename Fn> bool await(Fn done) {
    return pump_until([&] {
        sched_dequeue();
        return done();
    });
}

DataViewComponent *table_of(t_jdataview *dv) {
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (juce::Component *top = juce::Desktop::getInstance().getComponent(i))
            if (DataViewComponent *t = table_in(*top); t && t->dataView() == dv)
                return t;
    return nullptr;
}

int rows_of(t_jdataview *dv) {
    int n = 0;
    for (qlong i = 0; dv && i < jdataview_numsections(dv); i++)
        n += int(jdataview_section_getnumrows(dv, jdataview_getnthsection(dv, i)));
    return n;
}

class InspectorFollows : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        install_theme(theme);
        jinspector_initclass();
        tab_initclass();
        live_line_initclass();
        level_dial_class("ictlw_dial");
        ASSERT_NE(qor::application_object_init(), nullptr);
        folder.put("follows.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("follows.qorpat"))) << harness.failure();
        a = level_dial("ictlw_dial", harness.patcher(), 20, 30, 3);
        b = level_dial("ictlw_dial", harness.patcher(), 20, 90, 3);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    void TearDown() override {
        if (inspectorcontroller *x = inspectorcontroller_singleton(); x && x->windowpatcher)
            object_free(x->windowpatcher);
        jinspector_clearrecent();
    }
    void click_box(double x, double y) {
        harness.click(harness.window_point(x, y));
        harness.wait(1000);
    }
    // The shipped interface file: its commands, menus and toolbars.
    static void load_interface() {
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup();
    }
    static bool inspects(inspectorcontroller *x, object *o) {
        return x && x->box && objectlist_count(x->box->inspectees) == 1 &&
               objectlist_getfirst(x->box->inspectees) == o;
    }

    TempFolder folder{"ictl"};
    DocumentWindowHarness harness;
    object *a = nullptr, *b = nullptr;
};

TEST_F(InspectorFollows, SelectingBoxesWithThePointerRebuildsTheStandaloneInspector) {
    click_box(40, 40);
    inspectorcontroller *x = inspectorcontroller_singleton();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(inspectorcontroller_open(harness.view(), 0, 0), nullptr);
    ASSERT_TRUE(await([&] { return inspects(x, a); })) << "the inspector shows the clicked box";
    EXPECT_EQ(object_attr_getsym(x->windowpatcher, S("title")), S("ictlw_dial inspector"));

    // Its own window shows the rows in the theme's row colours.
    DataViewComponent *table = nullptr;
    ASSERT_TRUE(await([&] { return (table = table_of(x->box->dv)) && table->isShowing(); }));
    EXPECT_GT(rows_of(x->box->dv), 0);
    juce::Component *top = table->getTopLevelComponent();
    ASSERT_NE(top, nullptr);
    juce::Image shown;
    auto has_row_colour = [&] {
        shown = harness.pixels_of(*top);
        if (!shown.isValid())
            return false;
        const auto at = top->getLocalPoint(table, table->getLocalBounds().getCentre());
        for (int y = at.y - 40; y < at.y + 40; y++)
            if (near(shown.getPixelAt(at.x, y), theme_colour_in(theme, "inspector_background")) ||
                near(shown.getPixelAt(at.x, y), theme_colour_in(theme, "refbar_stripe2")))
                return true;
        return false;
    };
    EXPECT_TRUE(await(has_row_colour)) << "no row colour where the table is";

    // Another box clicked in the patcher window: the inspector follows.
    jinspector *first = x->box;
    click_box(40, 100);
    ASSERT_TRUE(await([&] { return inspects(x, b); })) << "the inspector did not follow the selection";
    EXPECT_NE(x->box, first);
    // The same box again rebuilds nothing.
    jinspector *second = x->box;
    click_box(40, 100);
    EXPECT_EQ(x->box, second);

    // An empty place deselects: the patcher itself is inspected.
    click_box(400, 300);
    ASSERT_TRUE(await([&] { return inspects(x, harness.patcher()); }));
}

TEST_F(InspectorFollows, TheViewMenusInspectorWindowOpensTheStandaloneInspectorForTheSelection) {
    ASSERT_NO_FATAL_FAILURE(load_interface());
    // The item stands in the View menu right after the sidebar's Inspector.
    auto *view_menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(S("viewmenu")));
    ASSERT_NE(view_menu, nullptr);
    std::vector<std::string> items;
    for (qlong i = 0; i < linklist_getsize(view_menu->m_items); i++) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(view_menu->m_items, i));
        if (item && item->i_command && item->i_command->c_name)
            items.push_back(item->i_command->c_name->name);
    }
    const auto at = std::find(items.begin(), items.end(), "inspector");
    ASSERT_NE(at, items.end());
    ASSERT_NE(at + 1, items.end());
    EXPECT_EQ(*(at + 1), "inspectorwindow");
    auto *command = reinterpret_cast<t_jcommand *>(jcommand_lookup(S("inspectorwindow")));
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->c_label->name, "Inspector Window");

    click_box(40, 90);
    object *window = harness.window_object();
    auto *owner = static_cast<object *>(object_method(window, S("getassoc")));
    EXPECT_EQ(jcommand_getenable(command, owner), 1);
    ASSERT_EQ(interface_process(command->c_id, window), 0);
    inspectorcontroller *x = inspectorcontroller_singleton();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(await([&] { return inspects(x, b); })) << "the inspector shows the selected box";
    // Its own window is up, and shows the box's attributes as rows.
    DataViewComponent *table = nullptr;
    ASSERT_TRUE(await([&] { return (table = table_of(x->box->dv)) && table->isShowing(); }));
    EXPECT_NE(table->getTopLevelComponent(), harness.window()) << "not the window's drawer";
    EXPECT_GT(rows_of(x->box->dv), 0);
    EXPECT_EQ(object_attr_getsym(x->windowpatcher, S("title")), S("ictlw_dial inspector"));
}

// The program puts a text into the search bar of the inspector window's
// toolbar through the services the windows install, as it does when a
// saved search is restored.
TEST_F(InspectorFollows, TheInspectorWindowsSearchBarTakesATextFromTheProgram) {
    ASSERT_NO_FATAL_FAILURE(load_interface());
    click_box(40, 40);
    object *view = inspectorcontroller_open(harness.view(), 0, 0);
    ASSERT_NE(view, nullptr);
    inspectorcontroller *x = inspectorcontroller_singleton();
    ASSERT_TRUE(await([&] { return inspects(x, a); }));
    ASSERT_TRUE(await([&] { return patcherview_setsearchbartext(view, "dial") == 1; }))
        << "no search bar answers in the inspector window";
    juce::Component *top = x->box && x->box->dv ? table_of(x->box->dv) : nullptr;
    ASSERT_NE(top, nullptr);
    top = top->getTopLevelComponent();
    std::vector<juce::TextEditor *> fields;
    std::function<void(juce::Component &)> walk = [&](juce::Component &c) {
        if (auto *field = dynamic_cast<juce::TextEditor *>(&c); field && field->getText() == "dial")
            fields.push_back(field);
        for (juce::Component *child : c.getChildren())
            walk(*child);
    };
    walk(*top);
    EXPECT_EQ(fields.size(), 1u) << "the text is in the window's search field";
}

TEST_F(InspectorFollows, TheDrawersTabsShowTheSidebarInspectorAndTheConsole) {
    click_box(40, 40);
    auto *drawer = static_cast<t_drawercontroller *>(object_attr_getobj(harness.view(), S("drawercontroller")));
    ASSERT_NE(drawer, nullptr);
    // The drawer's Inspector tab, as its button sends it.
    drawercontroller_clicked(drawer, s_drawercontroller_titles[DRAWER_TAB_INSPECTOR]);
    object *holder = nullptr;
    object_method(harness.view(), S("getholder"), &holder);
    inspectorcontroller *x = inspectorcontroller_forholder(holder ? holder : harness.view());
    ASSERT_NE(x, nullptr) << "no sidebar controller for the window";
    EXPECT_TRUE(x->sidebar);
    ASSERT_TRUE(await([&] { return inspects(x, a); }));
    DataViewComponent *table = nullptr;
    ASSERT_TRUE(await([&] {
        table = table_in(*harness.window());
        return table && table->dataView() == x->box->dv && table->isShowing();
    })) << "the drawer shows no inspector table";
    // The drawer slides open.
    ASSERT_TRUE(await([&] { return table->getWidth() > 100 && table->getHeight() > 100; }))
        << "the drawer's table stays " << table->getWidth() << " wide";
    EXPECT_GT(rows_of(x->box->dv), 0);
    // Its rows in the window's pixels, beside the canvas.
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    const auto centre = harness.window()->getLocalPoint(table, table->getLocalBounds().getCentre());
    bool striped = false;
    for (int y = centre.y - 40; y < centre.y + 40 && !striped; y++)
        striped = near(image.getPixelAt(centre.x, y), theme_colour_in(theme, "inspector_background")) ||
                  near(image.getPixelAt(centre.x, y), theme_colour_in(theme, "refbar_stripe2"));
    EXPECT_TRUE(striped) << "no row colour in the drawer";


    // The sidebar follows the pointer's selection.
    click_box(40, 100);
    ASSERT_TRUE(await([&] { return inspects(x, b); })) << "the sidebar did not follow the selection";
    // Nothing selected, with the patcher inspector off: nothing shown.
    click_box(200, 300);
    ASSERT_TRUE(await([&] { return x->box == nullptr; }));
    // Turned on, the patcher is shown.
    object_handlecommand(x, S("sidebarpatcherinspector"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(await([&] { return inspects(x, harness.patcher()); }));
    object_handlecommand(x, S("sidebarpatcherinspector"), nullptr, nullptr, nullptr);

    // The console tab shows the console's viewer in the drawer.
    drawercontroller_clicked(drawer, s_drawercontroller_titles[DRAWER_TAB_QORWINDOW]);
    EXPECT_TRUE(await([&] {
        auto find = [](juce::Component &c, auto &self) -> EventViewerComponent * {
            if (auto *v = dynamic_cast<EventViewerComponent *>(&c))
                return v;
            for (juce::Component *child : c.getChildren())
                if (EventViewerComponent *v = self(*child, self))
                    return v;
            return nullptr;
        };
        EventViewerComponent *viewer = find(*harness.window(), find);
        return viewer && viewer->isShowing();
    })) << "the drawer shows no console";
    EXPECT_EQ(object_attr_getsym(drawer, S("activeviewname")), s_drawercontroller_titles[DRAWER_TAB_QORWINDOW]);
}

} // namespace
} // namespace qor::test
