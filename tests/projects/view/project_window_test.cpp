/*
** tests/projects/view/project_window_test.cpp
** The project window on the test's own X server, opened as a person opens
** a project file: its headers and striped rows in the theme's colours, a
** double click opening an item's patcher, the delete key taking an item
** out, a drag moving an item before another, the "+" of an empty project,
** the details pane shown and hidden, and the window's closing freeing a
** project with no item patcher open. A box whose project goes first
** shows an empty tree. Duplicate Project from the toolbar: the strip
** proposes a name, takes a typed one and Return clones the project;
** the project inspector and the search-path window from their buttons,
** the latter editing a slot of the project; revealing the project
** folder and an item on the test's own session bus.
*/
#include "projects/project/project_internal.h"
#include "projects/view/project_view.h"
#include "projects/view/project_save.h"
#include "projects/view/project_view_component.h"

#include "dataview/inspector/singleinspector.h"
#include "files/files_entries.h"
#include "dataview/preferences/file_preferences.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "runtime/application/documents/document_messages.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/nobox_patcher.h"
#include "support/private_session_bus.h"
#include "support/shipped_interface.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/frame/bars/save_by_name_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/fileformat.h"
#include "patcher/patcher_entries.h"
#include "projects/projects_entries.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/project.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace qor::test;
using qor::project::ProjectRecord;

const std::string kPatcher =
    "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], \"boxes\" : [ ], \"lines\" : [ ] } }\n";

// The theme's colours for these tests, told apart easily.
const ThemeColour kTheme[] = {
    {"inspector_header_background", 40, 60, 120}, {"inspector_headerline", 10, 10, 10},
    {"qorwindow_posttext", 250, 250, 0},          {"qorwindow_errortext", 250, 0, 0},
    {"qorwindow_warningtext", 250, 120, 0},       {"inspector_background", 200, 230, 200},
    {"refbar_stripe2", 170, 200, 230},            {"inspector_selectedrow", 90, 20, 90},
    {"toolbar_enabled_off", 30, 140, 30},
};
juce::Colour theme(const char *name) { return theme_colour_in(kTheme, name); }

bool near(juce::Colour got, juce::Colour want, int tolerance = 6) {
    return near_rgb(got, want, tolerance);
}

class ProjectWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        fileformat_init();
        jpatcher_api_init();
        project_init();
        install_theme(kTheme);
    }
    void TearDown() override {
        settle();
        harness.forget();
        if (project)
            object_free(project);
        settle();
        qor::project::default_folders_cleanup();
    }
    static void settle() {
        for (int i = 0; i < 4; i++)
            sched_dequeue();
        // What the message loop holds: the tree lays its rows out there,
        // and a dropped drag's image fades out there.
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); },
                   5000);
    }
    // The project folder with its patchers, opened from its file.
    bool open(const std::string &items, const std::string &more = "") {
        std::filesystem::create_directories(folder.full("Beat/patchers"));
        folder.put("Beat/patchers/main.qorpat", kPatcher);
        folder.put("Beat/patchers/second.qorpat", kPatcher);
        folder.put("Beat/patchers/third.qorpat", kPatcher);
        folder.put("Beat/Beat.qorproj",
                   "{ \"name\" : \"Beat\", \"version\" : 1, \"autoorganize\" : 0, "
                   "\"viewrect\" : [ 40.0, 40.0, 300.0, 400.0 ], \"contents\" : { " +
                       items + " }" + more + " }");
        const qlong before = jwind_getcount();
        int16_t where = 0;
        const char *file = "Beat.qorproj";
        if (path_frompathname((folder.full("Beat") + "/").c_str(), &where, nullptr) != 0) {
            ADD_FAILURE() << "no folder";
            return false;
        }
        object *loaded = project_load(file, where);
        if (!loaded) {
            ADD_FAILURE() << "not loaded " << file;
            return false;
        }
        if (jwind_getcount() != before + 1) {
            ADD_FAILURE() << "windows " << before << " then " << jwind_getcount();
            return false;
        }
        object *window = jwind_getat(before);
        object *patcher = jwind_getpatcher(window);
        for (object *o : open_projects())
            if (rec(o)->windowpatcher == patcher)
                project = o;
        if (!project || !harness.adopt(window))
            return false;
        // The window as a person meets it: shown, its rows laid out.
        settle();
        return true;
    }
    static std::vector<object *> open_projects() {
        std::vector<object *> out;
        if (auto *list = reinterpret_cast<linklist *>(gensym("##currently_open_projects##")->thing))
            for (qlong i = 0; i < linklist_getsize(list); i++)
                out.push_back(static_cast<object *>(linklist_getindex(list, i)));
        return out;
    }
    static ProjectRecord *rec(object *p) { return qor::project::record(p); }
    ProjectViewComponent *component() {
        auto *box = reinterpret_cast<qor::projectview::ProjectViewBox *>(rec(project)->viewbox);
        return box ? box->component : nullptr;
    }
    juce::Image shown() {
        settle();
        harness.paint_now();
        return harness.pixels();
    }
    juce::Colour pixel(const juce::Image &image, double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    std::vector<std::string> order() {
        std::vector<std::string> names;
        for (auto *d : rec(project)->items->order[0])
            names.push_back(d->name->name);
        return names;
    }
    int16_t path_of(const std::string &name) {
        std::filesystem::create_directories(folder.full(name));
        int16_t id = 0;
        EXPECT_EQ(path_frompathname((folder.full(name) + "/").c_str(), &id, nullptr), 0);
        return id;
    }
    // The row's middle, in canvas points: the view box starts at y 1.
    static double row(int index) { return 1 + 24 * index + 12; }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_projwin"};
    object *project = nullptr;
};

const std::string kThree =
    "\"patchers\" : { \"main.qorpat\" : { \"kind\" : \"patcher\", \"local\" : 1 }, "
    "\"second.qorpat\" : { \"kind\" : \"patcher\", \"local\" : 1 }, "
    "\"third.qorpat\" : { \"kind\" : \"patcher\", \"local\" : 1 } }";

TEST_F(ProjectWindow, OpeningAProjectShowsItsHeadersAndStripedRows) {
    ASSERT_TRUE(open(kThree));
    EXPECT_EQ(object_attr_getsym(rec(project)->windowpatcher, gensym("title")), gensym("Beat"));
    ASSERT_NE(component(), nullptr);
    ASSERT_EQ(component()->root().getNumSubItems(), 1) << "only the category with items";
    const juce::Image image = shown();
    ASSERT_TRUE(image.isValid());

    // Row 0 is the header, rows 1 to 3 the items, alternately striped.
    EXPECT_TRUE(near(pixel(image, 250, row(0)), theme("inspector_header_background")));
    EXPECT_TRUE(near(pixel(image, 250, row(1)), theme("refbar_stripe2")));
    EXPECT_TRUE(near(pixel(image, 250, row(2)), theme("inspector_background")));
    // The header's open triangle is white, at its middle.
    EXPECT_TRUE(near(pixel(image, 13.5, row(0) - 2), juce::Colours::white, 40));
    // Header text in the text colour, from x 29 on.
    int text = 0;
    for (int x = 29; x < 120; x++)
        for (int y = 4; y < 22; y++)
            text += near(pixel(image, x, 1 + y), theme("qorwindow_posttext"), 60) ? 1 : 0;
    EXPECT_GT(text, 20);
    // No "+": the tree is not empty.
    int plus = 0;
    for (int dx = -20; dx <= 20; dx += 2)
        for (int dy = -20; dy <= 20; dy += 2)
            plus += near(pixel(image, 152 + dx, 200 + dy), theme("toolbar_enabled_off"), 3) ? 1 : 0;
    EXPECT_EQ(plus, 0);
}

TEST_F(ProjectWindow, AClickSelectsAndTheDetailsPaneDescribesTheItem) {
    ASSERT_TRUE(open(kThree));
    harness.click(harness.window_point(100, row(1)));
    settle();
    auto *selected = dynamic_cast<ProjectItem *>(component()->tree().getSelectedItem(0));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->name(), gensym("main.qorpat"));
    const juce::Image image = shown();
    // Selected, in the selection colour at half strength while the tree
    // has no keyboard focus, or at full strength with it.
    const juce::Colour got = pixel(image, 250, row(1));
    const juce::Colour full = theme("inspector_selectedrow");
    const juce::Colour half = theme("refbar_stripe2").interpolatedWith(full, 0.5f);
    EXPECT_TRUE(near(got, full, 8) || near(got, half, 8)) << got.toDisplayString(false);
    // The details pane: hidden, then shown by its command, then hidden.
    EXPECT_EQ(object_attr_getlong(rec(project)->detailtext, gensym("hidden")), 1);
    // As the toolbar's button sends it: to the window's view, which hands
    // it to its owner.
    object *view = jpatcher_get_firstview(rec(project)->windowpatcher);
    EXPECT_EQ(object_attr_getobj(view, gensym("owner")), project);
    atom answer;
    object_method_typed(view, gensym("showitemdetails"), 0, nullptr, &answer);
    EXPECT_EQ(object_attr_getlong(rec(project)->detailtext, gensym("hidden")), 0);
    double r[4] = {};
    object_attr_getdouble_array(rec(project)->viewbox, gensym("patching_rect"), 4, r);
    const double shorter = r[3];
    object_handlecommand(project, gensym("showitemdetails"), nullptr, nullptr, nullptr);
    object_attr_getdouble_array(rec(project)->viewbox, gensym("patching_rect"), 4, r);
    EXPECT_EQ(r[3], shorter + 120);
}

TEST_F(ProjectWindow, ADoubleClickOpensTheItemsPatcher) {
    ASSERT_TRUE(open(kThree));
    const juce::Point<float> at = harness.window_point(100, row(2));
    harness.click(at);
    harness.click(at);
    settle();
    qor::project::DataSpec *second = qor::project::item_find_anycase(rec(project), "second.qorpat");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->patcher, nullptr);
    object *opened = second->patcher;
    object_method(opened, gensym("wclose"));
    settle();
    EXPECT_EQ(second->patcher, nullptr);
}

TEST_F(ProjectWindow, TheDeleteKeyTakesTheSelectedItemOut) {
    ASSERT_TRUE(open(kThree));
    harness.click(harness.window_point(100, row(3)));
    settle();
    ASSERT_TRUE(harness.key(juce::KeyPress(juce::KeyPress::deleteKey)));
    settle();
    EXPECT_EQ(order(), (std::vector<std::string>{"main.qorpat", "second.qorpat"}));
    EXPECT_EQ(component()->root().getSubItem(0)->getNumSubItems(), 2) << "the tree was rebuilt";
}

TEST_F(ProjectWindow, ADragMovesAnItemBeforeAnother) {
    ASSERT_TRUE(open(kThree));
    harness.press(harness.window_point(100, row(3)));
    for (double y = row(3); y >= row(1) - 6; y -= 4)
        harness.drag(harness.window_point(100, y));
    harness.release(harness.window_point(100, row(1) - 6));
    settle();
    EXPECT_EQ(order(), (std::vector<std::string>{"third.qorpat", "main.qorpat", "second.qorpat"}));
}

TEST_F(ProjectWindow, AnEmptyProjectShowsThePlus) {
    ASSERT_TRUE(open(""));
    const juce::Image image = shown();
    const juce::Colour plus = theme("toolbar_enabled_off");
    // The "+" is drawn around the view's centre (inset 4 on the left).
    int found = 0;
    for (int dx = -20; dx <= 20; dx += 2)
        for (int dy = -20; dy <= 20; dy += 2)
            if (near(pixel(image, 152 + dx, 200 + dy), plus, 3))
                found++;
    EXPECT_GT(found, 10);
}

// The rows the tree shows now: headers as "[Name]", items by name.
std::vector<std::string> rows(ProjectViewComponent *c) {
    std::vector<std::string> out;
    for (int i = 0; c && i < c->root().getNumSubItems(); i++) {
        auto *header = c->root().getSubItem(i);
        out.push_back("[" + std::to_string(i) + "]");
        for (int k = 0; k < header->getNumSubItems(); k++)
            if (auto *item = dynamic_cast<ProjectItem *>(header->getSubItem(k)))
                out.push_back(item->name()->name);
    }
    return out;
}

TEST_F(ProjectWindow, FilterAndSortModesKeepTheSelection) {
    ASSERT_TRUE(open(kThree));
    harness.click(harness.window_point(100, row(2)));
    settle();
    object *box = rec(project)->viewbox;
    object_attr_setlong(project, gensym("sortmode"), 2);
    EXPECT_EQ(rows(component()),
              (std::vector<std::string>{"[0]", "third.qorpat", "second.qorpat", "main.qorpat"}));
    object_attr_setlong(project, gensym("sortmode"), 0);
    EXPECT_EQ(rows(component()),
              (std::vector<std::string>{"[0]", "main.qorpat", "second.qorpat", "third.qorpat"}));
    // Case and white space are ignored.
    object_attr_setsym(box, gensym("filtertext"), gensym("SEC ond"));
    EXPECT_EQ(rows(component()), (std::vector<std::string>{"[0]", "second.qorpat"}));
    auto *selected = dynamic_cast<ProjectItem *>(component()->tree().getSelectedItem(0));
    ASSERT_NE(selected, nullptr) << "the selection survives every rebuild that shows it";
    EXPECT_EQ(selected->name(), gensym("second.qorpat"));
    object_attr_setsym(box, gensym("filtertext"), gensym("nothing like it"));
    EXPECT_TRUE(rows(component()).empty()) << "a header without items is left out";
    object_method(project, gensym("performsearch"), const_cast<char *>(""));
    EXPECT_EQ(rows(component()).size(), 4u);
}

TEST_F(ProjectWindow, AViewTwentyPixelsHighDrawsNoPlus) {
    ASSERT_TRUE(open(""));
    atom r[4];
    atom_setfloat(r, 0);
    atom_setfloat(r + 1, 1);
    atom_setfloat(r + 2, 300);
    atom_setfloat(r + 3, 20);
    object_attr_setvalueof(rec(project)->viewbox, gensym("patching_rect"), 4, r);
    const juce::Image image = shown();
    int plus = 0;
    for (int x = 0; x < 300; x += 2)
        for (int y = 1; y < 21; y++)
            plus += near(pixel(image, x, y), theme("toolbar_enabled_off"), 3) ? 1 : 0;
    EXPECT_EQ(plus, 0);
}

TEST_F(ProjectWindow, ABoxWhoseProjectGoesFirstShowsAnEmptyTree) {
    ASSERT_TRUE(open(kThree));
    // A second view of the project in a window of its own.
    object *patcher = nobox_patcher(400, 60, 300, 300);
    ASSERT_NE(patcher, nullptr);
    object *other = newobject_sprintf(patcher, "@qorclass projectview @patching_rect 0 0 300 300");
    ASSERT_NE(other, nullptr);
    auto *box = reinterpret_cast<qor::projectview::ProjectViewBox *>(other);
    object_attr_setobj(other, gensym("model"), project);
    object_method(patcher, gensym("vis"));
    settle();
    ASSERT_NE(box->component, nullptr);
    EXPECT_EQ(box->component->root().getNumSubItems(), 1);
    // A number is kept as the model and never used as one; anything
    // else is refused and changes nothing.
    atom a;
    atom_setsym(&a, gensym("nonsense"));
    EXPECT_NE(object_attr_setvalueof(other, gensym("model"), 1, &a), 0);
    EXPECT_EQ(qor::projectview::model_of(box), project);
    // The project goes while the box stays: the box lets go of it.
    harness.forget();
    object_free(project);
    project = nullptr;
    settle();
    EXPECT_EQ(qor::projectview::model_of(box), nullptr);
    ASSERT_NE(box->component, nullptr);
    EXPECT_EQ(box->component->root().getNumSubItems(), 0);
    object_method(other, gensym("refresh"));
    box->component->repaint();
    settle();
    atom_setlong(&a, 7);
    object_attr_setvalueof(other, gensym("model"), 1, &a);
    EXPECT_EQ(qor::projectview::model_of(box), nullptr);
    EXPECT_EQ(object_attr_getlong(other, gensym("model")), 7);
    object_method(other, gensym("refresh"));
    object_free(patcher);
    settle();
}

TEST_F(ProjectWindow, AnItemsMenuPopsUpAtTheClickAndItsChoiceReachesTheProject) {
    ASSERT_TRUE(open(kThree));
    // A right click on "main.qorpat", then "Open on Project Load".
    qor::project::DataSpec *main = qor::project::item_find_anycase(rec(project), "main.qorpat");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->toplevel);
    juce::String seen;
    with_menu(
        [&] {
            harness.click(harness.window_point(100, row(1)), juce::ModifierKeys::rightButtonModifier);
            return 0;
        },
        [&](juce::Component &menu) {
            for (auto *child : menu.getChildren())
                if (auto *h = child->getAccessibilityHandler())
                    seen << h->getTitle() << "|";
            EXPECT_TRUE(choose_menu_item(menu, "Open on Project Load"));
        });
    settle();
    EXPECT_TRUE(seen.contains("Reveal in Finder|")) << seen;
    EXPECT_TRUE(seen.contains("Update Dependencies|")) << seen;
    EXPECT_TRUE(main->toplevel);
}

TEST_F(ProjectWindow, FilesDroppedOnAHeaderJoinTheProject) {
    ASSERT_TRUE(open(kThree));
    std::filesystem::create_directories(folder.full("Elsewhere"));
    folder.put("Elsewhere/fourth.qorpat", kPatcher);
    ProjectViewTreeView &tree = component()->tree();
    const juce::StringArray files{juce::String(folder.full("Elsewhere/fourth.qorpat"))};
    // Over the header: its first item's name asks, and the drop goes in.
    EXPECT_TRUE(tree.isInterestedInFileDrag(files));
    tree.fileDragMove(files, 100, 12);
    tree.filesDropped(files, 100, 12);
    settle();
    EXPECT_EQ(order().size(), 4u);
    EXPECT_EQ(rows(component()).size(), 5u) << "the tree was rebuilt with the new item";
}

TEST_F(ProjectWindow, ClosingTheWindowFreesAProjectWithNoItemPatcherOpen) {
    ASSERT_TRUE(open(kThree));
    object *p = project;
    object_method(rec(p)->windowpatcher, gensym("wclose"));
    harness.forget();
    settle();
    settle();
    EXPECT_TRUE(open_projects().empty() ||
                std::find(open_projects().begin(), open_projects().end(), p) ==
                    open_projects().end());
    project = nullptr;
}

// The project window with the toolbars of the shipped interface file.
class ProjectWindowToolbar : public ProjectWindow {
protected:
    void SetUp() override {
        ProjectWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(load_shipped_interface(), QERR_NONE);
    }
    PatcherFrameComponent *frame() {
        object *view = jpatcher_get_firstview(rec(project)->windowpatcher);
        return view ? dynamic_cast<PatcherFrameComponent *>(reinterpret_cast<patcherview *>(view)->v_frame)
                    : nullptr;
    }
    // A click on the toolbar button of the command, as a person clicks it.
    bool press_button(const char *command) {
        PatcherFrameComponent *f = frame();
        juce::Component *button = f ? f->getToolbarItemForCommand(gensym(command)) : nullptr;
        if (!button)
            return false;
        harness.click(
            harness.window()->getLocalArea(button, button->getLocalBounds()).getCentre().toFloat());
        settle();
        return true;
    }
};

TEST_F(ProjectWindowToolbar, TheInspectorButtonShowsTheProjectInspector) {
    ASSERT_TRUE(open(kThree));
    const qlong windows = jwind_getcount();
    ASSERT_TRUE(press_button("showprojectinspector"));
    EXPECT_EQ(jwind_getcount(), windows + 1) << "a window of its own";
    // Asked again, the project's one inspector is shown, not another.
    singleinspector *x = singleinspector_new(project);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jwind_getcount(), windows + 1);
    EXPECT_EQ(jpatcher_get_title(x->patcher), gensym("Project Inspector"));
    qrect r{};
    jpatcher_get_defrect(x->patcher, &r);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 280);
    ASSERT_NE(x->box, nullptr);
    EXPECT_EQ(x->box->name_width, 260);
    EXPECT_EQ(x->client, project);
}

// The search-path button shows the project's slots; a slot's name and
// "Subfolders" edited in that window reach the project and its file, and
// closing the window rebuilds the search the edit made stale.
TEST_F(ProjectWindowToolbar, TheSearchPathWindowEditsASlotOfTheProject) {
    std::filesystem::create_directories(folder.full("Lib/deep"));
    folder.put("Lib/deep/kick.wav", "kick");
    ASSERT_TRUE(open(kThree, ", \"searchpath\" : { \"0\" : { \"bootpath\" : \"" + folder.full("Lib") +
                                 "\", \"label\" : \"lib\", \"recursive\" : 0, \"enabled\" : 1, "
                                 "\"includeincollective\" : 0 } }"));
    ASSERT_TRUE(press_button("projectsearchpaths"));
    auto *w = reinterpret_cast<FilePreferences *>(rec(project)->inspector);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->patcher, nullptr) << "shown";
    EXPECT_EQ(jpatcher_get_title(w->patcher), gensym("Project Search Paths"));
    EXPECT_EQ(w->showincludeincollective, 1);
    t_jdataview *table = reinterpret_cast<FpViewer *>(w->viewer)->dv;
    ASSERT_NE(table, nullptr);
    auto cell = [&](const char *column, qlong slot) {
        char text[256] = "";
        jdataview_getcelltext(table, gensym(column), qor::filepreferences_row(slot), text, sizeof text);
        return std::string(text);
    };
    ASSERT_EQ(jdataview_getnumrows(table), 2);
    EXPECT_EQ(cell("name", 1), "project default");
    EXPECT_EQ(cell("name", 2), "lib");
    char name[PATH_CHARS_MAX] = "kick.wav";
    int16_t found = 0;
    uint32_t type = 0;
    EXPECT_NE(project_object_locatefile(project, name, &found, &type, nullptr, 0, 0), 0)
        << "not in the slot's folder itself";

    atom value;
    atom_setsym(&value, gensym("drums"));
    jdataview_setcellvalue(table, gensym("name"), qor::filepreferences_row(2), 1, &value);
    atom_setlong(&value, 1);
    jdataview_setcellvalue(table, gensym("recursive"), qor::filepreferences_row(2), 1, &value);
    settle();
    EXPECT_EQ(cell("name", 2), "drums");
    const std::string written = folder.text("Beat/Beat.qorproj");
    EXPECT_NE(written.find("\"drums\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"recursive\" : 1"), std::string::npos) << written;

    object_method(w->patcher, gensym("wclose"));
    settle();
    EXPECT_EQ(w->patcher, nullptr);
    std::strcpy(name, "kick.wav");
    EXPECT_EQ(project_object_locatefile(project, name, &found, &type, nullptr, 0, 0), 0)
        << "the search now looks into the slot's subfolders";
}

// The toolbar's Duplicate Project button shows the save-by-name strip
// under it with the first free name; a name typed there and Return make
// the copy in the default projects folder, and the strip then goes.
TEST_F(ProjectWindowToolbar, DuplicateProjectClonesUnderTheNameTypedIntoTheStrip) {
    ASSERT_TRUE(open(kThree));
    ASSERT_NE(project_setdefaultpath(path_of("Docs"), 0), 0);
    std::filesystem::create_directories(folder.full("Docs/Projects/Beat Copy"));
    // A strip of an earlier test may have gone within the second that
    // keeps the next click from opening one.
    pump_until([] {
        object *x = qor::projectsave::projectsave_new(nullptr, nullptr, gensym("dupeproject"), nullptr);
        if (x)
            object_method(x, gensym("cleanup"));
        return x != nullptr;
    }, 3000);
    object *view = jpatcher_get_firstview(rec(project)->windowpatcher);
    auto *frame = dynamic_cast<PatcherFrameComponent *>(reinterpret_cast<patcherview *>(view)->v_frame);
    ASSERT_NE(frame, nullptr);
    juce::Component *button = frame->getToolbarItemForCommand(gensym("dupeproject"));
    ASSERT_NE(button, nullptr) << "the window's toolbar holds the command";
    auto *strip = dynamic_cast<SaveByNameComponent *>(frame->getSaveByName());
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible());

    const auto at = harness.window()->getLocalArea(button, button->getLocalBounds()).getCentre();
    harness.click(at.toFloat());
    settle();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->getField()->getEditor()->getText(), "Beat Copy 1")
        << "the first name the default folder lacks";
    EXPECT_TRUE(strip->getField()->getEditor()->hasKeyboardFocus(true));
    for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_x})
        harness.x_type(key);
    harness.x_type(XK_Return);
    settle();
    EXPECT_TRUE(std::filesystem::exists(folder.full("Docs/Projects/Beat Copyx/Beat Copyx.qorproj")));
    EXPECT_EQ(strip->getCaption(), "Project Duplicated!");
    EXPECT_EQ(open_projects().size(), 1u) << "the copy is made, not opened";
    ASSERT_TRUE(pump_until([&] { return !strip->isVisible(); }, 10000));
    EXPECT_EQ(strip->getOwner(), nullptr);
}

// Revealing asks the desktop's file manager on the session bus: the
// toolbar's Show Project Folder and an item menu's "Reveal in Finder"
// each send "ShowItems" with the address of what is shown.
TEST_F(ProjectWindowToolbar, RevealingAsksTheFileManagerOnTheSessionBus) {
    PrivateSessionBus bus;
    if (!bus.ready())
        GTEST_SKIP() << bus.failure();
    ASSERT_TRUE(bus.own("org.freedesktop.FileManager1"));
    qor::workspace_reveal_initclass();
    ASSERT_TRUE(open(kThree));
    ASSERT_TRUE(press_button("showprojectfolder"));
    std::vector<std::string> args;
    ASSERT_TRUE(bus.next_call("ShowItems", 5000, args));
    EXPECT_EQ(args, (std::vector<std::string>{"file://" + folder.full("Beat"), ""}));

    with_menu(
        [&] {
            harness.click(harness.window_point(100, row(1)), juce::ModifierKeys::rightButtonModifier);
            return 0;
        },
        [&](juce::Component &menu) { EXPECT_TRUE(choose_menu_item(menu, "Reveal in Finder")); });
    settle();
    ASSERT_TRUE(bus.next_call("ShowItems", 5000, args));
    EXPECT_EQ(args, (std::vector<std::string>{"file://" + folder.full("Beat/patchers/main.qorpat"), ""}));
}

} // namespace
