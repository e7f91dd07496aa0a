// The inspector window's controller without a screen: it follows a view's
// selected boxes, keeps the inspector when the same boxes come again,
// waits for the end of a drag or a transaction, inspects the patcher when
// nothing is selected, names the window, and enables its commands only
// where they can act.
#include "inspector_fixture.h"
#include "../table/recording_component.h"

#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/inspectorcontroller.h"
#include "dataview/inspector/jinspector_views.h"
#include "objects/objects_entries.h"
#include "support/window_settle.h"

#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *S(const char *text) { return gensym(text); }

// The box part stands first, so a pointer to a Probe is also a pointer to its jbox, and the same
// address serves both the object calls and the jbox calls. The numbers after it are reached
// through the offsets that probe_class registers.
struct Probe {
    jbox b;
    qlong level, plain, enabled;
    double gain;
};

// Declared ahead because probe_class hands it to class_new before its definition below.
void *probe_new(symbol *, qlong argc, atom *argv);
// Just the box part needs releasing; the other fields are plain numbers.
void probe_free(Probe *x) { jbox_free(&x->b); }

// "ictl_probe" and "ictl_other": boxes with a few attributes of their own,
// "parameter_enable" among them.
qorclass *probe_class(const char *name) {
    qorclass *k = class_new(name, M(probe_new), M(probe_free), sizeof(Probe), nullptr, ATOM_GIMME, 0);
    jbox_initclass(k, 0);
    // The constructor works from a dictionary: probe_new takes exactly one argument, an atom
    // holding the dictionary, and makes nothing otherwise.
    k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    class_addattr(k, attr_offset_new(S("level"), S("long"), 0, nullptr, nullptr, offsetof(Probe, level)));
    class_addattr(k, attr_offset_new(S("plain"), S("long"), 0, nullptr, nullptr, offsetof(Probe, plain)));
    class_addattr(k, attr_offset_new(S("gain"), S("float64"), 0, nullptr, nullptr, offsetof(Probe, gain)));
    // The attribute's name differs from the field's. The rebuild test sets it by the name
    // "parameter_enable".
    class_addattr(k, attr_offset_new(S("parameter_enable"), S("long"), 0, nullptr, nullptr,
                                     offsetof(Probe, enabled)));
    // The category becomes the name of the section a row is listed under, so the tests can find
    // "Sound" and "Value" by name in the table.
    class_attr_addattr_parse(k, S("gain"), S("category"), S("symbol"), 0, "Sound");
    class_attr_addattr_parse(k, S("level"), S("category"), S("symbol"), 0, "Value");
    class_register(S("box"), k);
    return k;
}

// One constructor serves both probe classes: the class to allocate is read from the dictionary's
// "qorclass" entry, not fixed here. A call without a single dictionary argument, or with a
// dictionary lacking that entry, returns null before anything is allocated.
void *probe_new(symbol *, qlong argc, atom *argv) {
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    symbol *cls = nullptr;
    if (!d || dictionary_getsym(d, S("qorclass"), &cls) != QERR_NONE)
        return nullptr;
    qorclass *k = class_findbyname(S("box"), cls);
    auto *x = static_cast<Probe *>(object_alloc(k));
    jbox_new(&x->b, 0, argc, argv);
    jbox_ready(&x->b);
    return x;
}

// Runs each test against the one shared controller and the shared inspector state, both of which
// outlast a test. SetUp therefore puts the state at a known start, and TearDown closes the window,
// resets the flag and restores the state.
class InspectorController : public InspectorTest {
protected:
    void SetUp() override {
        InspectorTest::SetUp();
        tab_initclass();
        live_line_initclass();
        // SetUp runs before each test, but the classes stay registered for the whole process, so a
        // static initialiser makes them on the first run only.
        static bool made = [] {
            probe_class("ictl_probe");
            probe_class("ictl_other");
            return true;
        }();
        (void)made;
        // The shared state is copied before it is changed. A last tab of -1 and a rectangle of
        // zeros leave nothing remembered, which the window test relies on when it expects the
        // default 200, 200, 500, 400.
        saved = jinspector_state();
        jinspector_state().lasttab = -1;
        for (double &v : jinspector_state().windowrect)
            v = 0;
        p = patcher();
        view = headless_view(p);
        a = box(p, "ictl_probe");
        b = box(p, "ictl_probe");
        c = box(p, "ictl_other");
        x = inspectorcontroller_singleton();
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        // The singleton outlives the test: its window goes, and with it
        // what it inspected.
        if (x && x->windowpatcher)
            object_free(x->windowpatcher);
        // The flag lives in the singleton and the call flips it, so it is called only when the
        // flag is on; a plain call would switch it on for the next test.
        if (x && x->showpatcherinspector)
            inspectorcontroller_toggleshowpatcher(x);
        // Null when the test has freed the view itself.
        if (view)
            object_free(view);
        // This has to follow the freeing of the window, because closing it writes its rectangle
        // into the shared state and would overwrite the restored values.
        jinspector_state() = saved;
        jinspector_clearrecent();
        InspectorTest::TearDown();
    }
    // Writes the selection as the view's "selectedboxes" attribute. With the inspector open this
    // alone makes the controller follow, within the call, so tests check inspected() on the next
    // line without running the loop. An empty list is sent as a count of 0 with a null pointer.
    void select(std::vector<object *> boxes) {
        std::vector<atom> at;
        for (object *o : boxes)
            at.push_back(obj(o));
        object_attr_setvalueof(view, S("selectedboxes"), qlong(at.size()), at.empty() ? nullptr : at.data());
    }
    // The controller shows the boxes, as the inspector's menu command does.
    void open(std::vector<object *> boxes) {
        select(boxes);
        inspectorcontroller_open(view, 0, 0);
    }
    // Keeps the order of the inspectees, so a comparison checks order as well as content. Without
    // an inspector it gives an empty list.
    std::vector<object *> inspected() const {
        std::vector<object *> out;
        if (x->box)
            for (qlong i = 0; i < objectlist_count(x->box->inspectees); i++)
                out.push_back(x->box->inspectees->objects[i]);
        return out;
    }
    // Reads from the window, so it may be called only while one exists. Emptying the inspector
    // keeps the window, and the title can still be read then.
    symbol *title() const { return object_attr_getsym(x->windowpatcher, S("title")); }

    MessageThreadForTest gui;
    RecordingComponents components;
    jinspector_shared saved{};
    object *p = nullptr, *view = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
    inspectorcontroller *x = nullptr;
};

TEST_F(InspectorController, TheSameBoxesAgainKeepTheInspectorAndItsSearchText) {
    open({a});
    ASSERT_NE(x->box, nullptr);
    EXPECT_EQ(inspected(), (std::vector<object *>{a}));
    jinspector *first = x->box;
    inspectorcontroller_searchtext(x, S("lev"));
    t_jdataview_section *value = nullptr;
    for (qlong i = 0; i < jdataview_numsections(first->dv); i++)
        if (jdataview_section_getname(first->dv, jdataview_getnthsection(first->dv, i)) == S("Value"))
            value = jdataview_getnthsection(first->dv, i);

    // The same box arrives by three routes: the selection notice, the open command and a direct
    // setup. Each must find that nothing changed and leave both the inspector and its search text
    // alone.
    select({a});
    open({a});
    EXPECT_EQ(x->box, first);
    EXPECT_EQ(x->box->filter, S("lev"));
    EXPECT_EQ(inspectorcontroller_setup(view, 1, std::vector<atom>{obj(a)}.data(), 0), x);
    EXPECT_EQ(x->box, first);

    // Other boxes rebuild it; coming back to the first restores its search.
    select({b, c});
    EXPECT_NE(x->box, first);
    EXPECT_EQ(inspected(), (std::vector<object *>{b, c}));
    select({a});
    EXPECT_EQ(inspected(), (std::vector<object *>{a}));
    EXPECT_EQ(x->box->filter, S("lev"));
    (void)value;
}

// Two changes during the drag lead to one rebuild at its end, for the last selection: b is passed
// over and c is shown. A second end has nothing left to do.
TEST_F(InspectorController, ADragOrATransactionHoldsTheSelectionUntilItsEnd) {
    open({a});
    jinspector *first = x->box;

    object_notify(view, S("startdrag"), nullptr);
    select({b});
    select({c});
    EXPECT_EQ(x->box, first) << "rebuilt during the drag";
    object_notify(view, S("enddrag"), nullptr);
    EXPECT_EQ(inspected(), (std::vector<object *>{c}));
    jinspector *after = x->box;
    object_notify(view, S("enddrag"), nullptr);
    EXPECT_EQ(x->box, after) << "a second end rebuilt again";

    object_notify(view, S("begintransaction"), nullptr);
    select({a, b});
    EXPECT_EQ(x->box, after) << "rebuilt inside the transaction";
    // The pending mark records that the selection changed while it was held; the end of the
    // transaction acts on it and clears it.
    EXPECT_TRUE(x->checkpending);
    object_notify(view, S("endtransaction"), nullptr);
    EXPECT_EQ(inspected(), (std::vector<object *>{a, b}));
    EXPECT_FALSE(x->checkpending);
}

TEST_F(InspectorController, NothingSelectedInspectsThePatcherInTheStandaloneWindow) {
    open({a});
    select({});
    ASSERT_NE(x->box, nullptr);
    EXPECT_EQ(inspected(), (std::vector<object *>{p}));
    EXPECT_EQ(x->inspectedpatcher, p);
    // The inspectee is now the patcher and not a box, which this flag tells apart.
    EXPECT_EQ(x->box->boxtarget, 0);
    jinspector *shown = x->box;
    inspectorcontroller_checkselection(x, 0);
    EXPECT_EQ(x->box, shown) << "the patcher again rebuilt the inspector";
    // Its button shows only while the patcher is what is inspected.
    EXPECT_EQ(object_method(x, S("toolbarcommandvisible"), S("sidebarpatcherinspector")), (void *)1);
    select({b});
    EXPECT_EQ(x->inspectedpatcher, nullptr);
    EXPECT_EQ(object_method(x, S("toolbarcommandvisible"), S("sidebarpatcherinspector")), (void *)0);
}

// Two boxes of one class share the single box's title; a mix of classes gets the general one.
// Setup with no view and no boxes removes the inspector but leaves the window, whose title falls
// back to plain "inspector".
TEST_F(InspectorController, TheTitleNamesWhatIsInspected) {
    open({a});
    EXPECT_EQ(title(), S("ictl_probe inspector"));
    select({a, b});
    EXPECT_EQ(title(), S("ictl_probe inspector"));
    select({a, c});
    EXPECT_EQ(title(), S("multiple objects inspector"));
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    EXPECT_EQ(title(), S("inspector"));
    EXPECT_EQ(x->box, nullptr);
}

TEST_F(InspectorController, ViewNamesComeFromTheTabBar) {
    // The method writes its answer through the pointer. "(none)" marks a symbol left null, so it
    // can't be mistaken for the empty name expected without a tab bar.
    auto name = [&](qlong index) {
        symbol *out = nullptr;
        object_method(x, S("viewnameforindex"), index, &out);
        return std::string(out ? out->name : "(none)");
    };
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    EXPECT_EQ(name(0), "") << "without a tab bar";
    open({a});
    EXPECT_EQ(name(0), "Basic");
    EXPECT_EQ(name(1), "Layout");
    EXPECT_EQ(name(2), "Recent");
    EXPECT_EQ(name(3), jinspector_viewname(x->box, 3)->name);
    EXPECT_EQ(name(7), "Layout") << "beyond the tabs";
    symbol *common = nullptr;
    object_method(x, S("getcommontabname"), &common);
    EXPECT_EQ(common, S("Layout"));
}

TEST_F(InspectorController, ChangingTheTabSelectsTheViewAndRemembersIt) {
    open({a});
    ASSERT_NE(x->tab, nullptr);
    // The number goes to the tab bar, not to the controller, so this also checks that the bar
    // passes its change on: the controller's view index and the shared last tab must both follow.
    object_method_long(x->tab, S("int"), JINSPECTOR_VIEW_ALL, nullptr);
    EXPECT_EQ(x->viewindex, JINSPECTOR_VIEW_ALL);
    EXPECT_EQ(jinspector_state().lasttab, JINSPECTOR_VIEW_ALL);
    // The next inspector opens on the last tab.
    select({b});
    EXPECT_EQ(object_attr_getlong(x->tab, S("activetab")), JINSPECTOR_VIEW_ALL);
}

TEST_F(InspectorController, ParameterEnableRebuildsKeepingTheOpenSections) {
    open({a});
    // The view of all attributes is chosen so that the "Sound" section, which holds "gain", is in
    // the table.
    object_method_long(x->tab, S("int"), JINSPECTOR_VIEW_ALL, nullptr);
    jinspector *first = x->box;
    t_jdataview *dv = first->dv;
    t_jdataview_section *sound = nullptr;
    for (qlong i = 0; i < jdataview_numsections(dv); i++)
        if (jdataview_section_getname(dv, jdataview_getnthsection(dv, i)) == S("Sound"))
            sound = jdataview_getnthsection(dv, i);
    ASSERT_NE(sound, nullptr);
    jdataview_section_setopen(dv, sound, 0);

    // The box tells of the change, then the controller rebuilds it.
    object_attr_setlong(a, S("parameter_enable"), 1);
    // Unlike a change of selection, this rebuild is queued, so the loop and the scheduler have to
    // run before the new inspector appears. The condition would also be met by a null box, which
    // is why the box is checked next.
    ASSERT_TRUE(pump_until([&] {
        sched_dequeue();
        return x->box != first;
    }));
    ASSERT_NE(x->box, nullptr);
    EXPECT_EQ(inspected(), (std::vector<object *>{a}));
    // The table is fetched again, since the rebuilt inspector has its own. The result starts as
    // false, so a missing "Sound" section fails the test too.
    dv = x->box->dv;
    bool closed = false;
    for (qlong i = 0; i < jdataview_numsections(dv); i++) {
        t_jdataview_section *s = jdataview_getnthsection(dv, i);
        if (jdataview_section_getname(dv, s) == S("Sound"))
            closed = !jdataview_section_isopen(dv, s);
    }
    EXPECT_TRUE(closed) << "the closed section opened again";
}

TEST_F(InspectorController, ThePatcherInspectorFlagTogglesAndIsShared) {
    EXPECT_EQ(x->showpatcherinspector, 0);
    EXPECT_TRUE(object_commandenabled(x, S("sidebarpatcherinspector")));
    object_handlecommand(x, S("sidebarpatcherinspector"), nullptr, nullptr, nullptr);
    EXPECT_EQ(x->showpatcherinspector, 1);
    EXPECT_EQ(inspectorcontroller_showpatcherinspector(), 1);
    object_handlecommand(x, S("sidebarpatcherinspector"), nullptr, nullptr, nullptr);
    EXPECT_EQ(x->showpatcherinspector, 0);
    EXPECT_EQ(inspectorcontroller_showpatcherinspector(), 0);
}

TEST_F(InspectorController, CommandsAreEnabledOnlyWhereTheyCanAct) {
    // The expected state of a command in three situations: no inspector, an inspector with no row
    // selected, and one with the "level" row selected. "freeze", for example, is 0, 0, 1.
    struct Case {
        const char *command;
        qlong nobox, norow, row;
    } cases[] = {
        {"addattr", 0, 1, 1},         {"attr_reveal", 0, 1, 1},
        {"showattrs", 0, 1, 1},       {"showheader", 0, 1, 1},
        {"showattrdetails", 0, 1, 1}, {"freeze", 0, 0, 1},
        {"unfreeze", 0, 0, 0},        {"removeattr", 0, 0, 0},
        {"revert", 0, 0, 0},          {"setfrozen", 0, 0, 0},
        {"setnameddefault", 0, 0, 0}, {"attr_ref", 0, 0, 1},
        {"copy", 0, 0, 1},            {"copyattribute", 0, 0, 1},
        {"cut", 0, 0, 0},             {"makeselectedattr", 0, 0, 1},
        {"closesidebar", 0, 0, 0},    {"sidebarsearchbarenabler", 1, 1, 1},
        {"sidebarpatcherinspector", 1, 1, 1}, {"undo", 0, 0, 0},
    };
    // The member pointer picks the column to compare. All commands are joined into one string,
    // such as "addattr=0 attr_reveal=0 ...", so a failure shows the whole set at once.
    auto states = [&](qlong Case::*which) {
        std::string got, want;
        for (const Case &k : cases) {
            got += std::string(k.command) + "=" + std::to_string(object_commandenabled(x, S(k.command))) + " ";
            want += std::string(k.command) + "=" + std::to_string(k.*which) + " ";
        }
        EXPECT_EQ(got, want);
    };
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    states(&Case::nobox);
    for (const Case &k : cases) // and the commands do nothing
        object_handlecommand(x, S(k.command), nullptr, nullptr, nullptr);
    // "sidebarpatcherinspector" acts even without a box, so the loop above has flipped the flag;
    // it is turned back before the next situation.
    if (x->showpatcherinspector)
        inspectorcontroller_toggleshowpatcher(x);

    open({a});
    ASSERT_NE(x->box, nullptr);
    object_method_long(x->tab, S("int"), JINSPECTOR_VIEW_ALL, nullptr);
    // The table the controller reads the selection from.
    auto *shown = static_cast<RecordingComponent *>(jdataview_firstcomponent(x->box->dv));
    // If the table has no component yet, one is made, because the selected row is read from a
    // component and not from the inspector.
    if (!shown)
        shown = RecordingComponents::show(x->box->dv);
    ASSERT_NE(shown, nullptr);
    states(&Case::norow);

    attreditor *row = jinspector_editor(x->box, S("level"));
    ASSERT_NE(row, nullptr);
    t_jdataview_section *section = nullptr;
    // Selecting a row takes its section as well, which this call fills in.
    jdataview_row2id(x->box->dv, row, &section);
    shown->selectRow(section, row, true);
    EXPECT_EQ(inspectorcontroller_selectedrow(x), row);
    states(&Case::row);

    // Freezing through the command checks it, and then unfreeze acts.
    object_handlecommand(x, S("freeze"), nullptr, nullptr, nullptr);
    // "unfreeze" was 0 in the table above with this same row selected; it becomes enabled only
    // once the attribute is frozen.
    EXPECT_TRUE(objectlist_attr_anyfrozen(row->list, S("level")));
    EXPECT_TRUE(object_commandenabled(x, S("unfreeze")));
    object_handlecommand(x, S("unfreeze"), nullptr, nullptr, nullptr);
    EXPECT_FALSE(objectlist_attr_anyfrozen(row->list, S("level")));

    // The header command flips the header and the shared flag.
    const double before = jdataview_getcolumnheaderheight(x->box->dv);
    object_handlecommand(x, S("showheader"), nullptr, nullptr, nullptr);
    // A hidden header has height 0 and a shown one 24, so the expected values depend on the
    // starting state. The second flip must bring back the starting height.
    EXPECT_EQ(jdataview_getcolumnheaderheight(x->box->dv), before == 0 ? 24 : 0);
    EXPECT_EQ(jinspector_state().showcolumnheader, before == 0 ? 1 : 0);
    object_handlecommand(x, S("showheader"), nullptr, nullptr, nullptr);
    EXPECT_EQ(jdataview_getcolumnheaderheight(x->box->dv), before);
}

TEST_F(InspectorController, TheWindowRectangleIsSavedOnCloseAndReused) {
    open({a});
    ASSERT_NE(x->windowpatcher, nullptr);
    qrect r{};
    jpatcher_get_defrect(x->windowpatcher, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{200, 200, 500, 400}));
    // Freeing the window does two things checked here: it saves the rectangle, and it clears the
    // controller's pointers to the window, inspector and view. TearDown relies on the cleared
    // window pointer to avoid freeing it twice.
    object_free(x->windowpatcher);
    EXPECT_EQ(x->windowpatcher, nullptr);
    EXPECT_EQ(x->box, nullptr);
    EXPECT_EQ(x->activeview, nullptr);
    // Points into the live shared state, not to a copy, so it is read before the new rectangle is
    // written there.
    const double *saved = jinspector_state().windowrect;
    EXPECT_EQ((std::vector<double>{saved[0], saved[1], saved[2], saved[3]}),
              (std::vector<double>{200, 200, 500, 400}));

    // A rectangle saved (by a window moved on screen, or the preference)
    // is where the next window opens.
    const double moved[4] = {60, 70, 420, 330};
    std::copy(moved, moved + 4, jinspector_state().windowrect);
    open({b});
    ASSERT_NE(x->windowpatcher, nullptr);
    jpatcher_get_defrect(x->windowpatcher, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{60, 70, 420, 330}));
    EXPECT_EQ(inspected(), (std::vector<object *>{b}));
}

TEST_F(InspectorController, AFreedViewLeavesTheStandaloneInspectorEmpty) {
    open({a});
    object_free(view);
    // Cleared so that TearDown doesn't free the view a second time. The window itself stays open,
    // which is why its title can be checked below.
    view = nullptr;
    EXPECT_EQ(x->activeview, nullptr);
    EXPECT_EQ(x->box, nullptr);
    EXPECT_EQ(title(), S("inspector"));
}

} // namespace
} // namespace qor::test
