// MIDI events on a scheduler's thread, keys on the main thread and edits
// of the table, all at once: every event reads the table under its lock,
// every edit writes under it, and the lookup cache is never seen half
// written (one control's name with another's mappings).
#include "mapping_fixture.h"

#include <atomic>
#include <thread>

namespace qor::test::mapping {
namespace {

class MappingThreads : public MappingTest {};

TEST_F(MappingThreads, MidiKeysAndEditsTogether) {
    param("midi_driven", "0", "0 127");
    param("key_driven", "0", "0 1");
    param("edited", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "midi_driven", 0, 127}), 0);
    ASSERT_EQ(map({"key", "0.modifiers.97.code.key", "key_driven", 0, 1, 1, 1, 0, 1}), 0);
    std::atomic<bool> go{false};
    constexpr int kEvents = 2000;
    std::thread scheduler([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kEvents; i++) {
            midi_eventnotification e{3, 7, static_cast<unsigned char>(i % 128), 0, gensym("Keys"), 0};
            parameter_map_global_midievent(&e);
        }
    });
    go = true;
    for (int i = 0; i < kEvents / 4; i++) {
        key(97, 0, i % 2 == 0);
        // Another mapping of the same control comes and goes: the source
        // dictionary the events walk changes under them, as does the
        // cached look-up.
        ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "edited", 0, 100}), 0);
        ASSERT_EQ(map({"midi", "8.ctrl.0.chan.midi", "edited", 0, 100}), 0);
        dictionary *gone = parameter_mapinfo_todictionary(stored("midi", "edited"), 1);
        ASSERT_EQ(parameter_map_dodelete_direct(p, gone), 0);
        object_free(gone);
    }
    scheduler.join();
    midi(3, 7, 100);
    EXPECT_EQ(value("midi_driven"), 100);
    EXPECT_EQ(stored("midi", "edited"), nullptr) << "its mapping was deleted last";
    EXPECT_EQ(qor::mapping::source_dict(table(), S("midi"), S("8.ctrl.0.chan.midi")), nullptr);
    key(97, 0, true);
    EXPECT_EQ(value("key_driven"), 1);
    EXPECT_EQ(parameter_map_mapcount_forsource(p, S("midi")), 1);
}

} // namespace
} // namespace qor::test::mapping
