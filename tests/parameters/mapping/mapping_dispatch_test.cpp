// What an incoming control does to the parameters it is mapped to: the
// continuous mapping's steps and exponent (inverted ranges too), the four
// trigger modes, pickup waiting for and converging on the parameter,
// relative controllers' increments by range, several mappings of one
// control, controls and mappings without a range, keys from the key
// notifier, and learning for the box with the learning focus.
#include "mapping_fixture.h"
#include "../host_devices.h"
#include "tests/runtime/runtime_fixture.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/message.h"
#include "qor/patcher.h"

#include <algorithm>
#include <cmath>

namespace qor::test::mapping {
namespace {

class MappingDispatch : public MappingTest {};

// Positional input runs 0 to 1 and passes through three stages: rounding to a step, raising to the
// exponent, then spreading from min to zod. For 100..0 with exponent 2, 4 steps and input 0.5, the
// step stays 0.5, the curve gives 0.25, and 100 + 0.25 * -100 is 75. The last case needs its zero
// cutoff: the square root of 1e-17 is about 3.2e-9, which over a range of 100 would miss -50 by
// more than the tolerance.
TEST_F(MappingDispatch, TheContinuousMappingStepsThenCurvesThenSpansTheRange) {
    const struct {
        double min, zod, scale;
        int64_t steps;
        double in, out;
    } cases[] = {
        {0, 1, 1, 0, 0.5, 0.5},
        {0, 100, 1, 4, 0.3, 25},     // steps 4: 0, .25, .5, .75, 1
        {0, 100, 1, 4, 0.375, 50},   // a half rounds away from zero
        {0, 100, 1, 4, 0.9, 100},
        {0, 100, 1, 1, 0.01, 100},   // steps 1: any input is full scale
        {0, 100, 1, 1, 0, 0},
        {0, 100, 2, 0, 0.5, 25},     // exponent 2
        {0, 100, 0.5, 0, 0.25, 50},
        {100, 0, 1, 0, 0.25, 75},    // inverted
        {100, 0, 2, 4, 0.5, 75},     // inverted, stepped and curved
        {-50, 50, 0.5, 0, 1e-17, -50}, // counts as zero: no logarithm of it
    };
    for (const auto &c : cases) {
        parameter_mapinfo m{};
        m.min = c.min;
        m.zod = c.zod;
        m.scale = c.scale;
        m.steps = c.steps;
        EXPECT_NEAR(parameter_map_default_mapping(&m, c.in), c.out, 1e-9)
            << c.min << ".." << c.zod << " ^" << c.scale << " /" << c.steps << " at " << c.in;
    }
    // A null mapping yields plain 0.
    EXPECT_EQ(parameter_map_default_mapping(nullptr, 0.5), 0);
}

TEST_F(MappingDispatch, AControllerSetsItsParametersThroughTheirMappings) {
    param("cutoff", "0", "0 100");
    param("gain", "0", "-10 10");
    // After the range come the flags, exponent, step count, trigger mode, pickup mode and relative
    // mode; the tests below fill in as many as they need. Here the 4 is the step count, so byte 40
    // gives 0.315, which rounds to the first of four steps, 25.
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0, 100, 2, 1, 4}), 0);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "gain", 10, -10}), 0);
    // One event drives both mappings, so each row checks the stepped cutoff and the inverted gain
    // together. Byte 64 is 0.504 of full scale: cutoff rounds to 50, while gain stays continuous
    // at about -0.08.
    const struct {
        unsigned char byte;
        double cutoff, gain;
    } cases[] = {{0, 0, 10}, {40, 25, 10 - 20 * 40 / 127.0}, {64, 50, 10 - 20 * 64 / 127.0},
                 {127, 100, -10}};
    for (const auto &k : cases) {
        cc(7, k.byte);
        EXPECT_NEAR(value("cutoff"), k.cutoff, 1e-6) << int(k.byte);
        EXPECT_NEAR(value("gain"), k.gain, 1e-4) << int(k.byte);
    }
    // Cutoff still holds 100 from the last row; had channel 1 matched the mapping of channel 0,
    // byte 64 would have moved it to 50.
    cc(7, 64, 1);
    EXPECT_EQ(value("cutoff"), 100) << "another channel is another control";
    midi_eventnotification e{3, 7, 0, 0, gensym("Keys"), 0};
    // Only bit 0 of the result says that a mapping took the event, so it is masked out before
    // comparing.
    EXPECT_EQ(parameter_map_source_midi_newevent(&e) & 1, 1) << "handled";
    e.data1 = 9;
    EXPECT_EQ(parameter_map_source_midi_newevent(&e) & 1, 0) << "no mapping uses it";
    atom a;
    atom_setlong(&a, 1);
    EXPECT_EQ(parameter_map_global_sourceevent_flags(S("osc"), S("x"), nullptr, &a, -1, 1), 2)
        << "an unregistered type";
}

TEST_F(MappingDispatch, TriggerModesToggleSwitchCycleAndRetrigger) {
    param("flip", "0", "0 100");
    param("hold", "0", "0 1");
    param("count", "1", "0 3");
    param("down", "1", "0 3");
    param("again", "0", "0 100");
    // The last value picks the trigger mode: 0 toggles between min and zod, 1 is momentary, 2
    // cycles and 3 retriggers.
    ASSERT_EQ(map({"midi", "60.note.0.chan.midi", "flip", 0, 100, 3, 1, 0, 0}), 0);
    ASSERT_EQ(map({"key", "0.modifiers.97.code.key", "hold", 0.25, 0.75, 1, 1, 0, 1}), 0);
    ASSERT_EQ(map({"midi", "61.note.0.chan.midi", "count", 0, 3, 3, 1, 0, 2}), 0);
    // With min 3 above zod 0 the cycle runs downwards, and its wrap goes back to 3.
    ASSERT_EQ(map({"midi", "62.note.0.chan.midi", "down", 3, 0, 3, 1, 0, 2}), 0);
    ASSERT_EQ(map({"midi", "63.note.0.chan.midi", "again", 0, 100, 3, 1, 0, 3}), 0);
    // The downward cycle starts from its own min. The retriggered parameter gets 42, which is
    // neither end of its range, so a toggle or a jump to min or zod would show.
    setvalue("down", 3);
    setvalue("again", 42);

    // The event is a plain function pointer, so the lambdas in the table can't capture anything;
    // all they need must be reachable without the test object.
    struct Step {
        const char *what;
        void (*event)();
        const char *param;
        double after;
    };
    // The steps form one sequence, not independent cases: each expected value builds on what the
    // earlier steps left in the same parameter. Reordering or dropping a row changes the results
    // after it.
    const Step steps[] = {
        {"a note on flips to zod", [] { midi(1, 60, 100); }, "flip", 100},
        {"its note off is ignored", [] { midi(0, 60, 0); }, "flip", 100},
        {"a note on at velocity 0 too", [] { midi(1, 60, 0); }, "flip", 100},
        {"the next note on flips back", [] { midi(1, 60, 9); }, "flip", 0},
        {"key down: zod", [] { key(97, 0, true); }, "hold", 0.75},
        {"key up: min", [] { key(97, 0, false); }, "hold", 0.25},
        {"another modifier is another key", [] { key(97, 2, true); }, "hold", 0.25},
        {"cycle up", [] { midi(1, 61, 1); }, "count", 1},
        {"cycle up", [] { midi(1, 61, 1); }, "count", 2},
        {"cycle up", [] { midi(1, 61, 1); }, "count", 3},
        {"cycle wraps to min", [] { midi(1, 61, 1); }, "count", 0},
        {"cycle ignores a note off", [] { midi(0, 61, 1); }, "count", 0},
        {"cycle down", [] { midi(1, 62, 1); }, "down", 2},
        {"cycle down", [] { midi(1, 62, 1); }, "down", 1},
        {"cycle down", [] { midi(1, 62, 1); }, "down", 0},
        {"cycle down wraps to min", [] { midi(1, 62, 1); }, "down", 3},
        {"retrigger keeps the value", [] { midi(1, 63, 1); }, "again", 42},
    };
    for (const Step &s : steps) {
        s.event();
        EXPECT_EQ(value(s.param), s.after) << s.what;
    }
    // Cycle on a Float parameter toggles; unknown modes leave it alone.
    parameter_mapinfo *m = stored("midi", "flip");
    ASSERT_NE(m, nullptr);
    // The trigger mode is changed in the stored mapping itself, so the next note already uses it.
    // The table above left flip at 0, hence the toggle to 100.
    m->trigger = 2;
    midi(1, 60, 1);
    EXPECT_EQ(value("flip"), 100);
    m->trigger = 7;
    midi(1, 60, 1);
    EXPECT_EQ(value("flip"), 100);
    // Starts outside the mapping's range, so a 0 afterwards proves that the call wrote it.
    double out = -1;
    m->trigger = 1;
    EXPECT_EQ(parameter_map_default_trigger(m, &out, 0), 0);
    EXPECT_EQ(out, 0) << "momentary: min at zero";
    // Zero means success here; a null mapping is reported as an error.
    EXPECT_NE(parameter_map_default_trigger(nullptr, &out, 1), 0);
}

TEST_F(MappingDispatch, PickupWaitsForTheControlToReachTheParameterAndScaleConverges) {
    param("wait", "0", "0 100");
    // The trailing 1 selects pickup. With the parameter at 50, bytes 10 and 30 stand for 7.9 and
    // 23.6 and are held back; byte 100 stands for 78.7, past the parameter, and takes hold. From
    // then on a move down to 70.9 follows at once.
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "wait", 0, 100, 2, 1, 0, 0, 1}), 0);
    setvalue("wait", 50);
    cc(7, 10);
    EXPECT_EQ(value("wait"), 50) << "below the parameter: waiting";
    cc(7, 30);
    EXPECT_EQ(value("wait"), 50) << "still below";
    cc(7, 100);
    EXPECT_NEAR(value("wait"), 100 * 100 / 127.0, 1e-6) << "crossed it: picked up";
    cc(7, 90);
    EXPECT_NEAR(value("wait"), 100 * 90 / 127.0, 1e-6) << "and follows";

    param("scale", "0", "0 100");
    // The trailing 2 selects the scaling pickup, which moves the parameter on every input instead
    // of waiting for the control to reach it.
    ASSERT_EQ(map({"midi", "8.ctrl.0.chan.midi", "scale", 0, 100, 2, 1, 0, 0, 2}), 0);
    setvalue("scale", 50);
    parameter_mapinfo *m = stored("midi", "scale");
    // The parameter's 50 as a fraction of its 0..100 range, the scale on which control and
    // parameter are compared.
    const double f = 0.5;
    // Expected mix of input x and parameter position: the weight k of the parameter is 0.81 when
    // they meet and grows with their distance. For byte 102, x is 0.803, k is 0.837 and the result
    // 0.549, so the parameter moves from 50 to about 54.9 rather than jumping to 80.3.
    const auto blend = [](double x, double at) {
        const double k = 0.9 * (0.1 * std::fabs(x - at) + 0.9);
        return (1 - k) * x + k * at;
    };
    // The previous input gives the direction of travel, and its side of the parameter decides the
    // case. From 0.2 to 0.803 passes 0.5, so the control takes over; from 0.7 to 0.803 moves away,
    // so the values are blended. An unchanged input uses a fixed weight of 0.9 for the parameter,
    // giving about 46.97.
    const struct {
        const char *what;
        double last;
        unsigned char byte;
        double after; // the parameter, 0..100
    } cases[] = {
        {"moving up below it: a small step up", 0, 25, 100 * (f + 0.002)},
        {"moving down above it: a small step down", 1, 102, 100 * (f - 0.002)},
        {"moving up above it: blended toward it", 0.7, 102, 100 * blend(102 / 127.0, f)},
        {"moving down below it: blended", 0.3, 25, 100 * blend(25 / 127.0, f)},
        {"not moving", 25 / 127.0, 25, 100 * (0.9 * f + 0.09999999999999998 * 25 / 127.0)},
        {"crossing it: the control's own value", 0.2, 102, 100 * 102 / 127.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setvalue("scale", 50);
        // Both the parameter and the remembered input are reset for each case, because the
        // previous event changed both.
        m->last = c.last;
        cc(8, c.byte);
        EXPECT_NEAR(value("scale"), c.after, 1e-6);
        // What is kept is the raw position of the control, not the blended output; the next
        // event's direction is judged from it.
        EXPECT_DOUBLE_EQ(m->last, c.byte / 127.0) << "the input itself is remembered";
    }
}

TEST_F(MappingDispatch, RelativeControllersStepByTheirCodeAndTheMappingsRange) {
    // One step is a hundredth of each of these ranges, so code 2 in mode 1 on 0..10 moves the
    // parameter from 5 by 4 * 0.1 to 5.4.
    const struct {
        const char *range;
        double unit; // one step
    } ranges[] = {{"0 100", 1}, {"0 10", 0.1}, {"0 1", 0.01}};
    // The modes differ in how a byte encodes a signed offset: mode 1 counts down from 128 for
    // negatives, mode 2 is centred on 64 and mode 3 on 16. Thus 122, 58 and 10 all mean -6.
    // Offsets of 1, 2, 3 and 6 give 1, 4, 8 and 20 steps, while the centre and offsets of 7 are
    // ignored.
    const struct {
        int32_t mode;
        unsigned char byte;
        double steps; // 0: ignored
    } codes[] = {
        {1, 1, 1},    {1, 2, 4},    {1, 3, 8},   {1, 6, 20},  {1, 127, -1}, {1, 126, -4},
        {1, 122, -20}, {1, 64, 0},  {1, 7, 0},   {2, 65, 1},  {2, 66, 4},   {2, 63, -1},
        {2, 58, -20}, {2, 64, 0},   {2, 71, 0},  {3, 17, 1},  {3, 22, 20},  {3, 15, -1},
        {3, 10, -20}, {3, 16, 0},   {3, 9, 0},
    };
    // Each combination gets its own parameter and controller, so no earlier mapping can respond.
    // The 63 combinations use numbers 0 to 62, which fit a MIDI data byte.
    int n = 0;
    for (const auto &r : ranges) {
        for (const auto &c : codes) {
            SCOPED_TRACE(std::string(r.range) + " mode " + std::to_string(c.mode) + " byte " +
                         std::to_string(c.byte));
            const std::string name = "rel" + std::to_string(n);
            // The increment belongs here, after the name was built, so that parameter and
            // controller share one number.
            const std::string src = std::to_string(n++) + ".ctrl.0.chan.midi";
            param(name.c_str(), "0", r.range);
            double lo = 0, hi = 0;
            std::sscanf(r.range, "%lf %lf", &lo, &hi);
            ASSERT_EQ(map({"midi", src.c_str(), name.c_str(), lo, hi, 2, 1, 0, 0, 0, c.mode}), 0);
            // Starting in the middle leaves room for 20 steps either way, so clipping at the ends
            // can't hide a wrong increment.
            const double mid = (lo + hi) / 2;
            setvalue(name.c_str(), mid);
            // The conversion stops at the first dot, which leaves just the controller number from
            // the source name.
            midi(3, static_cast<unsigned char>(std::stoi(src)), c.byte);
            EXPECT_NEAR(value(name.c_str()), mid + c.steps * r.unit, 1e-9);
        }
    }
}

TEST_F(MappingDispatch, AWaitingMappingEndsTheEventForThoseAfterIt) {
    param("first", "0", "0 100");
    param("waiting", "0", "0 100");
    param("after", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "first", 0, 100}), 0);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "waiting", 0, 100, 2, 1, 0, 0, 1}), 0);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "after", 0, 100}), 0);
    // Byte 63 stands for about 49.6, short of 90, so the second mapping has to wait. Mappings run
    // in the order they were added, and the third is cut off by it.
    setvalue("waiting", 90);
    cc(7, 127 / 2);
    EXPECT_NEAR(value("first"), 100 * 63 / 127.0, 1e-6) << "set before the waiting one";
    EXPECT_EQ(value("waiting"), 90);
    EXPECT_EQ(value("after"), 0) << "not reached";
}

// A parameter or a mapping without a range gives pickup and relative
// mode nothing to divide by: that mapping ignores the input, and the
// parameter never sees a value that is not a number.
TEST_F(MappingDispatch, AMappingWithoutARangeIgnoresTheInputInsteadOfSettingNaN) {
    param("flat", "0", "0 100");
    param("rel", "0", "0 100");
    param("other", "0", "0 100");
    // Min equals zod in this pickup mapping and in the relative one below. Both come before the
    // ordinary mapping on purpose: unlike a waiting pickup, they must not end the event for those
    // after them.
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "flat", 30, 30, 2, 1, 0, 0, 1}), 0);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "rel", 40, 40, 2, 1, 0, 0, 0, 1}), 0);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "other", 0, 100}), 0);
    setvalue("flat", 10);
    setvalue("rel", 20);
    for (unsigned char byte : {1, 2, 127}) { // codes relative mode 1 takes
        cc(7, byte);
        EXPECT_EQ(value("flat"), 10) << int(byte);
        EXPECT_EQ(value("rel"), 20) << int(byte);
        EXPECT_NEAR(value("other"), 100 * byte / 127.0, 1e-6) << "the others still follow";
    }
}

// Inside the audio plug-in wrapper the host maps the device's parameters:
// its table takes no events; inside another host's device it does.
TEST_F(MappingDispatch, ATableInsideThePlugInWrapperIgnoresEvents) {
    // The expected value also serves as the expected handled flag: 0 means the event was refused,
    // 100 that byte 127 reached the parameter.
    const struct {
        const char *host;
        double after;
    } hosts[] = {{"qortilde_plugdevice", 0}, {"liveowner", 100}};
    for (const auto &h : hosts) {
        SCOPED_TRACE(h.host);
        // The fixture's patcher is replaced for each host, and it becomes a device before the
        // parameter and its mapping are added to it.
        p = patcher();
        host::make_device(p, h.host);
        param("cutoff", "0", "0 100");
        ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0, 100}), 0);
        midi_eventnotification e{3, 7, 127, 0, gensym("Keys"), 0};
        EXPECT_EQ(parameter_map_source_midi_newevent(&e) & 1, h.after ? 1 : 0);
        EXPECT_EQ(value("cutoff"), h.after);
    }
}

TEST_F(MappingDispatch, KeysReachTheirMappingsThroughTheKeyNotifier) {
    param("hold", "0", "0 10");
    ASSERT_EQ(map({"key", "2.modifiers.-7.code.key", "hold", 2, 8, 1, 1, 0, 1}), 0);
    parameter_map_init();
    // The notifier is looked up through its symbol after the init call, and the events are sent
    // through it rather than straight to the mapping code.
    object *notifier = static_cast<object *>(gensym("##eventnotifier##")->thing);
    ASSERT_NE(notifier, nullptr);
    parameter_map_frompatcher(p, 1);
    // character, X key code, modifiers (Shift and Caps Lock), the program's code
    qlong words[4] = {127, 22, 2 | 256, -7};
    object_notify(notifier, S("key"), words);
    EXPECT_EQ(value("hold"), 8);
    object_notify(notifier, S("keyup"), words);
    EXPECT_EQ(value("hold"), 2);
    words[2] = 0;
    object_notify(notifier, S("key"), words);
    EXPECT_EQ(value("hold"), 2) << "Backspace without Shift is another key";
}

// A view standing in for a patcher view: it keeps the learning focus box
// and hears the mapping messages.
struct FocusView {
    object ob;
    object *patcher;
    object *focus;
    std::vector<std::string> *heard;
};

// Reads are not logged, so the test can compare the recorded messages exactly.
void *focusview_get(FocusView *x) { return x->focus; }
void *focusview_set(FocusView *x, object *box) {
    x->focus = box;
    x->heard->push_back("setlearningfocusbox");
    return nullptr;
}
void *focusview_repaint(FocusView *x) {
    x->heard->push_back("repaintlearningfocusbox");
    return nullptr;
}
void *focusview_mode(FocusView *x, qlong on, symbol *kind, void *) {
    x->heard->push_back("mappingenabled " + std::to_string(on) + " " + kind->name);
    return nullptr;
}
// Unlinks through the stored patcher, which must therefore still exist when the view is freed.
void focusview_free(FocusView *x) { jpatcher_unlinkview(x->patcher, &x->ob); }

// The static local registers the class a single time, however often it is asked for. There is no
// constructor, so whoever allocates a view fills in its patcher and log before linking it.
qorclass *focusview_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("mapping_test_focus_view", nullptr, qor::as_method(focusview_free),
                                sizeof(FocusView), nullptr, 0);
        class_addmethod(k, qor::as_method(focusview_get), "getlearningfocusbox", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(focusview_set), "setlearningfocusbox", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(focusview_repaint), "repaintlearningfocusbox", ATOM_CANT,
                        0);
        class_addmethod(k, qor::as_method(focusview_mode), "mappingenabled", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// A client of the table: what the mappings window would hear.
struct Client {
    object ob;
    std::vector<std::string> *heard;
};
// The data is read as a symbol for updatefilter alone; for other messages only the name is
// recorded.
void *client_notify(Client *x, symbol *, symbol *message, void *, void *data) {
    x->heard->push_back(std::string(message->name) +
                        (message == gensym("updatefilter") ? std::string(" ") +
                                                                 static_cast<symbol *>(data)->name
                                                           : ""));
    return nullptr;
}
qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("mapping_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, qor::as_method(client_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

TEST_F(MappingDispatch, InMappingModeTheNextControlIsLearntForTheFocusBox) {
    param_object *cutoff = param("cutoff", "0", "-5 5");
    object *cutoff_box = parameter_api_box_fromparamname(p, S("cutoff"));
    ASSERT_NE(cutoff_box, nullptr);
    std::vector<std::string> heard;
    auto *view = static_cast<FocusView *>(object_alloc(focusview_class()));
    view->patcher = p;
    view->heard = &heard;
    jpatcher_linkview(p, &view->ob);
    auto *client = static_cast<Client *>(object_alloc(client_class()));
    std::vector<std::string> told;
    client->heard = &told;
    // Attached before mapping mode is switched on, or the client would miss the updatefilter
    // message expected next.
    object_attach_byptr_register(client, table(), gensym("nobox"));

    ASSERT_EQ(parameter_map_mappingenabled(p, S("midi"), 1), 0);
    EXPECT_EQ(told, std::vector<std::string>{"updatefilter midi"});
    parameter_map_setlearning_forparameter(p, S("cutoff"));
    EXPECT_EQ(view->focus, cutoff_box);
    EXPECT_EQ(parameter_map_getlearningbox(p), cutoff_box);

    object *c = jpatcher_get_controller(p);
    // The undo depth is compared with this: learning a control adds one record, repeating that
    // control adds none, and replacing it by another adds a second.
    const size_t before = jpatchercontroller_undomanager(c)->u_undostack->size();
    midi_eventnotification e{3, 7, 127, 0, gensym("Keys"), 0};
    EXPECT_EQ(parameter_map_source_midi_newevent(&e) & 1, 1);
    ASSERT_NE(stored("midi", "cutoff"), nullptr) << "learnt";
    EXPECT_EQ(stored("midi", "cutoff")->srcname, S("7.ctrl.0.chan.midi"));
    EXPECT_EQ(stored("midi", "cutoff")->min, -5) << "the parameter's range";
    EXPECT_EQ(stored("midi", "cutoff")->zod, 5);
    EXPECT_EQ(stored("midi", "cutoff")->flags, 2u);
    EXPECT_EQ(value("cutoff"), 0) << "learning sets nothing";
    EXPECT_EQ(jpatchercontroller_undomanager(c)->u_undostack->size(), before + 1);

    parameter_map_source_midi_newevent(&e);
    EXPECT_EQ(value("cutoff"), 5) << "the learnt control also drives it";
    e.data1 = 8;
    parameter_map_source_midi_newevent(&e);
    EXPECT_EQ(stored("midi", "cutoff")->srcname, S("8.ctrl.0.chan.midi")) << "replaced";
    EXPECT_EQ(jpatchercontroller_undomanager(c)->u_undostack->size(), before + 2);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(stored("midi", "cutoff")->srcname, S("7.ctrl.0.chan.midi"));

    EXPECT_EQ(key(97, 0, true) & 1, 0) << "a key is no MIDI control: not learnt";
    EXPECT_EQ(stored("key", "cutoff"), nullptr);

    // Drops what the focus change and the learning logged so far, so that the queued repaint alone
    // is compared. Several events came before the queues are drained, yet they lead to a single
    // repaint.
    heard.clear();
    drain_queues();
    EXPECT_EQ(heard, std::vector<std::string>{"repaintlearningfocusbox"}) << "once per burst";
    EXPECT_NE(std::find(told.begin(), told.end(), "updatewindow"), told.end());

    ASSERT_EQ(parameter_map_mappingenabled(p, S(""), 0), 0);
    EXPECT_EQ(heard.back(), "mappingenabled 0 ");
    parameter_map_setlearning_forparameter(p, nullptr);
    EXPECT_EQ(view->focus, cutoff_box) << "no learning focus outside mapping mode";
    // Controller 9 has no mapping, so in mapping mode it would have replaced 7 for the box that
    // still has the focus.
    e.data1 = 9;
    parameter_map_source_midi_newevent(&e);
    EXPECT_EQ(stored("midi", "cutoff")->srcname, S("7.ctrl.0.chan.midi")) << "mode off";
    // Client and view hold pointers to the local logs, so both are freed before those go out of
    // scope.
    object_free(client);
    object_free(view);
    (void)cutoff;
}

} // namespace
} // namespace qor::test::mapping
