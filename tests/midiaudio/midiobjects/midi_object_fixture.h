// MIDI objects made from box text in a patcher over the test driver's
// ports, a recorder on each outlet, and packets run through the poll.
#pragma once

#include "tests/midiaudio/midi_test_driver.h"
#include "tests/objects/storage/storage_fixture.h"

#include "midiaudio/midiaudio_entries.h"

#include "qor/jbox.h"
#include "qor/scheduler.h"

#include <string>
#include <vector>

namespace qor::test::midi {

class MidiObjectsTest : public MidiLayerTest {
protected:
    void SetUp() override {
        MidiLayerTest::SetUp();
        jpatcher_initclass();
        midiaudio_initclasses();
        start();
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = nullptr;
        p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        pound_p->thing = loading;
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        if (p)
            object_free(p);
        for (object *r : recorders)
            object_free(r);
        MidiLayerTest::TearDown();
    }
    object *make(const char *text) {
        object *box = qor::test::make_object_box(p, text);
        return box ? jbox_get_object(box) : nullptr;
    }
    void listen(object *x) {
        for (qlong i = 0; i < outlet_count(x); i++) {
            auto *r = static_cast<qor::test::storage::StorageRecorder *>(
                object_alloc(qor::test::storage::storage_recorder_class()));
            r->outlet = i;
            r->log = &heard;
            recorders.push_back(&r->ob);
            outlet_add(outlet_nth(x, i), r);
        }
    }
    void packet(t_midiportinfo *port, std::vector<unsigned char> bytes) {
        sysmidi_enqbigpacket(port, bytes.data(), qlong(bytes.size()), 1, 0.0);
        poll_all();
    }
    static void poll_all() {
        for (int i = 0; i < 10 && sysmidi_haspacket(); i++)
            sched_poll(1);
    }
    // Two input ports by letter: "Keys" (a, offset 0) and "Pads" (b, 16).
    void lettered_inputs() {
        tell("portabbrev", {S("innum"), S("Keys"), L(1)});
        tell("portabbrev", {S("innum"), S("Pads"), L(2)});
        tell("portoffset", {S("innum"), S("Pads"), L(16)});
        keys = sysmidi_nametoport(gensym("Keys"), 1);
        pads = sysmidi_nametoport(gensym("Pads"), 1);
    }
    t_midiportinfo *keys = nullptr, *pads = nullptr;
    object *p = nullptr;
    std::vector<object *> recorders;
    std::vector<std::string> heard;
};

} // namespace qor::test::midi

namespace qor::test::midi {

// The assistance check of the storage objects' tests, reached from here.
struct Assistance : qor::test::storage::StorageFixture {
    using StorageFixture::expect_assistance;
};

// Every send the driver recorded since the last call, as "port b1 b2 ...".
inline std::vector<std::string> take_sends() {
    std::vector<std::string> out;
    for (size_t i = 0; i < DriverWorld::sent.size(); i++) {
        std::string line = i < DriverWorld::sent_to.size() ? DriverWorld::sent_to[i] : "?";
        for (unsigned char b : DriverWorld::sent[i])
            line += " " + std::to_string(int(b));
        out.push_back(line);
    }
    DriverWorld::sent.clear();
    DriverWorld::sent_to.clear();
    return out;
}

} // namespace qor::test::midi
