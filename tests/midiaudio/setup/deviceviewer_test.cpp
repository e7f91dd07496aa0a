// The MIDI Setup window over the test driver's ports: one row per live
// port in its section, the cells' texts, values, styles and menus, edits
// that change the port and reach the MIDI objects, following ports that
// change or go, and the window opened through the application's messages.
#include "tests/midiaudio/midiobjects/midi_object_fixture.h"

#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/setup/midisetup.h"
#include "runtime/application/application_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test::midi;
using namespace qor::midi;
using qor::test::PostCapture;

// Keys and Pads are input ports and Synth an output port, all present once the base fixture is set
// up. The helpers reach a cell in two ways: texts, styles and menus are asked of the data view,
// while values and edits are sent as messages to the viewer itself.
class MidiSetupWindow : public MidiObjectsTest {
protected:
    void SetUp() override {
        // The base goes first, since the ports looked up below exist once it has run; the classes
        // must be registered before a viewer box or window can be made.
        MidiObjectsTest::SetUp();
        midisetup_initclasses();
        keys = sysmidi_nametoport(gensym("Keys"), 1);
        pads = sysmidi_nametoport(gensym("Pads"), 1);
        synth = sysmidi_nametoport(gensym("Synth"), 0);
    }
    void TearDown() override {
        // A test may leave the window open. It is freed before the base tears down, while the
        // ports its rows point to are still there, and so that the next test does not find it
        // through midisetup_get().
        if (MidiSetup *open = midisetup_get())
            object_free(open);
        MidiObjectsTest::TearDown();
    }
    // The viewer box in the fixture's patcher, as the window makes it.
    DeviceViewer *viewer() {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("deviceviewer"));
        dictionary_appendfloat(d, gensym("rowheight"), 21);
        object *box = newobject_fromdictionary(p, d);
        object_free(d);
        // The class name is checked before the cast, so a box of another class comes back as null
        // and stops the test at its ASSERT_NE.
        return box && object_classname(box) == gensym("deviceviewer")
                   ? reinterpret_cast<DeviceViewer *>(box)
                   : nullptr;
    }
    // Names keep the order of the rows, so a comparison with a list checks the order as well as
    // the members.
    static std::vector<std::string> names(const std::vector<DevDisplay *> *rows) {
        std::vector<std::string> out;
        for (DevDisplay *row : *rows)
            out.push_back(row->port->name->name);
        return out;
    }
    // Both directions are searched by port pointer, so callers need not say which section a port
    // is in. A port without a row gives null.
    static t_rowref row(DeviceViewer *v, t_midiportinfo *port) {
        for (auto *rows : {v->inrows, v->outrows})
            for (DevDisplay *r : *rows)
                if (r->port == port)
                    return devdisplay_row(r);
        return nullptr;
    }
    static std::string text(DeviceViewer *v, const char *column, t_rowref rr) {
        char buffer[512];
        jdataview_getcelltext(v->dv, gensym(column), rr, buffer, sizeof buffer);
        return buffer;
    }
    static qlong value(DeviceViewer *v, const char *column, t_rowref rr) {
        atom a;
        qlong n = 1;
        // -99 marks an atom the viewer left alone, which tells "no value" apart from a real 0. The
        // name column is expected to answer this way.
        atom_setlong(&a, -99);
        object_method(v, gensym("getcellvalue"), gensym(column), rr, &n, &a);
        return atom_getlong(&a);
    }
    struct Menu {
        std::vector<std::string> items;
        std::string disabled; // the items not enabled
        // Starts at -2 so that a menu call which never sets the current item cannot pass for one
        // that chose an index.
        qlong current = -2;
    };
    static Menu menu(DeviceViewer *v, const char *column, t_rowref rr) {
        atom items[64];
        // Goes in as the room in items and is read back as the number filled in. It must come back
        // as 0 for a column without a menu, or the loop would read unset atoms.
        qlong n = 64;
        char *enabled = nullptr;
        Menu m;
        jdataview_getcellmenu(v->dv, gensym(column), rr, &n, items, &enabled, &m.current);
        for (qlong i = 0; i < n; ++i) {
            m.items.push_back(atom_getsym(items + i)->name);
            // A null array means that no item is disabled; otherwise it holds one flag per item
            // and belongs to the caller, who frees it below.
            if (enabled && !enabled[i])
                m.disabled += m.items.back() + " ";
        }
        if (enabled)
            sysmem_freeptr(enabled);
        return m;
    }
    static void set(DeviceViewer *v, const char *message, t_rowref rr, qlong n) {
        atom a;
        atom_setlong(&a, n);
        // The 1 is the atom count, cast because object_method passes its arguments on untyped at
        // pointer width.
        object_method(v, gensym(message), gensym(""), rr, (void *)1, &a);
    }
    t_midiportinfo *keys = nullptr, *pads = nullptr, *synth = nullptr;
};

TEST_F(MidiSetupWindow, OneRowPerLivePortInItsSection) {
    tell("createoutport", {S("Out2")});
    sysmidi_nametoport(gensym("Out2"), 0)->deleted = 1; // marked, not yet removed
    // Set before the viewer is made, because a row takes its style from the flag at that moment.
    // Clearing it afterwards must leave the row's style at 2.
    keys->flags = 4;
    DeviceViewer *v = viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(names(v->inrows), (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_EQ(names(v->outrows), std::vector<std::string>{"Synth"});
    EXPECT_EQ(jdataview_section_getnumrows(v->dv, v->inputs), 2);
    EXPECT_EQ(jdataview_section_getnumrows(v->dv, v->outputs), 1);
    EXPECT_STREQ(jdataview_section_getname(v->dv, v->inputs)->name, "Inputs");
    EXPECT_STREQ(jdataview_section_getname(v->dv, v->outputs)->name, "Outputs");
    keys->flags = 0;
    qlong style = -1, align = -1;
    jdataview_getcelltextstyle(v->dv, gensym("name"), row(v, keys), &style, &align);
    EXPECT_EQ(style, 2) << "italics taken when the row was made";
    jdataview_getcelltextstyle(v->dv, gensym("offset"), row(v, pads), &style, &align);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(qlong(object_method(v, gensym("getcellindentlevel"), gensym("name"), row(v, pads))),
              1);
}

TEST_F(MidiSetupWindow, CellsShowThePortsSettings) {
    tell("portabbrev", {S("innum"), S("Pads"), L(2)});
    tell("portoffset", {S("innum"), S("Pads"), L(32)});
    DeviceViewer *v = viewer();
    ASSERT_NE(v, nullptr);
    // The value of a menu cell is the index of its item, not the port's setting: offset 32 is item
    // 2 in steps of 16, and letter 2 shows as "b".
    struct Case {
        t_midiportinfo *port;
        const char *column;
        std::string text;
        qlong value;
    } cases[] = {
        {pads, "name", "Pads", -99},   {pads, "abbrev", "b", 2}, {pads, "offset", "32", 2},
        {pads, "enable", "", 1},       {pads, "mappingenable", "", 1},
        {keys, "abbrev", "-", 0},      {keys, "offset", "0", 0},
        {synth, "mappingenable", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.port->name->name) + " " + c.column);
        EXPECT_EQ(text(v, c.column, row(v, c.port)), c.text);
        EXPECT_EQ(value(v, c.column, row(v, c.port)), c.value);
    }
}

TEST_F(MidiSetupWindow, LetterMenusDisableLettersOfTheRowsDirectionOnly) {
    tell("portabbrev", {S("innum"), S("Keys"), L(1)});
    tell("portabbrev", {S("innum"), S("Pads"), L(3)});
    tell("portabbrev", {S("outnum"), S("Synth"), L(2)});
    DeviceViewer *v = viewer();
    ASSERT_NE(v, nullptr);
    const Menu in = menu(v, "abbrev", row(v, keys));
    // "_" for no letter comes first, then a to z, so an item's index equals the letter's number:
    // Keys holds letter 1, and its current item is 1, "a". Its own letter is disabled too.
    ASSERT_EQ(in.items.size(), 27u);
    EXPECT_EQ(in.items.front(), "_");
    EXPECT_EQ(in.items[1], "a");
    EXPECT_EQ(in.items.back(), "z");
    EXPECT_EQ(in.disabled, "a c ") << "b is held by an output port only";
    EXPECT_EQ(in.current, 1);
    EXPECT_EQ(menu(v, "abbrev", row(v, synth)).disabled, "b ");
    const Menu offsets = menu(v, "offset", row(v, pads));
    // Offsets run in steps of 16 from 0, so item 3 is 48 and the last, item 19, is 304.
    ASSERT_EQ(offsets.items.size(), 20u);
    EXPECT_EQ(offsets.items[3], "48");
    EXPECT_EQ(offsets.items.back(), "304");
    EXPECT_EQ(offsets.disabled, "");
    EXPECT_TRUE(menu(v, "name", row(v, pads)).items.empty());
}

TEST_F(MidiSetupWindow, EditsChangeThePortAndReachTheMidiObjects) {
    DeviceViewer *v = viewer();
    ASSERT_NE(v, nullptr);
    object *note = make("notein");
    ASSERT_NE(note, nullptr);
    listen(note);

    set(v, "offset_setvalue", row(v, pads), 3);
    EXPECT_EQ(pads->offset, 48);
    EXPECT_EQ(text(v, "offset", row(v, pads)), "48");
    packet(pads, {0x91, 60, 1});
    // 0x91 is a note-on for channel 2, and the port's offset of 48 makes that 50. The outlets fire
    // from right to left: channel, velocity, pitch. The object was made before the edit, so it
    // must pick up the new offset.
    EXPECT_EQ(heard, (std::vector<std::string>{"2: int 50", "1: int 1", "0: int 60"}));

    // Made while no port holds c, so its name can become "Pads" only through the edit that
    // follows.
    object *lettered = make("notein c");
    set(v, "abbrev_setvalue", row(v, pads), 3);
    EXPECT_EQ(pads->letter, 3);
    EXPECT_STREQ(object_attr_getsym(lettered, gensym("name"))->name, "Pads")
        << "the object waiting for c is told";

    set(v, "mapping_setvalue", row(v, synth), 1);
    EXPECT_EQ(synth->mappingenabled, 1);
    // Synth is the sole output port here, so switching its mapping on and off turns the overall
    // answer with it.
    EXPECT_EQ(sysmidi_has_outgoing_mapping(), 1);
    set(v, "mapping_setvalue", row(v, synth), 0);
    EXPECT_EQ(sysmidi_has_outgoing_mapping(), 0);

    // Both logs are emptied, the driver's and the outlets', so that the exact comparisons below
    // see just what disabling the port causes.
    DriverWorld::heard.clear();
    heard.clear();
    set(v, "enable_setvalue", row(v, pads), 0);
    EXPECT_EQ(pads->enabled, 0);
    EXPECT_EQ(DriverWorld::heard, std::vector<std::string>{"portenable Pads 1 -> 0"});
    EXPECT_STREQ(sysmidi_getportname_decorated(pads)->name, "Pads (disabled)");
    packet(pads, {0x91, 61, 1});
    EXPECT_TRUE(heard.empty()) << "a disabled port's packets are dropped";
}

TEST_F(MidiSetupWindow, RowsFollowPortsThatGoOrChange) {
    sysmidi_setup();
    MidiSetup *open = midisetup_get();
    ASSERT_TRUE(open && open->viewer);
    // The same viewer is kept through all the changes below, so its rows must be updated in place.
    auto *v = reinterpret_cast<DeviceViewer *>(open->viewer);
    // Deleting a port updates the rows by itself, whereas a created port gets its row once
    // "sysmidi_changed" is sent, here by hand.
    tell("deleteinport", {S("Pads")});
    EXPECT_EQ(names(v->inrows), std::vector<std::string>{"Keys"});
    EXPECT_EQ(jdataview_section_getnumrows(v->dv, v->inputs), 1);
    tell("createinport", {S("Late")});
    EXPECT_EQ(names(v->inrows), std::vector<std::string>{"Keys"}) << "made without a change";
    object_notify(sysmidi_getinstance(), gensym("sysmidi_changed"), nullptr);
    EXPECT_EQ(names(v->inrows), (std::vector<std::string>{"Keys", "Late"}));
    EXPECT_EQ(jdataview_section_getnumrows(v->dv, v->inputs), 2);
    EXPECT_EQ(names(v->outrows), std::vector<std::string>{"Synth"});
}

TEST_F(MidiSetupWindow, OneWindowMadeAsAGeneratedPatcher) {
    qor::application_hooks().midi_setup();
    MidiSetup *open = midisetup_get();
    ASSERT_NE(open, nullptr);
    // The first opening went through the application's hook and the second calls the function
    // directly; both must lead to the same window.
    sysmidi_setup();
    EXPECT_EQ(midisetup_get(), open) << "one window at a time";
    EXPECT_EQ(object_attr_getlong(open->window, gensym("locked")), 1);
    EXPECT_EQ(object_attr_getlong(open->window, gensym("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(open->window, gensym("enablevscroll")), 0);
    EXPECT_STREQ(object_attr_getsym(open->window, gensym("title"))->name, "MIDI Setup");
    ASSERT_NE(open->viewer, nullptr);
    double r[4] = {};
    // The viewer starts at 0, 0 and takes its width and height from entries 2 and 3 of the
    // window's rectangle, so it fills the window.
    object_attr_getdouble_array(open->viewer, gensym("patching_rect"), 4, r);
    EXPECT_EQ((std::vector<double>{r[0], r[1], r[2], r[3]}),
              (std::vector<double>{0, 0, midisetup_rect()[2], midisetup_rect()[3]}));
    EXPECT_EQ(object_attr_getfloat(open->viewer, gensym("rowheight")), 21.0);
    // Frees the patcher, not the MidiSetup. The owner must go with it and clear midisetup_get(),
    // or TearDown would free it a second time.
    object_free(open->window);
    EXPECT_EQ(midisetup_get(), nullptr) << "closing the window frees its owner";
}

TEST_F(MidiSetupWindow, ApplicationMessagesOpenTheWindowAndListThePorts) {
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    // Declared before the message is sent, so that the port list is posted while the capture is in
    // place.
    PostCapture posts;
    typedmess(app, gensym("midilist"), 0, nullptr);
    EXPECT_TRUE(posts.contains("input ports"));
    EXPECT_TRUE(posts.contains(" 2 -- Pads (qortestmidi)"));
    typedmess(app, gensym("midisetup"), 0, nullptr);
    // The window is left open here; TearDown frees it.
    EXPECT_NE(midisetup_get(), nullptr);
}

} // namespace
