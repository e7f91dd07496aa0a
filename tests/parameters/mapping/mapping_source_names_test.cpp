// Source names of the two built-in types: MIDI messages named with and
// without their port, 14-bit controllers paired from two messages, the
// readable names the mappings window shows and the typed ones it reads
// back (with what it refuses), key names with every modifier set, names
// too long for any buffer, and the source registry's types and colours.
#include "mapping_fixture.h"
#include "support/post_capture.h"

#include "platform/x11/keyboard_layout.h"
#include "platform/x11/x_connection.h"

#include "qor/class.h"
#include "qor/jgraphics.h"

#include <cmath>
#include <string>

namespace qor::test::mapping {
namespace {

// A null symbol prints as "(null)", so the tables below can state a refusal as plain text and a
// failed lookup shows in the message instead of crashing the test.
std::string str(symbol *s) { return s ? s->name : "(null)"; }

// What one naming call hands back. The name is copied into a std::string, so it does not depend on
// the buffer the call was given.
struct Named {
    std::string name;
    double value;
    qlong byte;
};

// Builds one notification and runs it through midi_event_name. The call keeps state between
// messages, because a controller can pair with the one before it, so the result depends on earlier
// calls as well as the arguments; midi_pairing_reset() starts afresh. The value and byte begin at
// -1, and the note flag is dropped since no test here reads it.
Named name_of(unsigned char kind, unsigned char d1, unsigned char d2, qlong channel,
              const char *port = "Keys", int16_t number = 0) {
    midi_eventnotification e{kind, d1, d2, channel, gensym(port), number};
    char buffer[512];
    Named n{"", -1, -1};
    bool note = false;
    n.name = str(qor::mapping::midi_event_name(e, buffer, sizeof buffer, n.value, n.byte, note));
    return n;
}

class MappingNames : public MappingTest {};

// Pins the name and the scaled value of each message kind in the table. A note gives 1.0 for a
// velocity above zero and 0.0 for a note off, even one with velocity 64. A bend joins its two data
// bytes with the second as the high half: 0 and 64 make 64 * 128 + 0 = 8192, which is divided by
// 16383, so the centre lies slightly above one half. Port number 0 leaves the port part out of the
// name.
TEST_F(MappingNames, EveryMidiKindIsNamedWithItsPortNumberWhenItHasOne) {
    const struct {
        const char *what;
        unsigned char kind, d1, d2;
        qlong channel;
        int16_t port;
        const char *name;
        // A negative value marks a row that names nothing; the loop then checks only the name.
        double value;
    } cases[] = {
        {"note on", 1, 60, 100, 9, 0, "60.note.9.chan.midi", 1.0},
        {"note on, port b", 1, 60, 100, 9, 2, "60.note.9.chan.2.port.midi", 1.0},
        {"note on at velocity 0", 1, 60, 0, 9, 0, "60.note.9.chan.midi", 0.0},
        {"note off whatever its velocity", 0, 60, 64, 0, 2, "60.note.0.chan.2.port.midi", 0.0},
        {"controller", 3, 7, 127, 0, 0, "7.ctrl.0.chan.midi", 1.0},
        {"controller on a later port's channel", 3, 74, 0, 17, 2, "74.ctrl.17.chan.2.port.midi", 0},
        {"pitch bend at its centre", 6, 0, 64, 0, 0, "bend.0.chan.midi", 8192 / 16383.0},
        {"pitch bend, port b", 6, 127, 127, 3, 2, "bend.3.chan.2.port.midi", 1.0},
        {"poly pressure maps nothing", 2, 60, 1, 0, 0, "(null)", -1},
        {"program change maps nothing", 4, 1, 0, 0, 0, "(null)", -1},
        {"channel pressure maps nothing", 5, 1, 0, 0, 0, "(null)", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row stands alone: without the reset, a controller row could be read in the light of
        // the row before it.
        qor::mapping::midi_pairing_reset();
        const Named n = name_of(c.kind, c.d1, c.d2, c.channel, "Keys", c.port);
        EXPECT_EQ(n.name, c.name);
        if (c.value >= 0)
            EXPECT_DOUBLE_EQ(n.value, c.value);
    }
    // A message that gets no name is reported as -1 by the event entry point too, and so is a null
    // notification.
    midi_eventnotification program{4, 1, 0, 0, gensym("Keys"), 0};
    EXPECT_EQ(parameter_map_source_midi_newevent(&program), -1);
    EXPECT_EQ(parameter_map_source_midi_newevent(nullptr), -1);
}

// The partner of controller n is n + 32, so 39 completes 7. The pair is named after the lower
// number and takes the first message's value as the high seven bits: 64 then 1 gives (64 * 128 +
// 1) / 16383 = 8193 / 16383. Only a partner that directly follows on the same port pairs, and a
// finished pair is used up, so a second 39 is an ordinary controller again.
TEST_F(MappingNames, AControllerBelow32AndItsPartnerMakeOneFourteenBitController) {
    struct Message {
        unsigned char kind, d1, d2;
        qlong channel;
        const char *port;
        const char *name;
        double value;
    };
    // Each sequence lists the name and value expected after every message, so the first half of a
    // pair is checked as a seven-bit controller in its own right. Where the channels differ, the
    // pair carries the channel of the second message: 0 then 5 gives "7.ctrl14.5.chan.midi".
    const struct {
        const char *what;
        std::vector<Message> messages;
    } sequences[] = {
        {"7 then 39",
         {{3, 7, 64, 0, "Keys", "7.ctrl.0.chan.midi", 64 / 127.0},
          {3, 39, 1, 0, "Keys", "7.ctrl14.0.chan.midi", (64 * 128 + 1) / 16383.0}}},
        {"39 alone", {{3, 39, 1, 0, "Keys", "39.ctrl.0.chan.midi", 1 / 127.0}}},
        {"7, a note, 39",
         {{3, 7, 64, 0, "Keys", "7.ctrl.0.chan.midi", 64 / 127.0},
          {1, 60, 1, 0, "Keys", "60.note.0.chan.midi", 1},
          {3, 39, 1, 0, "Keys", "39.ctrl.0.chan.midi", 1 / 127.0}}},
        {"7, then pitch bend, then 39",
         {{3, 7, 64, 0, "Keys", "7.ctrl.0.chan.midi", 64 / 127.0},
          {6, 0, 64, 0, "Keys", "bend.0.chan.midi", 8192 / 16383.0},
          {3, 39, 1, 0, "Keys", "39.ctrl.0.chan.midi", 1 / 127.0}}},
        {"39 from another port",
         {{3, 7, 64, 0, "Keys", "7.ctrl.0.chan.midi", 64 / 127.0},
          {3, 39, 1, 0, "Pads", "39.ctrl.0.chan.midi", 1 / 127.0}}},
        {"channels are not compared",
         {{3, 7, 127, 0, "Keys", "7.ctrl.0.chan.midi", 1.0},
          {3, 39, 127, 5, "Keys", "7.ctrl14.5.chan.midi", 1.0}}},
        {"another controller between",
         {{3, 7, 64, 0, "Keys", "7.ctrl.0.chan.midi", 64 / 127.0},
          {3, 8, 0, 0, "Keys", "8.ctrl.0.chan.midi", 0},
          {3, 39, 1, 0, "Keys", "39.ctrl.0.chan.midi", 1 / 127.0}}},
        {"a pair, then the LSB again",
         {{3, 7, 64, 0, "Keys", "7.ctrl.0.chan.midi", 64 / 127.0},
          {3, 39, 1, 0, "Keys", "7.ctrl14.0.chan.midi", (64 * 128 + 1) / 16383.0},
          {3, 39, 2, 0, "Keys", "39.ctrl.0.chan.midi", 2 / 127.0}}},
    };
    for (const auto &s : sequences) {
        SCOPED_TRACE(s.what);
        // The reset comes once per sequence and not per message, because the messages of one
        // sequence have to see the state their predecessors left.
        qor::mapping::midi_pairing_reset();
        for (const Message &m : s.messages) {
            const Named n = name_of(m.kind, m.d1, m.d2, m.channel, m.port);
            EXPECT_EQ(n.name, m.name);
            EXPECT_DOUBLE_EQ(n.value, m.value) << m.name;
        }
    }
}

// The window counts channels from 1 and writes the port as a letter, while the stored names count
// channels from 0 and keep the port's number: "60.note.9.chan.2.port.midi" reads "NOTE#60/10/b". A
// name that does not fit the pattern exactly, down to a single extra letter at its end, is shown
// as stored.
TEST_F(MappingNames, MidiNamesReadAsTheWindowShowsThemAndTypedTextIsCheckedOnTheWayBack) {
    const struct {
        const char *name, *readable;
    } shown[] = {
        {"7.ctrl.0.chan.midi", "CC#7/1"},
        {"60.note.9.chan.2.port.midi", "NOTE#60/10/b"},
        {"7.ctrl14.3.chan.midi", "CC14#7/4"},
        {"bend.0.chan.1.port.midi", "BEND/1/a"},
        {"bend.15.chan.midi", "BEND/16"},
        {"7.ctrl.0.chan.30.port.midi", "7.ctrl.0.chan.30.port.midi"}, // no letter for port 30
        {"7.knob.0.chan.midi", "7.knob.0.chan.midi"},
        {"7.ctrl.0.chan.midix", "7.ctrl.0.chan.midix"},
        {"", ""},
    };
    for (const auto &c : shown)
        EXPECT_EQ(str(parameter_map_readablesrcname_fromsrcname(S("midi"), S(c.name))), c.readable)
            << c.name;

    // Typed text is held to ranges: numbers 0 to 127, channels 1 to 320, and a lower-case port
    // letter, so "CC#7/1/B" is refused. The top channel, 320, is stored as 319. A controller typed
    // without a channel gets the first one, which is why "CC#7" and "CC#7/1" give the same name.
    const struct {
        const char *typed, *name; // null: refused
    } typed[] = {
        {"CC#7/1", "7.ctrl.0.chan.midi"},
        {"CC#7", "7.ctrl.0.chan.midi"},
        {"CC#7/1/b", "7.ctrl.0.chan.2.port.midi"},
        {"CC14#3/2", "3.ctrl14.1.chan.midi"},
        {"NOTE#60/10/b", "60.note.9.chan.2.port.midi"},
        {"NOTE#127/320", "127.note.319.chan.midi"},
        {"BEND/1", "bend.0.chan.midi"},
        {"BEND/2/c", "bend.1.chan.3.port.midi"},
        {"bendy", "bend.0.chan.midi"},
        {"CC#200", nullptr},
        {"CC#128", nullptr},
        {"CC#-1", nullptr},
        {"CC#7/0", nullptr},
        {"CC#7/321", nullptr},
        {"CC#7/1/B", nullptr},
        {"BEND/0", nullptr},
        {"BEND/321", nullptr},
        {"BEND/1/!", nullptr},
        {"BEND", nullptr},
        {"hello", nullptr},
        {"", nullptr},
    };
    // A refusal is a null symbol, which str() turns into the "(null)" expected here.
    for (const auto &c : typed) {
        symbol *got = parameter_map_setreadablename(S("midi"), S(c.typed));
        EXPECT_EQ(str(got), c.name ? c.name : "(null)") << c.typed;
    }
    EXPECT_EQ(parameter_map_setreadablename(S("midi"), nullptr), nullptr);
    EXPECT_EQ(parameter_map_setreadablename(S("osc"), S("CC#7")), nullptr) << "no such source";
    // The two directions treat an unknown source type differently: reading gives the name back
    // unchanged, so there is still something to show, while typing returns null.
    EXPECT_EQ(parameter_map_readablesrcname_fromsrcname(S("osc"), S("x")), S("x"));
}

// The comparison is not symmetric: the stored name comes first and the incoming one second. A
// stored 14-bit controller accepts the seven-bit message that begins its pair, so learning does
// not replace 7.ctrl14 with 7.ctrl whenever the first half arrives. The reverse is a real change
// and compares as different. The number and channel must agree, but the second row shows that a
// port on the stored side alone does not matter.
TEST_F(MappingNames, LearningKeepsAFourteenBitControllerAgainstItsSevenBitHalf) {
    const struct {
        const char *stored, *incoming;
        qlong equal;
    } cases[] = {
        {"7.ctrl14.0.chan.midi", "7.ctrl.0.chan.midi", 1},
        {"7.ctrl14.0.chan.2.port.midi", "7.ctrl.0.chan.midi", 1},
        {"7.ctrl14.0.chan.midi", "7.ctrl.1.chan.midi", 0},
        {"7.ctrl14.0.chan.midi", "39.ctrl.0.chan.midi", 0},
        {"7.ctrl.0.chan.midi", "7.ctrl.0.chan.midi", 1},
        {"7.ctrl.0.chan.midi", "7.ctrl14.0.chan.midi", 0},
        {"x.ctrl14.0.chan.midi", "x.ctrl.0.chan.midi", 0}, // unreadable: the symbols differ
    };
    for (const auto &c : cases)
        EXPECT_EQ(parameter_map_isequal(S("midi"), S(c.stored), S(c.incoming)), c.equal)
            << c.stored << " / " << c.incoming;
    EXPECT_EQ(parameter_map_isequal(S("key"), S("a"), S("a")), 1) << "without isequal: identity";
    EXPECT_EQ(parameter_map_isequal(S("key"), S("a"), S("b")), 0);
}

// The number before ".modifiers" is a bit set: Cmd is 1, Shift 2, Ctrl 4 and Alt 8. So 5 reads as
// "Cmd+Ctrl+<backspace>", with the prefixes in bit order. All 16 sets are checked in both
// directions, so a change to the order or to a bit fails here.
TEST_F(MappingNames, KeyNamesTakeTheirModifiersInOrder) {
    const char *prefixes[] = {"Cmd+", "Shift+", "Ctrl+", "Alt+"};
    for (qlong m = 0; m < 16; m++) {
        std::string expected;
        for (int bit = 0; bit < 4; bit++)
            if (m & (qlong(1) << bit))
                expected += prefixes[bit];
        expected += "<backspace>";
        // The key code stays at -7 throughout, so only the modifier set varies between rounds.
        const std::string name = std::to_string(m) + ".modifiers.-7.code.key";
        EXPECT_EQ(str(parameter_map_readablesrcname_fromsrcname(S("key"), S(name.c_str()))),
                  expected);
        EXPECT_EQ(str(parameter_map_setreadablename(S("key"), S(expected.c_str()))), name)
            << "typed back";
    }
    // Three forms of key name are read: modifiers with a code, a bare code and a character. They
    // can share a readable text, as "13.char.key" and "-4.code.key" both give "<return>", so
    // reading a name and typing it back need not give the same stored form. A character above
    // ASCII comes out as UTF-8: 233 becomes two bytes.
    const struct {
        const char *name, *readable;
    } shown[] = {
        {"0.modifiers.-2.code.key", "<space>"},
        {"0.modifiers.-54.code.key", "<numpad_prevtrack>"},
        {"4.modifiers.-17.code.key", "Ctrl+<fn1>"},
        {"0.modifiers.-55.code.key", "0.modifiers.-55.code.key"}, // no such key
        {"0.modifiers.10.code.key", "<enter>"},                  // no text of its own
        {"97.char.key", "a"},
        {"13.char.key", "<return>"},
        {"233.char.key", "\xc3\xa9"},
        {"65.code.key", "A"},
        {"-4.code.key", "<return>"},
        {"5.code.key", "5.code.key"},
        {"1.modifiers.-7.code.keys", "1.modifiers.-7.code.keys"},
        {"1.other.-7.code.key", "1.other.-7.code.key"},
    };
    for (const auto &c : shown)
        EXPECT_EQ(str(parameter_map_readablesrcname_fromsrcname(S("key"), S(c.name))), c.readable)
            << c.name;

    // Typed text is stored in the modifiers form even when no modifier is given. The prefixes are
    // accepted in any order and a letter is stored in lower case: "Alt+Cmd+A" gives 8 + 1 = 9 and
    // code 97. UTF-8 input is decoded first, so the two bytes of the accented letter become the
    // single code 233.
    const struct {
        const char *typed, *name;
    } typed[] = {
        {"<space>", "0.modifiers.-2.code.key"},
        {"Cmd+Shift+Ctrl+Alt+a", "15.modifiers.97.code.key"},
        {"Alt+Cmd+A", "9.modifiers.97.code.key"},
        {"<enter>", "0.modifiers.10.code.key"},
        {"\xc3\xa9", "0.modifiers.233.code.key"},
        {"", "(null)"},
    };
    for (const auto &c : typed)
        EXPECT_EQ(str(parameter_map_setreadablename(S("key"), S(c.typed))), c.name) << c.typed;
}

// Names come from documents and mapping files: one longer than any
// buffer, or with a number out of range, is shown as it stands.
TEST_F(MappingNames, NamesLongerThanAnyBufferShowUnchanged) {
    const std::string word(5000, 'w');
    // The overlong word moves through the different fields, since each may be copied or parsed
    // separately, and one row has a number too large for a 64-bit integer.
    const std::string names[] = {
        "1." + word + ".key",
        "1.modifiers." + word + ".code.key",
        "1.modifiers.-7." + word,
        "99999999999999999999999.modifiers.-7.code.key",
        "0.modifiers.-7.code.key" + word,
        word + ".ctrl.0.chan.midi",
        "7." + word + ".0.chan.midi",
    };
    // Every name is tried under both types, so each reader also meets names meant for the other.
    // The results are compared as symbols and not as text: the very symbol passed in has to come
    // back.
    for (const std::string &n : names) {
        for (const char *type : {"key", "midi"})
            EXPECT_EQ(parameter_map_readablesrcname_fromsrcname(S(type), S(n.c_str())),
                      S(n.c_str()))
                << type << " " << n.substr(0, 40);
        // Names that cannot be parsed must still equal themselves, or a stored mapping with such a
        // name would never match its own source.
        EXPECT_EQ(parameter_map_isequal(S("midi"), S(n.c_str()), S(n.c_str())), 1);
    }
}

// The key's own character names it: the unmodified character of the X
// key typing it, or the character itself without a display.
TEST_F(MappingNames, AKeyIsNamedByWhatItsKeyTypesUnshifted) {
    char text[16];
    ASSERT_TRUE(qor::platform::keyboard_layout_text('a', text, sizeof text));
    EXPECT_STREQ(text, "a");
    EXPECT_FALSE(qor::platform::keyboard_layout_text(13, text, sizeof text)) << "no text";
    // One byte holds only the terminator, so the call has to fail and not hand back a shortened
    // text.
    EXPECT_FALSE(qor::platform::keyboard_layout_text('a', text, 1)) << "no room";
    // The callback sets the flag only if it is run, which tells the two valid outcomes below
    // apart.
    bool display = false;
    qor::platform::with_x_connection([&](void *) { display = true; });
    ASSERT_TRUE(qor::platform::keyboard_layout_text('!', text, sizeof text));
    if (display) {
        // The test server's keyboard has "!" over "1".
        EXPECT_STREQ(text, "1");
        // Code 33 is "!", and modifier 2 is Shift. Since the key is named by its unshifted
        // character, the result is "Shift+1" and not "Shift+!".
        EXPECT_EQ(str(parameter_map_readablesrcname_fromsrcname(S("key"),
                                                                S("2.modifiers.33.code.key"))),
                  "Shift+1");
    } else {
        EXPECT_STREQ(text, "!");
    }
}

// A source object answering the two required messages.
symbol *echo_readable(object *, symbol *s) { return s; }
symbol *echo_typed(object *, symbol *s) { return s; }

// The static initialiser builds and registers the class on the first call only; later calls return
// the same class, so the name is not registered twice in one process.
qorclass *echo_source_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("mapping_test_source", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, qor::as_method(echo_readable), "getreadablename", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(echo_typed), "setreadablename", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Covers the order of the built-in types, their flags and colours, the registrations that are
// refused, and the colours given to added types. The registry outlives a single test, so what is
// added here stays for the rest of the process.
TEST_F(MappingNames, TheRegistryKnowsMidiThenKeyAndColoursOthersFromItsTable) {
    parameter_map_init();
    // At least two and not exactly two, because types added earlier in the same process are
    // counted as well.
    ASSERT_GE(qor::mapping::type_count(), 2);
    EXPECT_EQ(qor::mapping::type_at(0), S("midi"));
    EXPECT_EQ(qor::mapping::type_at(1), S("key"));
    EXPECT_EQ(qor::mapping::source_of(S("midi"))->flags, 2u);
    EXPECT_EQ(qor::mapping::source_of(S("key"))->flags, 1u);
    const struct {
        const char *type;
        qlong host;
    } hosts[] = {{"midi", 15}, {"key", 14}};
    // The expected colours are fetched from live_default_color_rgba at run time, so the test
    // checks that the source uses that host colour and does not depend on its actual components.
    for (const auto &h : hosts) {
        jrgba c{};
        live_default_color_rgba(&c, h.host);
        parameter_map_source *s = qor::mapping::source_of(S(h.type));
        EXPECT_EQ(s->red, c.red) << h.type;
        EXPECT_EQ(s->green, c.green) << h.type;
        EXPECT_EQ(s->blue, c.blue) << h.type;
    }

    PostCapture posted;
    // The owner is static and is not freed here, as the two types registered with it below remain
    // in the registry. The plain object is refused, so it can be freed as soon as the refusals are
    // checked.
    static object *owner = static_cast<object *>(object_alloc(echo_source_class()));
    object *plain = static_cast<object *>(object_alloc(record::owner_class()));
    // The owner itself is acceptable, so this refusal comes from the name being taken, as the
    // posted text confirms.
    EXPECT_EQ(parameter_map_global_doregister(nullptr, owner, S("midi"), 2), -1);
    EXPECT_TRUE(posted.contains("parameter mapping source midi already registered"));
    EXPECT_EQ(parameter_map_global_doregister(nullptr, plain, S("test_plain"), 2), -1);
    EXPECT_EQ(parameter_map_global_doregister(nullptr, nullptr, S("test_null"), 2), -1);
    EXPECT_EQ(parameter_map_global_doregister(nullptr, owner, S(""), 2), -1);
    EXPECT_EQ(posted.count("could not register parameter mapping source test_plain: invalid "
                           "arguments"),
              1u);
    object_free(plain);
    EXPECT_EQ(qor::mapping::source_of(S("test_plain")), nullptr);

    // Registered once for the process: the first two others take the
    // table's first two colours.
    static const bool registered =
        parameter_map_global_doregister(nullptr, owner, S("test_first"), 1) == 0 &&
        parameter_map_global_doregister(nullptr, owner, S("test_second"), 1) == 0;
    ASSERT_TRUE(registered);
    parameter_map_source *first = qor::mapping::source_of(S("test_first"));
    parameter_map_source *second = qor::mapping::source_of(S("test_second"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ((std::vector<double>{first->red, first->green, first->blue}),
              (std::vector<double>{1, 0, 0}));
    EXPECT_EQ((std::vector<double>{second->red, second->green, second->blue}),
              (std::vector<double>{0, 1, 0}));
    // Index 2 follows midi at 0 and key at 1. This relies on no other test in the process having
    // added a type before this one.
    EXPECT_EQ(qor::mapping::type_at(2), S("test_first")) << "registration order";
    EXPECT_EQ(parameter_map_mappingenabled(p, S("test_first"), 1), 0);
    symbol *kind = nullptr;
    jrgb colour{};
    // The kind and colour come back through the pointers and have to be those of the type just
    // enabled, here the red given to test_first.
    EXPECT_EQ(parameter_map_ismapping(p, &kind, &colour), 1);
    EXPECT_EQ(kind, S("test_first"));
    EXPECT_EQ(colour.red, 1.0);
    EXPECT_EQ(colour.green, 0.0);
    // Switches mapping off again so that the mode does not stay on after the test.
    parameter_map_mappingenabled(p, S(""), 0);
}

} // namespace
} // namespace qor::test::mapping
