// The toolbar's controls off the desktop: the control value's range and
// repaint, the numbers behind the calendar, zoom menu, meter and transport
// drawings, the menu mix-in's selection, icon files that are no image,
// and the transport clock, which may run on a scheduler thread: it takes
// no memory there and leaves the repaint to the main thread.
#include "tests/windows/toolbars/toolbar_fixture.h"

#include "core/memory/alloc_failure.h"
#include "files/paths/path_internal.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/toolbar_menus.h"
#include "windows/toolbars/toolbar_meter.h"
#include "windows/toolbars/toolbar_simple_items.h"
#include "windows/toolbars/toolbar_snapshot_menu.h"
#include "windows/toolbars/toolbar_transport.h"

#include "core/classes/class_record.h"

#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/itm.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/patcherview.h"
#include "qor/clock.h"
#include "qor/scheduler.h"
#include "qor/registry.h"
#include "qor/snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace qor::test::frame {
namespace {

// Checks the toolbar controls in two layers. The first tests call plain functions for the meter,
// zoom text, transport and calendar, and a bare BasicMenu, with no frame at all. The Controls
// tests then put one control on a bottom toolbar, build a frame for it and drive the live
// component or its object; the snapshot tests make the menu box in the patcher instead and join it
// to one of two small owner classes defined here. An owner is taken off the box's snapshotobject
// attribute before it is freed.
TEST(ToolbarNumbers, GainLawAndMeterLevels) {
    EXPECT_DOUBLE_EQ(toolbarmeter_gain(100), 1.0);
    EXPECT_NEAR(toolbarmeter_gain(127), std::sqrt(10.0), 1e-6) << "+10 dB at the top";
    EXPECT_DOUBLE_EQ(toolbarmeter_gain(0), 0.0);
    EXPECT_NEAR(toolbarmeter_position(1.0), 100.0, 1e-9);
    EXPECT_NEAR(toolbarmeter_position(toolbarmeter_gain(64)), 64.0, 1e-9);
    struct Case {
        double db;
        int level;
    };
    for (const Case &c : {Case{0.0, 100}, Case{0.5, 105}, Case{-200.0, 0}, Case{-6.0, 86}, Case{10.0, 127},
                          Case{40.0, 127}, Case{-INFINITY, 0}, Case{INFINITY, 127}})
        EXPECT_EQ(toolbarmeter_level(c.db), c.level) << c.db;
}

TEST(ToolbarNumbers, MeterSegmentsLightFromTheLevelUp) {
    // A 32-pixel column: 8 segments; the top ones (r <= 0.2126 * 32) are
    // the bright zone, the rest have a line above a 3-pixel segment.
    auto segments = toolbarmeter_segments(32, 127);
    // Each segment takes 4 pixels of the column, and 32 / 4 = 8. Level 127 is the top of the
    // range, so the whole column is lit.
    ASSERT_EQ(segments.size(), 8u);
    for (const MeterSegment &s : segments)
        EXPECT_TRUE(s.lit);
    // The limit is 0.2126 * 32, about 6.8. The segments starting at 0 and 4 lie within it, the one
    // starting at 8 does not.
    EXPECT_TRUE(segments[0].bright);
    EXPECT_TRUE(segments[1].bright);
    EXPECT_FALSE(segments[2].bright);
    EXPECT_FALSE(segments[1].line);
    EXPECT_TRUE(segments[2].line);
    // Segment 2 starts at 8. Its line takes that pixel, which leaves 9 as the top and 3 pixels of
    // height.
    EXPECT_EQ(segments[2].top, 9);
    EXPECT_EQ(segments[2].height, 3);
    int lit = 0;
    for (const MeterSegment &s : toolbarmeter_segments(32, 0))
        lit += s.lit;
    EXPECT_EQ(lit, 0);
    lit = 0;
    // 64 / 127 of 32 pixels is about 16, so the lower half of the column lights: the four segments
    // starting at 16, 20, 24 and 28.
    for (const MeterSegment &s : toolbarmeter_segments(32, 64)) // lit line 32 - 16 = 16
        lit += s.lit;
    EXPECT_EQ(lit, 4);
}

TEST(ToolbarNumbers, ZoomTexts) {
    struct Case {
        double zoom;
        const char *text;
    };
    // The factor is shown as a whole percentage. 0.125 is 12.5 percent and gives 13, so a half
    // goes up.
    for (const Case &c : {Case{0.33, "33%"}, Case{1.5, "150%"}, Case{1.0, "100%"}, Case{0.125, "13%"},
                          Case{4.0, "400%"}})
        EXPECT_EQ(toolbar_zoom_text(c.zoom), c.text) << c.zoom;
}

TEST(ToolbarNumbers, TransportWakesAtTheNextBeat) {
    struct Case {
        double ticks, beat, delay;
    };
    // The delay is what is left of the current beat: 480 - 100 = 380. Exactly on a beat it is a
    // whole beat and not 0, which keeps the clock from waking again at the same moment. A beat
    // length of 0 gives 0 instead of a division by zero.
    for (const Case &c : {Case{0, 480, 480}, Case{100, 480, 380}, Case{480, 480, 480}, Case{959.5, 480, 0.5},
                          Case{10, 0, 0}})
        EXPECT_DOUBLE_EQ(toolbartransport_nextbeat_ticks(c.ticks, c.beat), c.delay) << c.ticks;
}

TEST(ToolbarNumbers, CalendarDotsStartOnTheMonthsFirstWeekday) {
    // March 2026 begins on a Sunday: first column, or last with Monday first.
    auto sunday = toolbar_calendar_dots(2026, 3, false, 40, 34);
    ASSERT_EQ(sunday.size(), 31u);
    // The dots start 10 left of and 9 above the centre of the 40 by 34 area, which is (20, 17).
    // Columns are 3 pixels apart and rows 4.
    EXPECT_EQ(sunday[0].x, 20 - 10);
    EXPECT_EQ(sunday[0].y, 17 - 9);
    auto monday = toolbar_calendar_dots(2026, 3, true, 40, 34);
    // With Monday first, Sunday the 1st falls in column 6, at 10 + 6 * 3 = 28. The 2nd then wraps
    // to column 0 of the next row, at x = 10 and y = 8 + 4 = 12.
    EXPECT_EQ(monday[0].x, 20 - 10 + 3 * 6) << "the last column of row 0";
    EXPECT_EQ(monday[1].x, 10);
    EXPECT_EQ(monday[1].y, 17 + 4 - 9);
    // The two Februaries show that the leap year is taken into account: 29 dots for 2024, 28 for
    // 2023.
    EXPECT_EQ(toolbar_calendar_dots(2024, 2, false, 40, 34).size(), 29u);
    EXPECT_EQ(toolbar_calendar_dots(2023, 2, false, 40, 34).size(), 28u);
    // A month number past December gives an empty list, not the dots of the following January.
    EXPECT_TRUE(toolbar_calendar_dots(2023, 13, false, 40, 34).empty());
    // February 2015 fills exactly four rows from a Sunday.
    EXPECT_EQ(toolbar_calendar_dots(2015, 2, false, 40, 34).back().y, 17 + 12 - 9);
}

TEST(ToolbarNumbers, MenuSelectionByValueKeepsAFallbackText) {
    juce::Component owner;
    // The menu needs an owner component but takes null for its other two arguments, so selection
    // can be tried without a toolbar item.
    BasicMenu menu(&owner, nullptr, nullptr);
    // The text is the percentage, the value the plain factor, so 150 is found again as 1.5.
    for (int p : {25, 50, 100, 150})
        menu.addMenuItem(juce::String(p) + "%", p / 100.0);
    EXPECT_EQ(menu.getSelectedIndex(), -1);
    // With nothing selected the value reads 0.0, the same as an entry whose value is 0 would give.
    // The index of -1 is what tells the two apart.
    EXPECT_EQ(menu.getSelectedValue(), 0.0);
    EXPECT_TRUE(menu.setSelectedItemByValue(1.5));
    EXPECT_EQ(menu.getShownText(), "150%");
    EXPECT_FALSE(menu.setSelectedItemByValue(0.33));
    EXPECT_EQ(menu.getSelectedIndex(), 3) << "unchanged when nothing matches";
    // The variant with a text differs from the plain one on a miss: it drops the selection and
    // shows the text given, so the menu does not go on naming an old entry.
    menu.setSelectedItemByValueWithText(0.33, toolbar_zoom_text(0.33));
    EXPECT_EQ(menu.getSelectedIndex(), -1);
    EXPECT_EQ(menu.getShownText(), "33%");
    menu.clearMenu();
    EXPECT_TRUE(menu.getItems().empty());
}

// ToolbarTest supplies the patcher, the view and the frame that the tests below work on.
class Controls : public ToolbarTest {
protected:
    // A frame whose bottom toolbar holds a control of the class.
    PatcherToolbarItemComponent *control_item(const char *classname) {
        // The entry names no length, so the 100 pixels expected in the clamping test are a
        // default.
        dictionary *d = dictionary_new();
        symbol *name = fresh_symbol("control");
        dictionary_appendsym(d, gensym("id"), name);
        dictionary_appendsym(d, gensym("classname"), gensym(classname));
        dictionary_appendsym(d, gensym("label"), gensym("Control"));
        jcontrol_fromdictionary(d);
        object_free(&d->d_ob);
        atom a;
        atom_setsym(&a, name);
        symbol *def = fresh_symbol("toolbar");
        jtoolbar_new(def, 1, &a);
        // The item belongs to the frame built here, so the pointer is good only as long as that
        // frame stands. An unknown control class still gives an item, just without a control in
        // it.
        return frame_for(def).getPatcherToolbarComponent(0)->getToolbarItemComponent(name);
    }
};

TEST_F(Controls, ValueIsClampedAndRepaintsOnlyOnChange) {
    PatcherToolbarItemComponent *item = control_item("toolbartitle");
    ASSERT_NE(item, nullptr);
    auto *c = dynamic_cast<ToolbarControlComponent *>(item->getControlComponent());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getItemButton(), item);
    c->setValue(-5);
    EXPECT_EQ(c->getValue(), 0);
    // The clamp comes before the comparison: -5 becomes 0, which equals the stored value, so no
    // repaint is counted.
    EXPECT_EQ(c->getValueRepaints(), 0) << "0 was the value already";
    c->setValue(200);
    EXPECT_EQ(c->getValue(), 127);
    c->setValue(127);
    c->setValue(300);
    // Only the step from 0 to 127 counts. 127 and 300 both arrive as 127, the value already
    // stored.
    EXPECT_EQ(c->getValueRepaints(), 1);
    int preferred = 0, least = 0, most = 0;
    item->getToolbarItemSizes(34, false, preferred, least, most);
    EXPECT_EQ(preferred, 100) << "the interface file's default length";
    EXPECT_EQ(least, 100);
    EXPECT_EQ(item->getCaption(), "Control");
}

TEST_F(Controls, AnUnknownControlClassLeavesAnEmptyItem) {
    PatcherToolbarItemComponent *item = control_item("no_such_toolbar_class");
    ASSERT_NE(item, nullptr);
    // Both the component and the object are null for such an item, so code that reaches for either
    // has to check.
    EXPECT_EQ(item->getControlComponent(), nullptr);
    EXPECT_EQ(item->getControlObject(), nullptr);
}

TEST_F(Controls, AnIconFileThatIsNoImageLeavesNoIconAndOneWarning) {
    TempFolder folder("qor_toolbar_icons");
    // One file is an SVG that breaks off inside its path, the next a PNG that ends within its
    // header. The third is a complete image, which shows that the folder is really searched.
    folder.put("broken_icon.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path d='M 0 0 L");
    // The length of 18 is needed because the data contains zero bytes. Built from the literal
    // alone, the string would end at the first of them.
    folder.put("noise_icon.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff", 18));
    folder.put("good_icon.svg",
               "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' "
               "height='16' fill='#000000'/></svg>");
    int16_t id = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &id, nullptr), 0);
    // The default path is shared by the whole process, so the old one is kept here and dealt with
    // at the end of the test.
    const int16_t previous = path_getdefault();
    // Icons are asked for by bare file name, so the folder has to be the default path for them to
    // be found.
    path_setdefault(id, 0);
    {
        // The block ends the capture before a frame is built, so messages from that work do not
        // mix with the icon warnings.
        PostCapture posts;
        for (const char *name : {"noise_icon.png", "broken_icon.svg"}) {
            posts.clear();
            EXPECT_EQ(PatcherToolbarItemComponent::createDrawableForIcon(gensym(name)), nullptr) << name;
            EXPECT_EQ(posts.count(name), 1u) << name;
            // The name is found once and there is one line in total, so the image reader adds no
            // message of its own.
            EXPECT_EQ(posts.lines().size(), 1u) << name;
        }
        posts.clear();
        EXPECT_EQ(PatcherToolbarItemComponent::createDrawableForIcon(gensym("missing_icon.svg")), nullptr);
        EXPECT_TRUE(posts.lines().empty()) << "a missing icon is no fault";
        EXPECT_NE(PatcherToolbarItemComponent::createDrawableForIcon(gensym("good_icon.svg")), nullptr);
    }
    // A command with the broken icon still makes a working, icon-less button.
    BoundReceiver r;
    t_jcommand *command = r.command("Broken");
    // Set before the toolbar is built, so the button meets the broken file while it is being made.
    command->c_icon = gensym("broken_icon.svg");
    atom a;
    atom_setsym(&a, command->c_name);
    symbol *def = fresh_symbol("toolbar");
    jtoolbar_new(def, 1, &a);
    PatcherToolbarItemComponent *item = frame_for(def).getPatcherToolbarComponent(0)->getToolbarItemComponent(command->c_name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getIcon(), nullptr);
    juce::Image image(juce::Image::ARGB, 29, 34, true);
    juce::Graphics g(image);
    item->paintButtonArea(g, 29, 34, false, false); // paints nothing, and does not crash
    // A negative id is given back as the default. Otherwise there was no such path to return to,
    // and the default is cleared, so later tests do not search the temporary folder.
    if (previous < 0)
        path_restoredefault(previous);
    else
        qor::path_cleardefault();
}

TEST_F(Controls, TransportClockTakesNoMemoryAndRepaintsOnTheMainThread) {
    // Comes before the control is made, because the control holds a transport object and the test
    // needs that pointer to be set.
    itm_initclass();
    PatcherToolbarItemComponent *item = control_item("toolbartransport");
    ASSERT_NE(item, nullptr);
    auto *x = reinterpret_cast<t_toolbartransport *>(item->getControlObject());
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->transport, nullptr);
    // Starts the transport. The state of 1 read near the end comes from this call.
    itm_resume(x->transport);
    // Once set and taken off, as after the scheduler ran it: the
    // scheduler's list keeps its room.
    toolbartransport_tick(x);
    clock_unset(x->clock);
    // Runs the queue element left by the first tick, so its repaint is part of the count taken
    // next and is not mistaken for one from the thread.
    sched_dequeue();
    const qlong before = x->repaints;
    // Any allocation through the memory layer would take one of these.
    qor::alloc_fail_next(1000);
    // Starting a std::thread allocates too, but not through the memory layer, or the count could
    // not stay at 1000.
    std::thread scheduler([x] { toolbartransport_tick(x); });
    // Joining first means that the thread has finished with x before the counts are read, so the
    // reads do not race with it.
    scheduler.join();
    // The count is read and the failures switched off before the checks, so nothing the test does
    // afterwards can run into a failing allocation.
    const qlong left = qor::alloc_failures_left();
    qor::alloc_fail_next(0);
    EXPECT_EQ(left, 1000) << "the clock allocated";
    EXPECT_EQ(x->repaints, before) << "nothing is repainted off the main thread";
    // The queue element runs on the main thread.
    sched_dequeue();
    // One tick gives one repaint, and it happens when the main thread works off the queue.
    EXPECT_EQ(x->repaints, before + 1);
    // Its state as the button shows it.
    qlong state = 0, n = 0;
    // The answer is written through the pointer and not returned, so state must be a full qlong.
    object_method(&x->common.ob, gensym("getstate"), &state);
    object_method(&x->common.ob, gensym("getnum"), &n);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(n, 4);
    // Here the value itself travels in the pointer argument, unlike getstate, which takes an
    // address.
    object_method(&x->common.ob, gensym("setstate"), reinterpret_cast<void *>(qlong(0)));
    object_method(&x->common.ob, gensym("getstate"), &state);
    EXPECT_EQ(state, 0);
}


TEST_F(Controls, ZoomMenuShowsTheViewsFactor) {
    PatcherToolbarItemComponent *item = control_item("viewzoommenu");
    ASSERT_NE(item, nullptr);
    auto *menu = dynamic_cast<BasicMenu *>(item->getControlComponent());
    ASSERT_NE(menu, nullptr);
    // Nine fixed factors from 25% to 400%. The view's own factor need not be one of them.
    ASSERT_EQ(menu->getItems().size(), 9u);
    EXPECT_EQ(menu->getItems().front().text, "25%");
    EXPECT_EQ(menu->getItems().back().text, "400%");
    EXPECT_EQ(menu->getShownText(), "100%");
    struct Case {
        double zoom;
        const char *text;
        bool selected;
    };
    // The menu is not touched directly: it follows the change made on the view. 0.33 has no entry,
    // so the text shows it while nothing is selected; 1.5 and 2.0 match entries and select them.
    for (const Case &c : {Case{0.33, "33%", false}, Case{1.5, "150%", true}, Case{2.0, "200%", true}}) {
        patcherview_set_zoomfactor(view_, c.zoom);
        EXPECT_EQ(menu->getShownText(), c.text) << c.zoom;
        EXPECT_EQ(menu->getSelectedIndex() >= 0, c.selected) << c.zoom;
    }
}

// A snapshot object as the snapshot menu box uses it: 12,000 snapshots,
// the fourth current; it records what it is asked to do.
struct t_snapshots {
    // Has to be the first field, so that a pointer to the struct is also a pointer to its object.
    object ob;
    // Points at a vector in the test, which therefore has to outlive the object.
    std::vector<std::string> *heard;
};

void *snapshots_update(t_snapshots *) { return nullptr; }
// These methods return whole numbers in the pointer itself, so the caller converts it back and
// must not follow it. 12,000 is chosen to exceed the 10,000 the menu lists.
void *snapshots_count(t_snapshots *) { return reinterpret_cast<void *>(qlong(12000)); }
void *snapshots_current(t_snapshots *) { return reinterpret_cast<void *>(qlong(3)); }
void *snapshots_name(t_snapshots *, qlong i) { return gensym(("snap " + std::to_string(i)).c_str()); }
// Builds the index it was given into the name, so the recorded message shows which snapshot the
// menu took as current.
void *snapshots_propose(t_snapshots *, qlong current) {
    return gensym(("after " + std::to_string(current)).c_str());
}
// Serves two messages and uses the symbol s to tell them apart. The line is the message name, then
// its arguments.
void *snapshots_record(t_snapshots *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++)
        line += " " + (atom_gettype(argv + i) == ATOM_SYM ? std::string(atom_getsym(argv + i)->name)
                                                           : std::to_string(atom_getlong(argv + i)));
    // The kind and variant are added only when an event context is in force during the call, so
    // the line also shows the circumstances in which the message was sent.
    if (eventcontext *c = eventcontext_get())
        line += " in " + std::to_string(c->kind) + "/" + std::to_string(c->variant);
    x->heard->push_back(line);
    return nullptr;
}

// Made once, on first use, and never registered, so objects of it can be allocated only through
// this pointer. The ATOM_CANT methods receive plain C arguments; the recorder is ATOM_GIMME, which
// hands it the symbol, count and atoms it reads.
qorclass *snapshots_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("toolbar_test_snapshots", nullptr, nullptr, sizeof(t_snapshots), nullptr, 0);
        class_addmethod(k, as_method(snapshots_update), "updatefilesnapshots", ATOM_CANT, 0);
        class_addmethod(k, as_method(snapshots_count), "getnumsnapshots", ATOM_CANT, 0);
        class_addmethod(k, as_method(snapshots_current), "getcurrentsnapshot", ATOM_CANT, 0);
        class_addmethod(k, as_method(snapshots_name), "getsnapshotname", ATOM_CANT, 0);
        class_addmethod(k, as_method(snapshots_propose), "proposename", ATOM_CANT, 0);
        class_addmethod(k, as_method(snapshots_record), "addsnapshot", ATOM_GIMME, 0);
        class_addmethod(k, as_method(snapshots_record), "restore", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

TEST_F(Controls, SnapshotMenuListsTheFirstTenThousandAndAddsOrRestores) {
    object *box = newobject_sprintf(patcher_, "@qorclass toolbarsnapshotmenu @patching_rect 0 0 120 20");
    ASSERT_NE(box, nullptr);
    std::vector<std::string> heard;
    auto *snapshots = static_cast<t_snapshots *>(object_alloc(snapshots_class()));
    snapshots->heard = &heard;
    // The owner is set before the view is announced, so the menu can be filled by the time it is
    // first looked at.
    object_attr_setobj(box, gensym("snapshotobject"), &snapshots->ob);
    object_method(box, gensym("newpatcherview"), view_);
    BasicMenu *menu = toolbar_snapshot_menu_of(box);
    ASSERT_NE(menu, nullptr);
    // 10,000 snapshots and the closing "New..." entry make 10,001. The snapshots from 10,000 on
    // are left out.
    ASSERT_EQ(menu->getItems().size(), 10001u);
    EXPECT_EQ(menu->getItems()[9999].text, "snap 9999");
    EXPECT_EQ(menu->getItems().back().text, "New...");
    EXPECT_EQ(menu->getItems().back().value, -99.0);
    EXPECT_EQ(menu->getShownText(), "snap 3");

    // The box takes the entry's value, not its row: -99 asks for a new snapshot, other numbers
    // name a snapshot. 10000 exists among the 12,000 but is not listed, and nothing is sent for
    // it, so only two lines are heard.
    object_method(box, gensym("itemselected"), reinterpret_cast<void *>(qlong(-99)));
    object_method(box, gensym("itemselected"), reinterpret_cast<void *>(qlong(5)));
    object_method(box, gensym("itemselected"), reinterpret_cast<void *>(qlong(10000)));
    ASSERT_EQ(heard.size(), 2u);
    // The index is the present count, which places the new snapshot at the end. Its name is what
    // proposename returned for the current one, 3.
    EXPECT_EQ(heard[0], "addsnapshot 12000 after 3 in 2/772");
    // Only the message and its index are compared; what may follow them in the line is left open.
    EXPECT_EQ(heard[1].substr(0, 9), "restore 5");
    // The box lets go of the owner first. Freed while still set, it would leave the box with a
    // pointer to nothing.
    object_attr_setobj(box, gensym("snapshotobject"), nullptr);
    object_free(&snapshots->ob);
}

// An owner with a real snapshot list, whose state is one number.
struct t_snapshotowner {
    object ob;
    void *obex;
    qlong value;
    std::vector<qlong> *applied;
};
// A non-null answer means yes; the 1 is not an address.
void *owner_can(t_snapshotowner *) { return reinterpret_cast<void *>(1); }
void *owner_name(t_snapshotowner *) { return gensym("take"); }
// The four results go out through pointers. The dictionary is made new on each call and no pointer
// to it is kept here, so it is in the caller's hands. It holds the value at the time of the
// snapshot, which later changes to x->value do not reach.
void *owner_payload(t_snapshotowner *x, symbol **type, symbol **subtype, symbol **origin, dictionary **d) {
    *type = gensym("patcher");
    *subtype = gensym("Undefined");
    *origin = gensym("song");
    *d = dictionary_new();
    dictionary_appendlong(*d, gensym("value"), x->value);
    return nullptr;
}
void *owner_apply(t_snapshotowner *x, dictionary *d) {
    // Starts at -1, which no snapshot here holds, so a payload without the value shows up in
    // applied instead of passing for a good one.
    qlong v = -1;
    dictionary_getlong(d, gensym("value"), &v);
    x->applied->push_back(v);
    return nullptr;
}
// Like the class above it is made once, but it is also registered under nobox, and the class is
// told the offset of its obex field.
qorclass *snapshotowner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("toolbar_test_snapshotowner", nullptr, nullptr, sizeof(t_snapshotowner), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_snapshotowner, obex));
        class_addmethod(k, as_method(owner_can), "cansnapshot", ATOM_CANT, 0);
        class_addmethod(k, as_method(owner_name), "snapshotname", ATOM_CANT, 0);
        class_addmethod(k, as_method(owner_payload), "createsnapshotpayload", ATOM_CANT, 0);
        class_addmethod(k, as_method(owner_apply), "applysnapshotpayload", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Controls, SnapshotMenuFollowsARealListAndAddsUnderTheProposedName) {
    object *box = newobject_sprintf(patcher_, "@qorclass toolbarsnapshotmenu @patching_rect 0 0 120 20");
    ASSERT_NE(box, nullptr);
    std::vector<qlong> applied;
    auto *owner = static_cast<t_snapshotowner *>(object_alloc(snapshotowner_class()));
    owner->applied = &applied;
    symbol *types[] = {gensym("patcher")};
    // The list works through the owner's methods: it asks for a payload when a snapshot is added
    // and hands one back when a snapshot is restored.
    object *list = snapshotlist_setup(&owner->ob, gensym("snapshotlist"), gensym("o"), 1, types, nullptr, 0);
    ASSERT_NE(list, nullptr);
    object_register(gensym("nobox"), symbol_unique(), owner);
    // The owner's value is changed before each snapshot, so the stored payloads, 10 and 20, can be
    // told apart on restoring.
    for (qlong v : {10, 20}) {
        owner->value = v;
        object_method_typed(owner, gensym("addsnapshot"), 0, nullptr, nullptr);
    }
    object_attr_setobj(box, gensym("snapshotobject"), &owner->ob);
    object_method(box, gensym("newpatcherview"), view_);
    BasicMenu *menu = toolbar_snapshot_menu_of(box);
    ASSERT_NE(menu, nullptr);
    // Two snapshots and the "New..." entry. The text shown is the name of a snapshot, not the
    // entry for adding.
    ASSERT_EQ(menu->getItems().size(), 3u);
    EXPECT_EQ(menu->getItems()[0].text, "take");
    EXPECT_EQ(menu->getShownText(), "take");

    // A value that differs from both stored ones, so restoring the second snapshot later has to
    // bring back 20 and cannot pass by leaving things as they are.
    owner->value = 30;
    object_method(box, gensym("itemselected"), reinterpret_cast<void *>(qlong(-99)));
    ASSERT_EQ(menu->getItems().size(), 4u) << "the list's change refills the menu";
    // The new snapshot stands at index 2, before "New...", which moves to 3. The name comes from
    // the list's proposal, which adds a number to the plain "take".
    EXPECT_EQ(menu->getItems()[2].text, "take[1]");
    object_method(box, gensym("itemselected"), reinterpret_cast<void *>(qlong(1)));
    // Exactly one entry: adding a snapshot applied nothing, and choosing index 1 applied the
    // second payload.
    EXPECT_EQ(applied, std::vector<qlong>{20});
    EXPECT_EQ(menu->getSelectedIndex(), 1);
    // The box lets go of the owner first, then the list is freed while its owner still exists, and
    // the owner goes last.
    object_attr_setobj(box, gensym("snapshotobject"), nullptr);
    object_free(list);
    object_free(&owner->ob);
}

} // namespace
} // namespace qor::test::frame
