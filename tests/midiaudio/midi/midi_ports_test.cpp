// Ports and their settings: "#SM" messages and their errors, look-ups
// that skip deleted ports, letters unique per direction, the preference
// file written at stop and read back at the next start, and the menus.
#include "tests/midiaudio/midi_test_driver.h"

#include "support/post_capture.h"

#include "qor/sysmem.h"

namespace {

using namespace qor::test::midi;
using qor::test::PostCapture;

// Drives port settings through messages to the layer and reads the results back through the
// look-up functions, the driver's record and the posted text. Each test starts a layer that has
// inputs "Keys" and "Pads" and output "Synth", in that order, so index 1 among the inputs is
// "Pads". The two helpers look a port up by name at each call and give null for one that is gone.
// The restart test depends on stop writing the preference file before the layer is freed and
// started again.
class MidiPorts : public MidiLayerTest {
protected:
    t_midiportinfo *in(const char *name) { return sysmidi_nametoport(gensym(name), 1); }
    t_midiportinfo *out(const char *name) { return sysmidi_nametoport(gensym(name), 0); }
};

// Flag 1 sets enabled, 2 bymessage and 4 saved, and 7 sets all three. Mapping does not come from
// the flags: inputs start with it on and outputs with it off.
TEST_F(MidiPorts, CreationDefaultsFollowTheFlags) {
    start();
    struct Case {
        qlong flags;
        qlong isinput;
        char enabled, bymessage, saved, mapping;
    } cases[] = {{0, 1, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 1}, {2, 0, 0, 1, 0, 0},
                 {4, 0, 0, 0, 1, 0}, {7, 1, 1, 1, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // The name repeats in each case while the id is new. Creating a port directly accepts a
        // name already in use, which the "createinport" message refuses.
        t_midiportinfo *p = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("Made"),
                                               nullptr, c.isinput, c.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->enabled, c.enabled);
        EXPECT_EQ(p->bymessage, c.bymessage);
        EXPECT_EQ(p->saved, c.saved);
        EXPECT_EQ(p->mappingenabled, c.mapping);
        EXPECT_EQ(p->letter, 0);
        EXPECT_EQ(p->offset, 0);
    }
}

// "abbrev" and "offset" address a port by its index, "portabbrev" and "portoffset" by its name;
// both forms change the same fields.
TEST_F(MidiPorts, LettersAreUniquePerDirectionAndZeroAlwaysClears) {
    start();
    tell("abbrev", {S("innum"), L(1), L(2)});
    EXPECT_EQ(in("Pads")->letter, 2);
    // The request is refused as a whole: "Keys" keeps its 0 and "Pads" does not lose the letter.
    tell("abbrev", {S("innum"), L(0), L(2)});
    EXPECT_EQ(in("Keys")->letter, 0) << "another input port has letter 2";
    EXPECT_EQ(in("Pads")->letter, 2);
    tell("abbrev", {S("outnum"), L(0), L(2)});
    EXPECT_EQ(out("Synth")->letter, 2) << "outputs have letters of their own";
    tell("portabbrev", {S("innum"), S("Pads"), L(0)});
    EXPECT_EQ(in("Pads")->letter, 0);
    tell("portoffset", {S("innum"), S("Keys"), L(32)});
    tell("offset", {S("innum"), L(1), L(16)});
    EXPECT_EQ(in("Keys")->offset, 32);
    EXPECT_EQ(in("Pads")->offset, 16);
    // Offsets can be looked up both ways: 16 leads to "Pads", and the id of "Keys" leads to 32.
    EXPECT_EQ(sysmidi_offsettoport(16, 1), in("Pads"));
    EXPECT_EQ(sysmidi_idtooffset(in("Keys")->id, 1), 32);
    tell("portoffset", {S("innum"), S("Nowhere"), L(48)}); // ignored
    // Letters are dealt out by position within each direction, so the first input and the first
    // output both get 1.
    tell("autosetup");
    EXPECT_EQ(in("Keys")->letter, 1);
    EXPECT_EQ(in("Pads")->letter, 2);
    EXPECT_EQ(in("Pads")->offset, 16);
    EXPECT_EQ(out("Synth")->letter, 1);
}

// The driver hears the state before and after each change. "portenable" takes an input unless a
// third argument of 1 names an output, while "enable" and "outenable" have the direction in their
// names and take an index.
TEST_F(MidiPorts, EnablingTellsTheDriverThePreviousStateAndDecoratesTheName) {
    start();
    // Drops "made" and "setup" from the start, so that the list below holds just the four changes.
    DriverWorld::heard.clear();
    tell("portenable", {S("Pads"), L(0)});
    tell("portenable", {S("Synth"), L(0), L(1)});
    tell("enable", {L(0), L(0)});
    tell("outenable", {L(0), L(1)});
    EXPECT_EQ(DriverWorld::heard,
              (std::vector<std::string>{"portenable Pads 1 -> 0", "portenable Synth 1 -> 0",
                                        "portenable Keys 1 -> 0", "portenable Synth 0 -> 1"}));
    EXPECT_STREQ(sysmidi_getportname_decorated(in("Pads"))->name, "Pads (disabled)");
    // The last message switched "Synth" on again, so its name is plain.
    EXPECT_STREQ(sysmidi_getportname_decorated(out("Synth"))->name, "Synth");
    // Outputs start with mapping off, so this one switch decides the answer for the whole layer.
    tell("mappingenable", {S("Synth"), L(1), L(1)});
    EXPECT_TRUE(sysmidi_has_outgoing_mapping());
    tell("mappingenable", {S("Synth"), L(0), L(1)});
    EXPECT_FALSE(sysmidi_has_outgoing_mapping());
}

// The cases share one layer and run in order: "In3" must be made before the case that deletes it.
// The driver's name is matched without regard to case, and it may be left out, as "In3" shows.
TEST_F(MidiPorts, PortsByMessageAndTheirErrors) {
    start();
    struct Case {
        const char *selector;
        std::vector<atom> atoms;
        const char *error; // null: none
    } cases[] = {
        {"createinport", {}, "sysmidi: createinport: missing arguments"},
        {"createinport", {L(3)}, "sysmidi: createinport: bad arguments"},
        {"createinport", {S("Keys")}, "sysmidi: createinport: port Keys already exists"},
        {"createinport", {S("New"), S("nodriver")}, "sysmidi: createinport: no driver nodriver"},
        {"createoutport", {S("Out2"), S("QORTESTMIDI")}, nullptr},
        {"createinport", {S("In3")}, nullptr},
        {"deleteinport", {}, "sysmidi: deleteinport: missing arguments"},
        {"deleteoutport", {S("Nope")}, "sysmidi: deleteoutport: no port Nope"},
        {"deleteinport", {S("In3")}, nullptr},
        {"driver", {L(1)}, "sysmidi_driver: bad message"},
        {"inportinfo", {S("Gone"), S("x")}, "sysmidi: inportinfo: no port Gone"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.selector);
        // A new capture for each case keeps an earlier error from satisfying a later check.
        PostCapture posts;
        tell(c.selector, c.atoms);
        if (c.error)
            EXPECT_TRUE(posts.contains(c.error)) << c.error;
        else
            EXPECT_FALSE(posts.contains("sysmidi"));
    }
    EXPECT_NE(out("Out2"), nullptr);
    EXPECT_EQ(in("In3"), nullptr);
    // The driver now refuses deletions, so the layer reports this and the port stays.
    DriverWorld::deletes = false;
    PostCapture posts;
    tell("deleteinport", {S("Pads")});
    EXPECT_TRUE(posts.contains("sysmidi: deleteinport: port Pads cannot be deleted"));
    EXPECT_NE(in("Pads"), nullptr);
}

// The mark is set by hand, which leaves "Keys" in the list. Index 0 then means "Pads" to
// sysmidi_indextoport but still "Keys" to sysmidi_indextoname, so an index from one must not be
// used with the other.
TEST_F(MidiPorts, DeletedPortsAreSkippedByIndexAndMenusButCountedByName) {
    start();
    t_midiportinfo *keys = in("Keys");
    t_midiportinfo *pads = in("Pads");
    keys->deleted = 1;
    EXPECT_EQ(sysmidi_indextoport(0, 1), pads);
    EXPECT_EQ(sysmidi_porttoindex(pads, 1), 0);
    EXPECT_EQ(sysmidi_porttoindex(keys, 1), -1);
    EXPECT_STREQ(sysmidi_indextoname(0, 1)->name, "Keys");
    pads->enabled = 0;
    struct Case {
        qlong flags;
        t_midiportinfo *current;
        std::vector<std::string> items;
    } cases[] = {
        {0, nullptr, {"-", "!All Devices by Channel", "-", "Pads (disabled)"}},
        {0, pads, {"-", "All Devices by Channel", "-", "!Pads (disabled)"}},
        {1, pads, {"-", "!Pads (disabled)"}},
    };
    // An exclamation mark shows the current choice, which is "All Devices by Channel" when no port
    // is given. Flag 1 leaves that entry and its separator out.
    for (const Case &c : cases) {
        qlong count = 0;
        symbol **items = nullptr;
        sysmidi_listportitems(c.flags, c.current, 1, &count, &items);
        std::vector<std::string> got;
        for (qlong i = 0; i < count; i++)
            got.push_back(items[i]->name);
        // The caller frees the array alone; the names in it are symbols.
        sysmem_freeptr(items);
        EXPECT_EQ(got, c.items);
    }
}

// An argument is taken as a port name or as a letter, "b" being letter 2. When neither fits, the
// id is that of the first input, "Keys", so only the found flag tells a match from this fallback.
TEST_F(MidiPorts, ParsingAPortArgument) {
    start();
    in("Pads")->letter = 2;
    struct Case {
        const char *name;
        const char *port; // null: the id is -1
        int16_t letter, found;
    } cases[] = {{"Pads", "Pads", 2, 1}, {"b", "Pads", 2, 1}, {"c", "Keys", 0, 0},
                 {"Nowhere", "Keys", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 shows that both results are written even when nothing is found.
        int16_t letter = -1, found = -1;
        const qlong id = sysmidi_parseport(gensym(c.name), 1, &letter, &found);
        EXPECT_EQ(id, in(c.port)->id);
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(found, c.found);
    }
}

// An object that keeps the messages sent to it. The vector is held by pointer because object_alloc
// knows nothing of C++ types and would not construct one.
struct InfoSink {
    object ob;
    std::vector<std::string> *got;
};

// Writes a message as its selector and atoms with spaces between; atoms that are not symbols are
// read as whole numbers.
void infosink_list(InfoSink *x, symbol *s, qlong argc, atom *argv) {
    std::string text = s->name;
    for (qlong i = 0; i < argc; i++)
        text += " " + (atom_gettype(argv + i) == ATOM_SYM ? std::string(atom_getsym(argv + i)->name)
                                                          : std::to_string(atom_getlong(argv + i)));
    x->got->push_back(text);
}

// The answer goes to whatever object is bound to the symbol named in the request. It holds the
// port's name, its driver's name, its id and five numbers, the second of them the offset: 16 for
// "Pads" and 0 for "Synth".
TEST_F(MidiPorts, PortInfoSendsEightAtoms) {
    start();
    static qorclass *c = [] {
        qorclass *k = class_new("qortestinfosink", nullptr, nullptr, sizeof(InfoSink), nullptr, 0);
        class_addmethod(k, qor::as_method(infosink_list), "infolist", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *sink = static_cast<InfoSink *>(object_alloc(c));
    std::vector<std::string> got;
    sink->got = &got;
    gensym("qortestinfo")->thing = &sink->ob;
    tell("portoffset", {S("innum"), S("Pads"), L(16)});
    tell("inportinfo", {S("Pads"), S("qortestinfo")});
    tell("outportinfo", {S("Synth"), S("qortestinfo")});
    // Unbound before the object is freed, so that the symbol does not keep a pointer to it.
    gensym("qortestinfo")->thing = nullptr;
    object_free(sink);
    const std::string pads = std::to_string(in("Pads")->id);
    const std::string synth = std::to_string(out("Synth")->id);
    EXPECT_EQ(got, (std::vector<std::string>{"infolist Pads qortestmidi " + pads + " 0 16 1 0 1",
                                             "infolist Synth qortestmidi " + synth + " 0 0 1 0 0"}));
}

// Changes settings on both directions, stops, checks the file's text, then frees the layer and
// starts again, so that the values can only have come from the file.
TEST_F(MidiPorts, SettingsSurviveARestartThroughThePreferenceFile) {
    start();
    // The space, semicolon, dollar sign and comma all have a meaning in message text, so this name
    // comes back whole only if it is written in quotes.
    tell("createinport", {S("odd; name $1, x"), S("qortestmidi")});
    tell("portabbrev", {S("innum"), S("Pads"), L(3)});
    tell("portoffset", {S("innum"), S("Pads"), L(32)});
    tell("portenable", {S("Keys"), L(0)});
    tell("mappingenable", {S("Keys"), L(0)});
    tell("portabbrev", {S("outnum"), S("Synth"), L(1)});
    tell("portabbrev", {S("innum"), S("odd; name $1, x"), L(5)});
    sysmidi_stop();
    EXPECT_EQ(DriverWorld::heard.back(), "stop");
    const std::string file = text("midi@qortestmidi.txt");
    // Values of 0 are written too, as the letter of "Keys" shows.
    EXPECT_EQ(file.rfind("qor midi driverselect \"\";\r#SM portabbrev innum Keys 0;\r", 0), 0u)
        << file;
    EXPECT_NE(file.find("#SM createport innum \"odd; name $1, x\";\r"), std::string::npos) << file;
    // The driver's own line goes to "#MD" and comes after the layer's lines for the ports.
    EXPECT_NE(file.find("#SM mappingenable Synth 0 1;\r#MD remember 42;\r"), std::string::npos)
        << file;

    qor::midi::layer_free();
    DriverWorld::heard.clear();
    // The capture must exist before the start, as the file is read during it.
    PostCapture posts;
    start();
    EXPECT_TRUE(posts.lines().empty()) << "every line read back as a message the layer knows";
    EXPECT_EQ(in("Pads")->letter, 3);
    EXPECT_EQ(in("Pads")->offset, 32);
    EXPECT_EQ(in("Keys")->enabled, 0);
    EXPECT_EQ(in("Keys")->mappingenabled, 0);
    EXPECT_EQ(out("Synth")->letter, 1);
    ASSERT_NE(in("odd; name $1, x"), nullptr) << "the port made by message is made again";
    // The letter can only be restored if the port is made before its settings are applied.
    EXPECT_EQ(in("odd; name $1, x")->letter, 5);
    EXPECT_NE(std::find(DriverWorld::heard.begin(), DriverWorld::heard.end(), "remember 42"),
              DriverWorld::heard.end());
}

// The unknown message stands between two good lines: letter 4 comes from the one before it and
// offset 48 from the one after. The last line lacks its arguments and must leave the letter as it
// was.
TEST_F(MidiPorts, ABadPreferenceLineIsReportedAndTheRestStillLoads) {
    put("midi@qortestmidi.txt",
        "qor midi driverselect \"\";\r#SM portabbrev innum Pads 4;\r#SM nosuchmessage 1;\r#SM portoffset innum Pads 48;\r"
        "#SM portabbrev innum;\r");
    PostCapture posts;
    start();
    EXPECT_TRUE(posts.contains("nosuchmessage"));
    EXPECT_EQ(in("Pads")->letter, 4);
    EXPECT_EQ(in("Pads")->offset, 48);
}

// Positions are counted from 1 within each list. A letter is shown as a character, 2 as "b" and 0
// as "-", and the line ends with the port's id and its offset.
TEST_F(MidiPorts, TheConsoleListingNamesEveryPortOfBothLists) {
    start();
    tell("portabbrev", {S("innum"), S("Pads"), L(2)});
    tell("portoffset", {S("innum"), S("Pads"), L(16)});
    PostCapture posts;
    sysmidi_listports();
    std::vector<std::string> got;
    for (const auto &line : posts.lines())
        got.push_back(line.text);
    // Ids are handed out at run time, so the expected text takes them from the ports themselves.
    const auto id = [this](t_midiportinfo *p) { return std::to_string(p->id); };
    EXPECT_EQ(got, (std::vector<std::string>{
                       "input ports", " 1 -- Keys (qortestmidi) - 0 " + id(in("Keys")) + " 0",
                       " 2 -- Pads (qortestmidi) b 0 " + id(in("Pads")) + " 16", "output ports",
                       " 1 -- Synth (qortestmidi) - 0 " + id(out("Synth")) + " 0"}));
}

} // namespace

