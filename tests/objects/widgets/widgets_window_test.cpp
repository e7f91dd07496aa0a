// The interface boxes in a locked patcher window on the test's own X
// server, pressed through the window's peer as a user presses them: the
// close button telling its clients "mousedown" and showing a new colour,
// the play circle toggling its glyph on a click and filling its ring from
// the ticks of its clock, a play circle freed in the middle of a run, and
// colour wells that start a drag only when they are draggable, and the
// calendar's month arrows.
#include "objects/objects_entries.h"
#include "objects/widgets/color_well_component.h"
#include "objects/widgets/play_circle_component.h"
#include "objects/widgets/widget_fixture.h"
#include "patcher/notify/patcher_notify.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 360.0, 260.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "closebutton", "numinlets" : 0, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 20.0, 20.0, 20.0 ],
        "bgcolor" : [ 0.9, 0.1, 0.1, 1.0 ], "color" : [ 1.0, 1.0, 1.0, 1.0 ] } },
      { "box" : { "id" : "obj-2", "qorclass" : "playcircle", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 80.0, 20.0, 44.0, 44.0 ] } },
      { "box" : { "id" : "obj-3", "qorclass" : "colorwell", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 120.0, 40.0, 20.0 ], "color" : [ 0.0, 0.0, 1.0, 1.0 ], "draggable" : 1 } },
      { "box" : { "id" : "obj-4", "qorclass" : "colorwell", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 20.0, 180.0, 40.0, 20.0 ], "color" : [ 0.0, 0.0, 1.0, 1.0 ] } },
      { "box" : { "id" : "obj-5", "qorclass" : "calendargrid", "numinlets" : 1, "numoutlets" : 0,
        "patching_rect" : [ 140.0, 20.0, 160.0, 160.0 ] } }
    ], "lines" : [ ] } })";

struct Heard {
    object ob;
    std::vector<std::string> *names;
};

qorclass *heard_class() {
    static qorclass *c = [] {
        auto notify = [](Heard *x, symbol *, symbol *msg, void *, void *) -> void * {
            if (msg != gensym("attr_modified"))
                x->names->push_back(msg->name);
            return nullptr;
        };
        qorclass *k = class_new("widgets_window_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(+notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class WidgetsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        objects_interfaceclasses();
        folder.put("widgets.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("widgets.qorpat"))) << harness.failure();
        // The document's scheduler runs by itself here, as a host's would,
        // so the test steps its clocks' time and nothing else fires them.
        scheduler_chaintoglobal(scheduler_fromobject(harness.patcher()), 0);
    }
    object *box_of(const char *cls) {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (jbox_get_qorclass(b) == sym(cls))
                return b;
        return nullptr;
    }
    template <class C> C *component_of(object *box) {
        juce::Component *c = nullptr;
        object_method(harness.view(), sym("getcontainedcomponent"), box, &c);
        return dynamic_cast<C *>(c);
    }
    juce::Image shown() {
        jpatcher_redrawpendingnow(harness.patcher());
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    juce::Colour pixel(const juce::Image &image, double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    // The box's scheduler's clocks due in the next ms, then the main queue.
    static void run_for(object *box, double ms) { run_for(scheduler_fromobject(box), ms); }
    static void run_for(scheduler *s, double ms) {
        double now = 0;
        scheduler_gettime(s, &now);
        for (double t = 0; t < ms; t += 100) {
            now += 100;
            scheduler_run(s, now + 0.5);
            sched_dequeue();
        }
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_widgets"};
};

bool is(juce::Colour c, int r, int g, int b, int tolerance = 4) {
    return std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance &&
           std::abs(c.getBlue() - b) <= tolerance;
}

TEST_F(WidgetsWindow, AClickOnTheCloseButtonTellsItsClientsAndANewColourShows) {
    object *box = box_of("closebutton");
    ASSERT_NE(box, nullptr);
    std::vector<std::string> names;
    auto *heard = static_cast<Heard *>(object_alloc(heard_class()));
    heard->names = &names;
    object_attach_byptr_register(heard, box, sym("box"));
    juce::Image image = shown();
    EXPECT_TRUE(is(pixel(image, 30, 22), 230, 25, 25)) << pixel(image, 30, 22).toDisplayString(false);
    harness.click(harness.window_point(30, 30));
    EXPECT_EQ(names, std::vector<std::string>{"mousedown"});

    atom blue[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(blue + i, i >= 2 ? 1 : 0);
    object_attr_setvalueof(box, sym("bgcolor"), 4, blue);
    image = shown();
    EXPECT_TRUE(is(pixel(image, 30, 22), 0, 0, 255)) << pixel(image, 30, 22).toDisplayString(false);
    object_detach_byptr(heard, box);
    object_free(heard);
}

TEST_F(WidgetsWindow, ThePlayCircleTogglesOnAClickAndFillsFromItsTicks) {
    object *box = box_of("playcircle");
    ASSERT_NE(box, nullptr);
    auto *circle = component_of<PlayCircleComponent>(box);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->getState(), 0);
    // A click toggles the glyph; the box answers neither message.
    harness.click(harness.window_point(102, 42));
    EXPECT_EQ(circle->getState(), 1);
    harness.click(harness.window_point(102, 42));
    EXPECT_EQ(circle->getState(), 0);

    object_method(box, sym("int"), 1);
    EXPECT_EQ(circle->getState(), 1);
    run_for(box, 1500); // 15 ticks
    EXPECT_NEAR(circle->getProgress(), 0.1, 1e-9);
    object_method(box, sym("int"), 0); // stops where it is
    run_for(box, 1000);
    EXPECT_NEAR(circle->getProgress(), 0.1, 1e-9);
    EXPECT_EQ(circle->getState(), 0);
    object_method(box, sym("int"), 1); // goes on from there
    run_for(box, 14000);
    EXPECT_NEAR(circle->getProgress(), 1.0, 1e-9);
    EXPECT_EQ(circle->getState(), 0) << "a full run stops";
    run_for(box, 500);
    EXPECT_NEAR(circle->getProgress(), 1.0, 1e-9);
    object_method(box, sym("int"), 1); // a completed run starts over
    run_for(box, 100);
    EXPECT_NEAR(circle->getProgress(), 1.0 / 150, 1e-9);

    // Freed while its clock is set: nothing fires on the freed box.
    object_method(box, sym("int"), 1);
    scheduler *s = scheduler_fromobject(box);
    double now = 0;
    scheduler_gettime(s, &now);
    scheduler_run(s, now + 50);
    object_free(box);
    run_for(s, 1000);
}

// A model that notes which month the grid asks about.
struct MonthModel {
    object ob;
    qlong year, month;
};

qorclass *month_model_class() {
    static qorclass *c = [] {
        auto state = [](MonthModel *x, qlong year, qlong month, qlong, qlong *out) {
            x->year = year;
            x->month = month;
            *out = 0;
        };
        qorclass *k = class_new("widgets_window_month_model", nullptr, nullptr, sizeof(MonthModel), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(+state), "getdaystate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The 160-wide grid's arrows sit at 5.5 and 146.5 of its title row: the
// previous one shows the month before; the next one goes back, and no
// further than today's month.
TEST_F(WidgetsWindow, TheCalendarsArrowsAreClickedThroughTheWindow) {
    object *box = box_of("calendargrid");
    ASSERT_NE(box, nullptr);
    auto *model = static_cast<MonthModel *>(object_alloc(month_model_class()));
    object_attr_setobj(box, sym("model"), &model->ob);
    datetime now{};
    systime_datetime(&now);
    auto shown_month = [&] {
        jbox_redraw(reinterpret_cast<jbox *>(box));
        shown();
        return model->year * 12 + model->month - 1;
    };
    const qlong today = qlong(now.year) * 12 + qlong(now.month) - 1;
    EXPECT_EQ(shown_month(), today);
    harness.click(harness.window_point(140 + 8, 20 + 11));
    EXPECT_EQ(shown_month(), today - 1) << "the month before";
    harness.click(harness.window_point(140 + 148, 20 + 11));
    EXPECT_EQ(shown_month(), today) << "back at today's month";
    harness.click(harness.window_point(140 + 148, 20 + 11));
    EXPECT_EQ(shown_month(), today) << "no further";
    object_attr_setobj(box, sym("model"), nullptr);
    object_free(model);
}

TEST_F(WidgetsWindow, AColourWellStartsADragOnlyWhenDraggable) {
    std::vector<object *> wells;
    for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
        if (jbox_get_qorclass(b) == sym("colorwell"))
            wells.push_back(b);
    ASSERT_EQ(wells.size(), 2u);
    for (object *well : wells) {
        const bool draggable = object_attr_getchar(well, sym("draggable")) != 0;
        SCOPED_TRACE(draggable);
        auto *c = component_of<ColorWellComponent>(well);
        ASSERT_NE(c, nullptr);
        juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(c);
        ASSERT_NE(container, nullptr);
        qrect r{};
        jbox_get_patching_rect(well, &r);
        harness.press(harness.window_point(r.x + 10, r.y + 10));
        harness.drag(harness.window_point(r.x + 30, r.y + 30));
        harness.drag(harness.window_point(r.x + 60, r.y + 40));
        EXPECT_EQ(container->isDragAndDropActive(), draggable);
        harness.release(harness.window_point(r.x + 60, r.y + 40));
        EXPECT_EQ(object_attr_getobj(well, sym("popup")), nullptr) << "a drag opens no pop-up";
        // A drop nowhere sends its image back: gone before the display.
        EXPECT_TRUE(pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    }
}

} // namespace
} // namespace qor::test
