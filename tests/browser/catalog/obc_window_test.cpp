/*
** tests/browser/catalog/obc_window_test.cpp
** The objects-by-category list in a real window on the test's own X
** server, driven with the pointer: header texts and row counts of a
** category of 25 with and without "Show More", a category the user closed
** staying closed after the next filter and in a second list, disclosing
** categories by name, Alt-clicks and double clicks told to the box's
** clients, a row dragged into the patcher making its object, and the
** rows and headers as painted.
*/
#include "browser/catalog/obc.h"
#include "browser/catalog/objdata.h"
#include "browser/catalog/objects_by_category_component.h"

#include "patcher/notify/patcher_notify.h"
#include "core/classes/class_record.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/held_keys.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" void internals_initclass(void);

namespace {

using namespace qor::test;
using qor::catalog::ObjectsByCategory;

symbol *sym(const char *text) { return gensym(text); }

// "Basic" (3), "Big" (25), "Small" (2), in that order.
std::string catalogue_text() {
    std::string text = "{";
    for (int i = 0; i < 25; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "big%02d", i);
        text += std::string("\"") + name + "\": {\"category\": [\"Big\"], \"digest\": \"Big one\"},";
    }
    text += R"("metro": {"category": ["Basic", "Small"], "digest": "Output bangs"},
               "print": {"category": ["Basic"], "digest": "Print in the console"},
               "pack": {"category": ["Basic", "Small"]}})";
    return text;
}

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 640.0, 700.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "obc", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 300.0, 600.0 ] } }
    ], "lines" : [ ] } })";

qlong admit_all(void *, symbol *, symbol *, qlong, symbol *) { return 1; }

// Records what the list tells its clients, as "message argument".
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};

void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data) {
    std::string line = msg->name;
    if (msg == sym("iconaltclicked") || msg == sym("action"))
        line += std::string(" ") + static_cast<symbol *>(data)->name;
    if (msg != sym("attr_modified"))
        x->heard->push_back(line);
    return nullptr;
}

class ObcWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        internals_initclass(); // the classes a drop makes
        obc_initclass();
        folder.put("obj-qlookup.json", catalogue_text());
        int16_t id = 0;
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &id, nullptr), 0);
        ASSERT_EQ(objdata_readfrom("obj-qlookup.json", id), 0);
        static qorclass *c = [] {
            qorclass *k = class_new("obc_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
            class_addmethod(k, qor::as_method(listener_notify), "notify", ATOM_CANT, 0);
            return k;
        }();
        listener = static_cast<Listener *>(object_alloc(c));
        listener->heard = &heard;
    }
    void TearDown() override {
        harness.forget();
        for (object *d : documents)
            object_free(d);
        if (listener)
            object_free(listener);
        objdata_clear();
    }

    t_obc *open(const char *name) {
        folder.put(name, kDocument);
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full(name)});
        if (jwind_getcount() != before + 1)
            return nullptr;
        object *window = jwind_getat(before);
        documents.push_back(jwind_getpatcher(window));
        if (!harness.adopt(window))
            return nullptr;
        return reinterpret_cast<t_obc *>(jbox_get_object(jpatcher_get_firstobject(documents.back())));
    }
    static void filter(t_obc *x) {
        object_method(x, sym("performfilter"), admit_all, nullptr, 0, 0, nullptr);
    }
    static qlong count(t_obc *x) { return reinterpret_cast<qlong>(object_method(x, sym("count"))); }
    static ObjectsByCategory &model(t_obc *x) {
        return *static_cast<ObjectsByCategory *>(x->state->component->getListBox().getModel());
    }
    static obc_category *named(t_obc *x, const char *name) {
        for (auto &c : x->state->categories)
            if (c->name == sym(name))
                return c.get();
        return nullptr;
    }
    static juce::String header(t_obc *x, const char *name) {
        obc_category *c = named(x, name);
        return qor::catalog::CategoryListPainting::headerText(c->name, int(c->infos.size()), c->showsall, true);
    }
    // The middle of a flat row of the list, in window pixels, at a canvas x.
    juce::Point<float> row_point(t_obc *x, int row, double at_x = 150) {
        HierarchicalListBox &list = x->state->component->getListBox();
        const juce::Rectangle<int> r = list.getRowPosition(row, true);
        return harness.window_point(20 + at_x, 20 + r.getCentreY());
    }
    int flat_row(t_obc *x, const char *category, int row) {
        int flat = -1;
        x->state->component->getListBox().sectionAndRowToRow(named(x, category), row, flat);
        return flat;
    }
    juce::Image painted() {
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        jpatcher_redrawpendingnow(documents.front());
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_obc_window"};
    std::vector<object *> documents;
    Listener *listener = nullptr;
    std::vector<std::string> heard;
};

TEST_F(ObcWindow, ShowMoreCollapseAndTheUsersClosedCategoryAcrossFiltersAndLists) {
    t_obc *x = open("list.qorpat");
    ASSERT_TRUE(x && x->state->component) << harness.failure();
    ASSERT_EQ(object_attach_byptr_register(listener, x, sym("box")), QERR_NONE);
    filter(x);
    symbol **names = nullptr;
    qlong n = 0;
    object_method(x, sym("getcategories"), &n, &names);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(names[0], sym("Basic"));
    EXPECT_EQ(names[1], sym("Big"));
    EXPECT_EQ(names[2], sym("Small"));
    sysmem_freeptr(names);

    // New categories open and show all their rows.
    EXPECT_EQ(count(x), 3 + 25 + 2);
    EXPECT_EQ(header(x, "Big"), "Big (25)");
    EXPECT_EQ(header(x, "Small"), "Small (2)");
    EXPECT_TRUE(model(x).sectionShowsMoreOrLess(named(x, "Big")));
    EXPECT_FALSE(model(x).sectionShowsMoreOrLess(named(x, "Small")));

    // A click at the right of the header switches to the first 10 rows.
    harness.click(row_point(x, flat_row(x, "Big", -1), 280));
    EXPECT_FALSE(named(x, "Big")->showsall);
    EXPECT_EQ(header(x, "Big"), "Big (10 of 25)");
    EXPECT_EQ(count(x), 3 + 10 + 2);
    // The last of the ten is followed by the next header.
    const juce::Image shortened = painted();
    const juce::Point<float> after_ten = row_point(x, flat_row(x, "Big", 9) + 1, 250);
    const juce::Colour below = shortened.getPixelAt(int(after_ten.x), int(after_ten.y));
    EXPECT_NE(below, juce::Colours::white) << "a header, not an eleventh row";

    // A click on the triangle closes it.
    harness.wait(600);
    harness.click(row_point(x, flat_row(x, "Big", -1), 8));
    EXPECT_FALSE(named(x, "Big")->open);
    EXPECT_EQ(count(x), 3 + 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"countchanged", "countchanged"}));

    // The next filter keeps it closed, and so does a list made later.
    filter(x);
    EXPECT_FALSE(named(x, "Big")->open);
    EXPECT_EQ(count(x), 5);
    harness.forget();
    t_obc *second = open("second.qorpat");
    ASSERT_TRUE(second && second->state->component) << harness.failure();
    filter(second);
    EXPECT_FALSE(named(second, "Big")->open);
    EXPECT_TRUE(named(second, "Basic")->open);
    EXPECT_EQ(count(second), 5);

    // Disclosing: one name leaves only it open, the empty name opens all,
    // an unknown name changes nothing.
    object_method(second, sym("disclosecategory"), sym("Small"));
    EXPECT_EQ(count(second), 2);
    object_method(second, sym("disclosecategory"), sym("Nowhere"));
    EXPECT_EQ(count(second), 2);
    object_method(second, sym("disclosecategory"), sym(""));
    EXPECT_EQ(count(second), 3 + 25 + 2);
    // Open again for the lists after this one.
    qor::catalog::openstates_save(second);
}

TEST_F(ObcWindow, AltClickDoubleClickAndADragIntoThePatcher) {
    t_obc *x = open("clicks.qorpat");
    ASSERT_TRUE(x && x->state->component) << harness.failure();
    ASSERT_EQ(object_attach_byptr_register(listener, x, sym("box")), QERR_NONE);
    filter(x);
    object_method(x, sym("disclosecategory"), sym(""));
    heard.clear();

    // "print" is the third row of "Basic" (metro, pack, print).
    {
        HeldKeys option(juce::ModifierKeys::altModifier);
        harness.click(row_point(x, flat_row(x, "Basic", 2)), juce::ModifierKeys::altModifier);
    }
    EXPECT_EQ(x->selectedname, sym("print"));
    symbol *name = nullptr;
    object_method(x, sym("getname"), &name);
    EXPECT_EQ(name, sym("print"));
    harness.wait(600);
    harness.click(row_point(x, flat_row(x, "Basic", 0)));
    harness.click(row_point(x, flat_row(x, "Basic", 0)));
    EXPECT_EQ(x->selectedname, sym("metro"));
    EXPECT_EQ(heard, (std::vector<std::string>{"iconaltclicked print", "action makeone"}));

    // The painted row: its name in ink on the selection colour.
    const juce::Image image = painted();
    const juce::Point<float> left = row_point(x, flat_row(x, "Basic", 0), 280);
    EXPECT_NE(image.getPixelAt(int(left.x), int(left.y)), juce::Colours::white) << "selected";

    // Pressed on "pack" and dragged out of the list: the drag starts.
    harness.wait(600);
    const qlong before = jpatcher_get_count(documents.front());
    const juce::Point<float> from = row_point(x, flat_row(x, "Basic", 1));
    harness.press(from);
    for (int step = 1; step <= 10; step++)
        harness.drag(from + (harness.window_point(450, 200) - from) * (step / 10.0f));
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(&x->state->component->getListBox());
    ASSERT_TRUE(container && container->isDragAndDropActive()) << "the row is being dragged";
    // A locked patcher takes no new boxes: the list stands in a sidebar
    // beside the patcher it fills. Unlocked while the drag goes on.
    object_attr_setchar(harness.view(), sym("locked"), 0);
    harness.drag(harness.window_point(440, 190));
    harness.drag(harness.window_point(450, 200));
    harness.release(harness.window_point(450, 200));
    EXPECT_TRUE(pump_until([&] { return !container->isDragAndDropActive(); }));
    // The drag image fades away while the display is still there.
    EXPECT_TRUE(pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    ASSERT_EQ(jpatcher_get_count(documents.front()), before + 1) << "the drop made one box";
    // The new object box holds the class name typed in; Return makes it.
    harness.key(juce::KeyPress(juce::KeyPress::returnKey));
    bool made = false;
    for (object *b = jpatcher_get_firstobject(documents.front()); b; b = jbox_get_nextobject(b))
        made = made || object_classname(jbox_get_object(b)) == sym("pack");
    EXPECT_TRUE(made) << "a pack box in the patcher";
}

} // namespace
