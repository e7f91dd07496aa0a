// Parameter mapping over the real MIDI layer and the tests' driver: a
// control change on a mapped input port sets its parameter, and the
// parameter's value goes back, 200 ms after the message, to the output
// whose mapping switch is on, on that port's own channel; the driver
// loops it onto its first input, which has mapping off.
#include "tests/midiaudio/midi_test_driver.h"
#include "tests/parameters/record/record_fixture.h"
#include "tests/patcher/document/light_box.h"

#include "fuzz/fuzz_hub_device.h"
#include "parameters/api/parameter_api.h"
#include "parameters/mapping/parameter_map.h"

#include "qor/dictionary.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"

namespace {

using namespace qor::test::midi;

class MappingOverMidi : public MidiLayerTest {
protected:
    void packet(const char *port, std::vector<unsigned char> bytes) {
        sysmidi_enqbigpacket(sysmidi_nametoport(gensym(port), 1), bytes.data(),
                             qlong(bytes.size()), 1, 0.0);
        for (int i = 0; i < 10 && sysmidi_haspacket(); i++)
            sched_poll(1);
    }
};

TEST_F(MappingOverMidi, AMappedControllerSetsItsParameterAndItsValueComesBackLater) {
    start();
    jpatcher_initclass();
    qor::test::light_box_class();
    parameter_map_init();
    tell("portoffset", {S("innum"), S("Pads"), L(16)});
    tell("portoffset", {S("outnum"), S("Synth"), L(16)});
    tell("mappingenable", {S("Keys"), L(0)});
    tell("mappingenable", {S("Synth"), L(1), L(1)});
    ASSERT_TRUE(sysmidi_has_outgoing_mapping());
    DriverWorld::loops_back = true;

    object *p = qor::fuzz::make_patcher();
    qor::test::record::owner_class();
    object *box = qor::test::make_object_box(p, "param_test_owner");
    ASSERT_NE(box, nullptr);
    param_object *x = param_object_new(jbox_get_object(box));
    ASSERT_NE(x, nullptr);
    object_obex_store(jbox_get_object(box), gensym("_parameter"), x);
    ASSERT_EQ(object_attr_setparse(x, gensym("parameter_range"), "-1 1"), QERR_NONE);
    x->speedlim = 0;
    x->loaded = 1;
    x->longname = gensym("cutoff");
    param_object_loadfn(x);
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("srctype"), gensym("midi"));
    dictionary_appendsym(d, gensym("srcname"), gensym("7.ctrl.18.chan.midi"));
    dictionary_appendsym(d, gensym("dstname"), gensym("cutoff"));
    dictionary_appendfloat(d, gensym("min"), -1);
    dictionary_appendfloat(d, gensym("zod"), 1);
    dictionary_appendlong(d, gensym("flags"), 2);
    ASSERT_EQ(parameter_map_docreate_direct(p, d), 0);
    object_free(d);

    packet("Pads", {0xB2, 7, 127}); // channel 3 of the port counting from 16
    atom a;
    atom *v = &a;
    qlong n = 1;
    ASSERT_EQ(parameter_api_getvalue(p, gensym("cutoff"), &n, &v), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(v), 1);
    EXPECT_TRUE(DriverWorld::sent.empty()) << "not while the control moves";

    advance(199);
    sched_poll(1);
    EXPECT_TRUE(DriverWorld::sent.empty());
    advance(2);
    sched_poll(1);
    ASSERT_EQ(DriverWorld::sent.size(), 1u);
    // Channel 18 is the output's third, as it counts from 16 too.
    EXPECT_EQ(DriverWorld::sent_to, std::vector<std::string>{"Synth"});
    EXPECT_EQ(DriverWorld::sent[0], (std::vector<unsigned char>{0xB2, 7, 127}));
    for (int i = 0; i < 10 && sysmidi_haspacket(); i++)
        sched_poll(1); // the loop back, on an input with mapping off
    ASSERT_EQ(parameter_api_getvalue(p, gensym("cutoff"), &n, &v), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(v), 1);
    object_free(x);
    object_free(p);
}

} // namespace
