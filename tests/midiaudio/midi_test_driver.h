// A MIDI driver made for the tests, loaded by class name as the layer
// loads any driver: two input ports and one output port made in "setup",
// every message the layer sends it noted in order, output bytes looped
// back onto the first input port, and ports made and deleted by message.
#pragma once

#include "midiaudio/midi/midi_layer.h"
#include "tests/files/preferences/settings_home.h"
#include "support/atom_builders.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::midi {

// Gives the tests a driver whose every contact with the layer can be read back.
// make_test_driver_class registers the functions below under message names; when the layer makes
// the object and sends it those messages, they write what arrived into the static lists of
// DriverWorld and take their answers from its flags. MidiLayerTest resets that shared state and
// names this class as the default driver, and a test then sets flags as it needs before calling
// start(). The t_mididriver is the first and only member, so one address serves as both driver and
// object.
struct TestDriver {
    t_mididriver base;
};

// The members are static because the driver's functions are plain callbacks with no pointer to the
// fixture. Values therefore outlive a test, and SetUp has to reset the lists and flags.
struct DriverWorld {
    static inline std::vector<std::string> heard;
    static inline std::vector<std::vector<unsigned char>> sent;
    static inline std::vector<std::string> sent_to; // the port of each send, by name
    static inline bool usable = true;
    static inline bool loops_back = false;
    static inline bool deletes = true;
    static inline TestDriver *last = nullptr;
};

inline void driver_note(const std::string &what) { DriverWorld::heard.push_back(what); }

inline void driver_send(object *, t_midiportinfo *port, qlong count, qlong b1, qlong b2,
                        qlong b3) {
    std::vector<unsigned char> bytes{(unsigned char)b1, (unsigned char)b2, (unsigned char)b3};
    // Three bytes come in as arguments whatever the message length, so a count of 2 cuts {b1, b2,
    // b3} to {b1, b2}. sent and sent_to each gain one entry per call, so the same index describes
    // one send in both.
    bytes.resize(size_t(count));
    DriverWorld::sent.push_back(bytes);
    DriverWorld::sent_to.push_back(port && port->name ? port->name->name : "");
    if (DriverWorld::loops_back)
        sysmidi_enqbigpacket(sysmidi_indextoport(0, 1), bytes.data(), count, 1, 0.0);
}

inline void *test_driver_new() {
    // The lookup uses the same "nobox" namespace that make_test_driver_class registers in, so that
    // function must have run first.
    auto *x = static_cast<TestDriver *>(object_alloc(class_findbyname(gensym("nobox"),
                                                                      gensym("qortestmidi"))));
    if (!x)
        return nullptr;
    x->base.name = gensym("qortestmidi");
    x->base.send = driver_send;
    DriverWorld::last = x;
    // Whether "#SM_DI" is bound matters at the moment of making, so it is noted here and not left
    // for the test to look up later.
    driver_note(gensym("#SM_DI")->thing ? "made, layer known" : "made, no layer");
    return x;
}

// The flag is copied when "mididriverinfo" arrives; changing DriverWorld::usable after that has no
// effect on this object until the message comes again.
inline void test_driver_info(TestDriver *x) { x->base.usable = DriverWorld::usable; }

// Keys is made before Pads, and the 1 or 0 before the flags makes a port an input or an output.
// Ids come from sysmidi_uniqueid, so tests must read them from the port and not assume a number.
inline void test_driver_setup(TestDriver *x, object *layer) {
    driver_note(layer == sysmidi_getinstance() ? "setup" : "setup without the layer");
    const qlong saved = SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED;
    sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("Keys"), &x->base.ob, 1, saved);
    sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("Pads"), &x->base.ob, 1, saved);
    sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("Synth"), &x->base.ob, 0, saved);
}

inline void test_driver_plain(TestDriver *, symbol *s) { driver_note(s->name); }
inline void test_driver_openports(TestDriver *) { driver_note("openports"); }
inline void test_driver_stop(TestDriver *) { driver_note("stop"); }
inline void test_driver_setupdialog(TestDriver *) { driver_note("setupdialog"); }

// The old state comes as an argument but the new one is read from the port, so the port must
// already hold it. Going from 1 to 0 on Keys is noted as "portenable Keys 1 -> 0".
inline void test_driver_portenable(TestDriver *, t_midiportinfo *p, qlong previous) {
    driver_note("portenable " + std::string(p->name->name) + " " + std::to_string(previous) +
                " -> " + std::to_string(int(p->enabled)));
}

// One function serves both create messages and tells them apart by the selector s: "createinport"
// gives 1 for an input, anything else 0. With no arguments only the selector and a space are
// noted.
inline void test_driver_create(TestDriver *x, symbol *s, qlong argc, atom *argv) {
    driver_note(std::string(s->name) + " " + (argc ? atom_getsym(argv)->name : ""));
    if (argc && atom_gettype(argv) == ATOM_SYM)
        sysmidi_createport(sysmidi_uniqueid(), nullptr, atom_getsym(argv), &x->base.ob,
                           s == gensym("createinport"),
                           SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED | SYSMIDI_PORT_BYMESSAGE);
}

// Nothing is deleted here; the driver only answers through result, so a test can refuse a deletion
// by clearing DriverWorld::deletes.
inline void test_driver_delete(TestDriver *, t_midiportinfo *p, qlong isinput, int16_t *result) {
    driver_note("delete " + std::string(p->name->name) + " " + std::to_string(isinput));
    *result = DriverWorld::deletes ? 1 : 0;
}

inline void test_driver_saveprefs(TestDriver *, symbol *receiver, binbuf *b) {
    // "ssl" stands for two symbols and an integer, giving the line "receiver remember 42". The
    // cast matters because a variadic call does not widen a plain int to qlong. Played back, the
    // line reaches test_driver_remember and is noted as "remember 42".
    binbuf_vinsert(b, "ssl", receiver, gensym("remember"), qlong(42));
}

inline void test_driver_remember(TestDriver *, qlong n) {
    driver_note("remember " + std::to_string(n));
}

inline void test_driver_hello(TestDriver *, symbol *, qlong argc, atom *) {
    driver_note("hello " + std::to_string(argc));
}

inline void make_test_driver_class() {
    // The class stays registered between tests, so later SetUp calls stop here and do not register
    // it twice.
    if (class_findbyname(gensym("nobox"), gensym("qortestmidi")))
        return;
    qorclass *c = class_new("qortestmidi", as_method(test_driver_new), nullptr,
                            sizeof(TestDriver), nullptr, 0);
    class_addmethod(c, as_method(test_driver_info), "mididriverinfo", 0);
    // Methods marked ATOM_CANT take raw pointers, such as the layer or a port; those marked
    // ATOM_GIMME take the selector, a count and an atom array. Each marking must match its
    // function's signature.
    class_addmethod(c, as_method(test_driver_setup), "setup", ATOM_CANT, 0);
    class_addmethod(c, as_method(test_driver_openports), "openports", 0);
    class_addmethod(c, as_method(test_driver_stop), "stop", 0);
    class_addmethod(c, as_method(test_driver_setupdialog), "setupdialog", 0);
    class_addmethod(c, as_method(test_driver_portenable), "portenable", ATOM_CANT, 0);
    class_addmethod(c, as_method(test_driver_create), "createinport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(test_driver_create), "createoutport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(test_driver_delete), "deleteinport", ATOM_CANT, 0);
    class_addmethod(c, as_method(test_driver_delete), "deleteoutport", ATOM_CANT, 0);
    class_addmethod(c, as_method(test_driver_saveprefs), "saveprefs", ATOM_CANT, 0);
    class_addmethod(c, as_method(test_driver_remember), "remember", ATOM_LONG, 0);
    class_addmethod(c, as_method(test_driver_hello), "hello", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
}

// A private HOME and the layer started over the test driver; the layer is
// freed after each test as the quit task frees it.
class MidiLayerTest : public SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        make_test_driver_class();
        // Any layer left over goes first, so notes its driver makes while being freed are wiped by
        // the clears that follow.
        qor::midi::layer_free();
        DriverWorld::heard.clear();
        DriverWorld::sent.clear();
        DriverWorld::sent_to.clear();
        DriverWorld::usable = true;
        DriverWorld::loops_back = false;
        DriverWorld::deletes = true;
        saved_default = qor::midi::default_driver_class();
        qor::midi::default_driver_class() = "qortestmidi";
    }
    void TearDown() override {
        // The layer is freed while the test class is still the default and the settings home still
        // stands, undoing SetUp in reverse.
        qor::midi::layer_free();
        qor::midi::default_driver_class() = saved_default;
        SettingsHome::TearDown();
    }
    // Kept apart from SetUp so that a test can change DriverWorld before the driver is made.
    void start() {
        sysmidi_init();
        ASSERT_NE(sysmidi_getinstance(), nullptr);
    }
    // A message to "#SM", as a preference line or the application sends it.
    void tell(const char *selector, std::vector<atom> atoms = {}) {
        // The binding is looked up on each call, so the message goes to the layer alive now. A
        // failed assertion leaves only this helper; the test itself goes on.
        object *layer = gensym("#SM")->thing;
        ASSERT_NE(layer, nullptr);
        typedmess(layer, gensym(selector), int16_t(atoms.size()), atoms.data());
    }
    std::string saved_default;
};

using qor::test::L;
using qor::test::S;

} // namespace qor::test::midi
