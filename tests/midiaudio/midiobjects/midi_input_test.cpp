// The typed input objects made from box text over the test driver's
// ports: arguments, packets through the poll into their outlets in order,
// filters, and following ports that change or go away.
#include "tests/midiaudio/midiobjects/midi_object_fixture.h"

#include "midiaudio/midiaudio_entries.h"
#include "support/post_capture.h"
#include "windows/menubar/popup_menus.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/sysmem.h"

namespace {

using namespace qor::test::midi;
using qor::test::PostCapture;

// Checks live input objects through what can be seen from outside: the strings their outlets leave
// in heard, compared as a list so that order counts, and the port they report in their name
// attribute. Arguments are tested apart from them, by handing getmidiargs a recording constructor
// that fills g_made. Most tests walk a table, and in some each row starts from the state the row
// before it left. The letters must be given out after the base SetUp, because box texts such as
// "notein b" pick a port by letter.
class MidiInputObjects : public MidiObjectsTest {
protected:
    void SetUp() override {
        MidiObjectsTest::SetUp();
        lettered_inputs();
    }
};

using Packet = std::pair<int, std::vector<unsigned char>>; // 0 Keys, 1 Pads

// In the first row {61, 0} has no status byte and reuses the 0x90 before it (running status). The
// note-off 0x82 comes out with velocity 0, not its release value 0x40. Its channel is 19: low
// nibble 2 plus one is channel 3, and Pads adds 16. That is why "notein 19" hears the same packet
// as "notein b 3".
TEST_F(MidiInputObjects, PacketsBecomeOutputsInOrder) {
    struct Case {
        const char *text;
        // A number fixed in the box takes its outlet away: "notein" has three, "notein b 3" loses
        // the channel, and "polyin 60 1" loses both key and channel.
        qlong outlets;
        std::vector<Packet> packets;
        // Each string is outlet number, type and value. The highest outlet fires first and outlet
        // 0 last, so a patch has the channel and velocity before the note number arrives.
        std::vector<std::string> heard;
    } cases[] = {
        {"notein", 3,
         {{0, {0x90, 60, 100}}, {0, {61, 0}}, {1, {0x82, 62, 0x40}}},
         {"2: int 1", "1: int 100", "0: int 60", "2: int 1", "1: int 0", "0: int 61",
          "2: int 19", "1: int 0", "0: int 62"}},
        {"notein b 3", 2,
         {{0, {0x92, 60, 100}}, {1, {0x92, 61, 90}}, {1, {0x93, 62, 1}}},
         {"1: int 90", "0: int 61"}},
        {"notein 19", 2, {{0, {0x92, 60, 100}}, {1, {0x92, 61, 90}}}, {"1: int 90", "0: int 61"}},
        {"bendin", 2, {{0, {0xE0, 0x00, 0x40}}}, {"1: int 1", "0: int 64"}},
        {"pgmin", 2, {{0, {0xC0, 0}}}, {"1: int 1", "0: int 1"}},
        {"touchin 1", 1, {{0, {0xD0, 55}}, {0, {0xD1, 56}}}, {"0: int 55"}},
        {"ctlin", 3, {{1, {0xB0, 7, 100}}}, {"2: int 17", "1: int 7", "0: int 100"}},
        {"ctlin 7", 2, {{0, {0xB0, 7, 100}}, {0, {0xB0, 8, 5}}}, {"1: int 1", "0: int 100"}},
        {"ctlin 128", 2, {{0, {0xB0, 0, 9}}, {0, {0xB0, 7, 1}}}, {"1: int 1", "0: int 9"}},
        {"ctlin 0 2", 1, {{0, {0xB1, 0, 9}}, {0, {0xB1, 3, 1}}}, {"0: int 9"}},
        {"polyin b 5", 2, {{1, {0xA4, 60, 33}}, {1, {0xA0, 60, 1}}}, {"1: int 60", "0: int 33"}},
        {"polyin 60 1", 1, {{0, {0xA0, 60, 33}}, {0, {0xA0, 61, 1}}}, {"0: int 33"}},
        {"notein", 3, {{0, {0xF8}}, {0, {0xF0, 1, 2, 0xF7}}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        object *x = make(c.text);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(outlet_count(x), c.outlets);
        heard.clear();
        listen(x);
        for (const Packet &pk : c.packets)
            packet(pk.first ? pads : keys, pk.second);
        EXPECT_EQ(heard, c.heard);
        // Cleared so that the check below sees only what comes after the object is disabled. The
        // same packets are sent again, as they are known to produce output when the filters let
        // them through.
        heard.clear();
        atom off = L(0);
        typedmess(x, gensym("enable"), 1, &off);
        for (const Packet &pk : c.packets)
            packet(pk.first ? pads : keys, pk.second);
        EXPECT_TRUE(heard.empty()) << "a disabled object stays silent";
    }
}

// letter is that of the port really found, savedletter the one typed. "Keys 1 2 3" gives 1 and 0,
// as a name was typed; "c 4" gives 0 and 3, as no port carries c, and portid falls back to the
// first port with found at 0. count can exceed the two numbers kept, as the 3 in "Keys 1 2 3"
// shows.
struct Made {
    qlong portid, n1, n2, count, letter, found;
    std::string savedname;
    qlong savedletter;
};
// Global because record_arguments gets no context pointer through which to reach the test.
Made g_made;

void *record_arguments(qlong portid, qlong n1, qlong n2, qlong count, qlong letter, qlong found) {
    // Both bindings have to be read inside the constructor: the test finds the name unbound again
    // once getmidiargs returns. The letter is a small integer kept in a pointer field, so it is
    // cast and never followed.
    symbol *name = reinterpret_cast<symbol *>(gensym("##sysmidi_savedportname##")->thing);
    g_made = {portid, n1, n2, count, letter, found, name ? name->name : "",
              qlong(reinterpret_cast<intptr_t>(gensym("##sysmidi_savedportabbrev##")->thing))};
    return sysmidi_getinstance(); // any real object takes the attribute arguments
}

// "#1 3 2" expects port 1 with numbers 3 and 2, while "#1 3" expects port 0 with numbers 1 and 3:
// without a port symbol, the first value counts as the port only when two more follow. Numbers
// stop at the first attribute, so "5 @zz 1" has a count of 1. A float or a second symbol is
// refused.
TEST_F(MidiInputObjects, ArgumentsArePortThenNumbersThenAttributes) {
    struct Case {
        const char *text; // atoms of the box after its class name
        bool made;
        Made expect;
    } cases[] = {
        {"", true, {0, 0, 0, 0, 0, 0, "", 0}},
        {"b 3", true, {pads->id, 3, 0, 1, 2, 1, "b", 2}},
        {"Keys 1 2 3", true, {keys->id, 1, 2, 3, 1, 1, "Keys", 0}},
        {"c 4", true, {keys->id, 4, 0, 1, 0, 0, "c", 3}},
        {"#1 3 2", true, {1, 3, 2, 2, 0, 0, "", 0}},
        {"#1 3", true, {0, 1, 3, 2, 0, 0, "", 0}},
        {"5 @zz 1", true, {0, 5, 0, 1, 0, 0, "", 0}},
        {"b 1.5", false, {}},
        {"b x", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        atom *argv = nullptr;
        qlong argc = 0;
        ASSERT_EQ(atom_setparse(&argc, &argv, c.text), 0);
        // No row expects -9 or "?", so a constructor that was never called cannot pass for the
        // empty text, whose expected values are all zero.
        g_made = {-9, -9, -9, -9, -9, -9, "?", -9};
        PostCapture posts;
        void *x = getmidiargs(record_arguments, 1, "notein", argc, argv);
        // The atoms were allocated by atom_setparse and belong to the test; they are freed once
        // the arguments have been used, whether or not an object was made.
        sysmem_freeptr(argv);
        EXPECT_EQ(x != nullptr, c.made);
        if (!c.made) {
            EXPECT_TRUE(posts.contains("notein: bad argument"));
            continue;
        }
        const Made &m = g_made;
        EXPECT_EQ((std::vector<qlong>{m.portid, m.n1, m.n2, m.count, m.letter, m.found}),
                  (std::vector<qlong>{c.expect.portid, c.expect.n1, c.expect.n2, c.expect.count,
                                      c.expect.letter, c.expect.found}));
        EXPECT_EQ(m.savedname, c.expect.savedname);
        EXPECT_EQ(m.savedletter, c.expect.savedletter);
        EXPECT_EQ(gensym("##sysmidi_savedportname##")->thing, nullptr);
    }
}

// An empty name means that the object is on all devices, or that its letter has no port yet.
symbol *port_name(object *x) { return object_attr_getsym(x, gensym("name")); }

TEST_F(MidiInputObjects, ObjectsFollowPortsThatChangeOrGo) {
    object *on_b = make("notein b");
    object *by_letter = make("notein c");
    object *all = make("notein");
    ASSERT_TRUE(on_b && by_letter && all);
    EXPECT_STREQ(port_name(on_b)->name, "Pads");
    EXPECT_STREQ(port_name(by_letter)->name, "") << "no port carries c yet";
    EXPECT_STREQ(port_name(all)->name, "");
    // Letters are numbered from a = 1, so 3 gives Keys the letter c and by_letter, which was
    // waiting for it, takes the port.
    tell("portabbrev", {S("innum"), S("Keys"), L(3)});
    EXPECT_STREQ(port_name(by_letter)->name, "Keys") << "the port now carrying c";
    EXPECT_STREQ(port_name(all)->name, "") << "an object on all devices stays so";
    tell("deleteinport", {S("Pads")});
    EXPECT_STREQ(port_name(on_b)->name, "Keys") << "no port has b: the first port";
    heard.clear();
    listen(on_b);
    // Shows that on_b really receives from its new port and does not just report its name. The
    // expected channel is plain 1, though Keys now carries the third letter.
    packet(keys, {0x90, 1, 2});
    EXPECT_EQ(heard, (std::vector<std::string>{"2: int 1", "1: int 2", "0: int 1"}));
}

// The steps share one object, so their order matters: "unknown keeps" expects the Keys chosen one
// step earlier, and "name matching none" keeps the Keys that the part "ey" found.
TEST_F(MidiInputObjects, PortMessagesMenusAndTheNameAttribute) {
    object *x = make("ctlin");
    ASSERT_NE(x, nullptr);
    struct Step {
        const char *what;
        void (*act)(object *);
        const char *port;
    } steps[] = {
        {"port b",
         [](object *o) {
             atom b = S("b");
             typedmess(o, gensym("port"), 1, &b);
         },
         "Pads"},
        {"any symbol", [](object *o) { typedmess(o, gensym("Keys"), 0, nullptr); }, "Keys"},
        {"unknown keeps", [](object *o) { typedmess(o, gensym("zz"), 0, nullptr); }, "Keys"},
        {"menu: all devices",
         [](object *o) { object_method(o, gensym("objectspecific_itemchosen"), (void *)1); }, ""},
        {"menu: second port",
         [](object *o) { object_method(o, gensym("objectspecific_itemchosen"), (void *)4); }, "Pads"},
        {"name by part", [](object *o) { object_attr_setsym(o, gensym("name"), gensym("ey")); },
         "Keys"},
        {"name matching none", [](object *o) { object_attr_setsym(o, gensym("name"), gensym("q")); },
         "Keys"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act(x);
        EXPECT_STREQ(port_name(x)->name, s.port);
    }
    qlong count = 0;
    symbol **items = nullptr;
    object_method(x, gensym("objectspecific_enumerate"), &count, &items);
    // Asserted before items[3] is read. Positions count from 0 and are the numbers
    // "objectspecific_itemchosen" takes: Keys is at 3 and the second port was chosen with 4. Keys
    // is the object's port at this point, and its text is expected with "!" in front.
    ASSERT_EQ(count, 5);
    EXPECT_STREQ(items[3]->name, "!Keys");
    // The array is the caller's to free, the symbols in it are not.
    sysmem_freeptr(items);
}

// Passed as the responder's context: choose carries the answer in and shown carries the item texts
// out.
struct MenuChoice {
    int choose; // the item's number among those that can be chosen; 0 none
    std::vector<std::string> shown;
};

// Answers for the user when a menu would open. Separators are left out of shown, so positions in
// it match the numbering used by choose.
int choose_item(void *context, const juce::PopupMenu &menu) {
    auto *choice = static_cast<MenuChoice *>(context);
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator)
            choice->shown.push_back(it.getItem().text.toStdString());
    return choice->choose;
}

// Choices count from 1: All Devices, Keys, Pads. The 0 row must follow the Pads row, since it
// shows that closing the menu without a choice keeps the port already set.
TEST_F(MidiInputObjects, ADoubleClickChoosesThePortFromAMenu) {
    object *x = make("notein");
    ASSERT_NE(x, nullptr);
    struct Case {
        int choose;
        const char *port;
    } cases[] = {{3, "Pads"}, {0, "Pads"}, {2, "Keys"}, {1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choose);
        MenuChoice choice{c.choose, {}};
        // The responder points at a local of this loop pass, so the previous one is put back
        // straight after the double click, before choice goes out of scope.
        const qor::PopupMenuResponderSlot was = qor::popupmenu_setresponder(choose_item, &choice);
        object_method(x, gensym("dblclick"));
        qor::popupmenu_setresponder(was.responder, was.context);
        EXPECT_EQ(choice.shown,
                  (std::vector<std::string>{"All Devices by Channel", "Keys", "Pads"}));
        EXPECT_STREQ(port_name(x)->name, c.port);
    }
}

} // namespace
