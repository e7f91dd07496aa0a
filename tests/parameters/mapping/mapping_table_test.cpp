// The mapping table and its edits against the patcher's editing
// controller: replacing a parameter's mapping in one undo step, deleting,
// updating with the range clamped, switching, deleting several or all,
// learning on another thread (the table at once, the undo step later on
// the main thread), and the table following its parameters through
// retyping, deleting, renaming and a narrowed range.
#include "mapping_fixture.h"
#include "tests/runtime/runtime_fixture.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/linklist.h"

#include <algorithm>
#include <thread>

namespace qor::test::mapping {
namespace {

// Adds the patcher's editing controller to the mapping fixture, with helpers that reduce the table
// to short strings, so that a whole state can be compared in one line.
class MappingTable : public MappingTest {
protected:
    // The base set-up has to run first, because the controller is looked up from the patcher it
    // prepares.
    void SetUp() override {
        MappingTest::SetUp();
        c = jpatcher_get_controller(p);
        ASSERT_NE(c, nullptr);
    }
    // The depth of the undo stack. Tests compare it before and after an edit and not with a fixed
    // number, as the mappings made while setting up may have added steps of their own.
    size_t steps() const { return jpatchercontroller_undomanager(c)->u_undostack->size(); }
    // Fills in a record by hand without touching the table, for calls that take one directly.
    // Fields not set here, the trigger among them, stay zero from the initialiser.
    parameter_mapinfo record(const char *type, const char *src, const char *dst, double min = 0,
                             double zod = 1) {
        parameter_mapinfo r{};
        r.patcher = p;
        r.srctype = S(type);
        r.srcname = S(src);
        r.dstname = S(dst);
        r.min = min;
        r.zod = zod;
        r.scale = 1;
        r.active = 1;
        r.flags = 2;
        return r;
    }
    // Gives "-" when the parameter has no mapping of that type, so several lookups can be joined
    // into one string and a missing entry still shows.
    std::string src(const char *type, const char *dst) {
        parameter_mapinfo *m = stored(type, dst);
        return m ? m->srcname->name : "-";
    }
    // The parameters one control drives, in the source dictionary's order.
    std::string driven(const char *type, const char *source) {
        dictionary *d = qor::mapping::source_dict(table(), S(type), S(source));
        std::string out;
        for (qlong i = 0, n = d ? dictionary_getentrycount(d) : 0; i < n; i++)
            out += std::string(out.empty() ? "" : " ") + dictionary_getorderedkey(d, i)->name;
        return out;
    }
    // Takes a record off the fixture's list without freeing it, for records whose life ends
    // elsewhere. The record must be on the list, since erasing the end iterator is undefined.
    void forget(param_object *x) { records.erase(std::find(records.begin(), records.end(), x)); }
    object *c = nullptr;
};

// A parameter holds one mapping per source type, so creating a second midi mapping for "cutoff"
// removes the first. Both halves have to share a step: otherwise one undo would leave the
// parameter with no mapping at all.
TEST_F(MappingTable, ReplacingAParametersMappingIsOneUndoStep) {
    param("cutoff");
    parameter_map *t = table();
    const size_t before = steps();
    // The range 10 to 90 differs from the default 0 to 1 of the second record, so the undo below
    // can show that the settings return along with the source name.
    parameter_mapinfo first = record("midi", "7.ctrl.0.chan.midi", "cutoff", 10, 90);
    ASSERT_EQ(qor::mapping::docreate(t, &first), 0);
    EXPECT_EQ(steps(), before + 1);
    parameter_mapinfo second = record("midi", "8.ctrl.0.chan.midi", "cutoff");
    ASSERT_EQ(qor::mapping::docreate(t, &second), 0);
    EXPECT_EQ(steps(), before + 2) << "the delete and the create are one step";
    EXPECT_EQ(src("midi", "cutoff"), "8.ctrl.0.chan.midi");
    // The table can also be reached from the source side, and that side must drop the old entry
    // too, or the old control would go on moving the parameter.
    EXPECT_EQ(driven("midi", "7.ctrl.0.chan.midi"), "") << "the old control drives nothing";
    EXPECT_EQ(parameter_map_mapcount_forsource(p, S("midi")), 1);

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(src("midi", "cutoff"), "7.ctrl.0.chan.midi");
    EXPECT_EQ(stored("midi", "cutoff")->zod, 90) << "with its settings";
    EXPECT_EQ(driven("midi", "8.ctrl.0.chan.midi"), "");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(src("midi", "cutoff"), "8.ctrl.0.chan.midi");
    parameter_mapinfo nowhere = record("osc", "x", "cutoff");
    EXPECT_EQ(qor::mapping::docreate(t, &nowhere), -1) << "an unregistered type";
}

// Mappings are counted by type and grouped by control: one controller drives two parameters, and
// one of these has a key mapping as well. Deleting them one by one checks that a shared control
// keeps its other target, and that the type's entry goes only with its last mapping.
TEST_F(MappingTable, OneControlDrivesSeveralAndTheLastMappingOfATypeTakesTheTypeAlong) {
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "reso"}), 0);
    ASSERT_EQ(map({"key", "0.modifiers.-2.code.key", "reso", 0, 1, 1}), 0);
    EXPECT_EQ(driven("midi", "7.ctrl.0.chan.midi"), "cutoff reso");
    EXPECT_EQ(parameter_map_mapcount_forsource(p, S("midi")), 2);
    EXPECT_EQ(parameter_map_mapcount_forsource(p, S("key")), 1);

    // The description is made from the stored record before the delete, so it can be used again
    // afterwards to show that a second delete fails. The caller frees it.
    dictionary *gone = parameter_mapinfo_todictionary(stored("midi", "cutoff"), 1);
    ASSERT_EQ(parameter_map_dodelete_direct(p, gone), 0);
    EXPECT_EQ(parameter_map_dodelete_direct(p, gone), -1) << "no longer there";
    object_free(gone);
    EXPECT_EQ(driven("midi", "7.ctrl.0.chan.midi"), "reso") << "still reached by its control";
    gone = parameter_mapinfo_todictionary(stored("midi", "reso"), 1);
    ASSERT_EQ(parameter_map_dodelete_direct(p, gone), 0);
    object_free(gone);
    EXPECT_EQ(parameter_map_mapcount_forsource(p, S("midi")), 0);
    EXPECT_FALSE(dictionary_hasentry(table()->table, S("midi"))) << "the type entry went";
    EXPECT_TRUE(dictionary_hasentry(table()->table, S("key")));
    EXPECT_EQ(qor::mapping::source_dict(table(), S("midi"), S("7.ctrl.0.chan.midi")), nullptr)
        << "nor does the lookup cache keep it";
}

// Clamping happens only when the range itself changes. The mapping starts at -10 to 50 on a
// parameter of 0 to 100, and editing just the exponent leaves the -10 alone. Asking for -50 to 150
// stores 0 to 100; asking for 120 to 30 stores 100 to 30, each end clamped separately so that the
// inversion survives.
TEST_F(MappingTable, UpdatesCopyTheSettingsAndClampAChangedRangeIntoTheParameters) {
    param("cutoff", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", -10, 50}), 0);
    // A copy and not the pointer, because the update changes what the table holds and the old
    // settings are still needed to describe the edit.
    parameter_mapinfo old = *stored("midi", "cutoff");
    struct Case {
        const char *what;
        double min, zod, scale;
        int32_t trigger;
        qerr result;
        double stored_min, stored_zod, stored_scale;
    } cases[] = {
        {"nothing changes", -10, 50, 1, 0, -1, -10, 50, 1},
        {"only the exponent: the range stays as it was", -10, 50, 2, 0, 0, -10, 50, 2},
        {"a new range is clamped", -50, 150, 2, 0, 0, 0, 100, 2},
        {"inverted and clamped", 120, 30, 2, 0, 0, 100, 30, 2},
        {"the trigger mode alone", 100, 30, 2, 2, 0, 100, 30, 2},
    };
    // The rows build on one another: each starts from what the last one stored, so their order
    // matters. An update that changes nothing returns -1 and must add no undo step.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        parameter_mapinfo changed = old;
        changed.min = k.min;
        changed.zod = k.zod;
        changed.scale = k.scale;
        changed.trigger = k.trigger;
        const size_t before = steps();
        EXPECT_EQ(parameter_map_updatemap(p, &old, &changed), k.result);
        EXPECT_EQ(steps(), before + (k.result == 0 ? 1 : 0));
        parameter_mapinfo *now = stored("midi", "cutoff");
        EXPECT_EQ(now->min, k.stored_min);
        EXPECT_EQ(now->zod, k.stored_zod);
        EXPECT_EQ(now->scale, k.stored_scale);
        old = *now;
    }
    EXPECT_EQ(stored("midi", "cutoff")->trigger, 2);
    // Undoes only the last row, the one that set the trigger to 2.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(stored("midi", "cutoff")->trigger, 0) << "undo puts the settings back";
    // The old and new records must describe the same mapping. A different source name is refused
    // here; changing it is the work of parameter_map_updatesrcdst, tested next.
    parameter_mapinfo other = old;
    other.srcname = S("8.ctrl.0.chan.midi");
    EXPECT_EQ(parameter_map_updatemap(p, &old, &other), -1) << "two different mappings";
}

// The fourth argument says what the text replaces: 0 the source, 1 the parameter. The text is in
// the readable form, so "CC#9/2" is stored as "9.ctrl.1.chan.midi", with the channel counted from
// 0.
TEST_F(MappingTable, SourcesAndParametersChangeByTheirTypedNamesInOneStep) {
    param("cutoff");
    param("reso");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    parameter_mapinfo *now = nullptr;
    const size_t before = steps();
    ASSERT_EQ(parameter_map_updatesrcdst(p, stored("midi", "cutoff"), S("CC#9/2"), 0, &now), 0);
    EXPECT_EQ(steps(), before + 1);
    ASSERT_NE(now, nullptr);
    // The pointer handed back is the table's own record and not a copy, so later calls can pass it
    // on directly.
    EXPECT_EQ(now, stored("midi", "cutoff"));
    EXPECT_EQ(src("midi", "cutoff"), "9.ctrl.1.chan.midi");
    // Both refusals pass null for the result, which is allowed, and have to leave the mapping as
    // it was for the next change.
    EXPECT_EQ(parameter_map_updatesrcdst(p, now, S("CC#900"), 0, nullptr), -1) << "refused text";
    EXPECT_EQ(parameter_map_updatesrcdst(p, now, S("nobody"), 1, nullptr), -1) << "no parameter";
    ASSERT_EQ(parameter_map_updatesrcdst(p, now, S("reso"), 1, &now), 0);
    EXPECT_EQ(src("midi", "cutoff"), "-");
    EXPECT_EQ(src("midi", "reso"), "9.ctrl.1.chan.midi");
    // Two undos, one for each change that succeeded; the refused ones added nothing to the stack.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(src("midi", "cutoff"), "7.ctrl.0.chan.midi");
    EXPECT_EQ(src("midi", "reso"), "-");
}

// The record is a copy that serves to find the mapping, so it can be used both to switch off and
// to switch on again. A full controller value, 127 / 127 = 1, reaches the top of the range, 100,
// only while the mapping is active.
TEST_F(MappingTable, SwitchingAMappingIsNoUndoStepAndStopsItsEvents) {
    param("cutoff");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0, 100}), 0);
    const size_t before = steps();
    parameter_mapinfo r = *stored("midi", "cutoff");
    ASSERT_EQ(parameter_map_active(p, &r, 0), 0);
    EXPECT_EQ(steps(), before);
    cc(7, 127);
    EXPECT_EQ(value("cutoff"), 0) << "switched off";
    ASSERT_EQ(parameter_map_active(p, &r, 1), 0);
    cc(7, 127);
    EXPECT_EQ(value("cutoff"), 100);
    // With another parameter name the record matches no mapping, and the call fails.
    r.dstname = S("nobody");
    EXPECT_EQ(parameter_map_active(p, &r, 0), -1);
}

TEST_F(MappingTable, DeletingSeveralOrAllIsOneStepThatUndoes) {
    param("a");
    param("b");
    param("c");
    ASSERT_EQ(map({"midi", "1.ctrl.0.chan.midi", "a"}), 0);
    ASSERT_EQ(map({"midi", "2.ctrl.0.chan.midi", "b"}), 0);
    ASSERT_EQ(map({"key", "0.modifiers.97.code.key", "c", 0, 1, 1}), 0);
    linklist *some = linklist_new();
    linklist_flags(some, 1);
    // The list holds the table's own records, so the deletion works on the very entries it
    // removes, and the pointers must not be used after it.
    linklist_append(some, stored("midi", "a"));
    linklist_append(some, stored("key", "c"));
    const size_t before = steps();
    ASSERT_EQ(parameter_map_deletemaps(p, some), 0);
    object_free(some);
    EXPECT_EQ(steps(), before + 1);
    // Reads as "-" for a, the source still mapped to b, and "-" for c: the mapping left out of the
    // list is untouched.
    EXPECT_EQ(src("midi", "a") + src("midi", "b") + src("key", "c"), "-2.ctrl.0.chan.midi-");
    // A null list stands for all mappings. Only the one for b is left, and removing it is a step
    // of its own.
    ASSERT_EQ(parameter_map_deletemaps(p, nullptr), 0);
    EXPECT_EQ(steps(), before + 2);
    // When nothing is mapped the result is null and not an empty list, so callers have to check
    // before asking for its size.
    EXPECT_EQ(parameter_map_getmaps(table(), S("all")), nullptr);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(src("midi", "b"), "2.ctrl.0.chan.midi") << "all of them back";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(src("midi", "a") + " " + src("key", "c"), "1.ctrl.0.chan.midi 0.modifiers.97.code.key");
    linklist *all = parameter_map_getmaps(table(), S("all"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(linklist_getsize(all), 3);
    object_free(all);
    EXPECT_EQ(parameter_map_deletemaps(patcher(), nullptr), -1) << "a patcher without a table";
}

// MIDI arrives on the scheduler's thread: what it teaches changes the
// table at once, and the undo step waits for the main thread.
TEST_F(MappingTable, ALearntMappingFromAnotherThreadIsRecordedLaterOnTheMainThread) {
    param("cutoff", "0", "-20 20");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    // Runs whatever the mapping above left waiting, so that only the learnt mapping can change the
    // count taken next.
    drain_queues();
    const size_t before = steps();
    parameter_mapinfo learnt = record("midi", "9.ctrl.0.chan.midi", "cutoff");
    // Neither 0 nor -1, so the check below cannot pass unless the thread stored a result.
    qerr result = -2;
    // The join comes before any check, so the table is not read while the other thread writes it.
    // The queue has not been drained by then, which lets the test see the table changed and the
    // undo stack still as it was.
    std::thread([&] { result = qor::mapping::create_learnt(table(), &learnt); }).join();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(src("midi", "cutoff"), "9.ctrl.0.chan.midi") << "at once";
    // The record asked for 0 to 1, but a learnt mapping takes the full range of the parameter it
    // is bound to.
    EXPECT_EQ(stored("midi", "cutoff")->min, -20) << "from the parameter's range";
    EXPECT_EQ(stored("midi", "cutoff")->zod, 20);
    EXPECT_EQ(steps(), before);
    drain_queues();
    EXPECT_EQ(steps(), before + 1) << "one step, replacing the old mapping";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(src("midi", "cutoff"), "7.ctrl.0.chan.midi");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(src("midi", "cutoff"), "9.ctrl.0.chan.midi");

    parameter_mapinfo bad = record("midi", "9.ctrl.0.chan.midi", "nobody");
    EXPECT_EQ(qor::mapping::create_learnt(table(), &bad), -1) << "no such parameter";
    bad = record("midi", "", "cutoff");
    EXPECT_EQ(qor::mapping::create_learnt(table(), &bad), -1) << "no source name";
}

// One parameter has two mappings, an upright one of 10 to 90 and an inverted one of 80 to 20, so
// every change has to reach both types and keep the direction of each.
TEST_F(MappingTable, MappingsFollowTheirParameterThroughRenamingNarrowingAndDeleting) {
    param_object *cutoff = param("cutoff", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 10, 90}), 0);
    ASSERT_EQ(map({"key", "0.modifiers.97.code.key", "cutoff", 80, 20, 1}), 0);

    object_attr_setsym(cutoff, S("parameter_longname"), S("Level"));
    EXPECT_EQ(src("midi", "cutoff") + " " + src("key", "cutoff"), "- -");
    EXPECT_EQ(src("midi", "Level"), "7.ctrl.0.chan.midi") << "moved with the name";
    EXPECT_EQ(src("key", "Level"), "0.modifiers.97.code.key");

    set(cutoff, "parameter_range", "0 50");
    // Narrowing to 0 to 50 puts one end of each mapping out of range: 90 in the first and 80 in
    // the second. Both are then reset to the whole new range and not clamped end by end, so the 10
    // becomes 0 and the 20 becomes 0 as well.
    parameter_mapinfo *m = stored("midi", "Level");
    parameter_mapinfo *k = stored("key", "Level");
    EXPECT_EQ(m->min, 0);
    EXPECT_EQ(m->zod, 50) << "the parameter's new full range";
    EXPECT_EQ(k->min, 50);
    EXPECT_EQ(k->zod, 0) << "an inverted mapping stays inverted";
    set(cutoff, "parameter_range", "-100 100");
    EXPECT_EQ(stored("midi", "Level")->zod, 50) << "widening changes nothing";

    const size_t before = steps();
    // Done outside any transaction, this marks the record as state 2, a real deletion, and the
    // table drops its mappings. The retyping test below makes the same call inside a "replace"
    // transaction and gets state 3.
    param_object_bogusify(cutoff, cutoff->owner);
    forget(cutoff); // the hub's tables keep a stale record
    EXPECT_EQ(cutoff->bogus, 2);
    EXPECT_EQ(src("midi", "Level") + " " + src("key", "Level"), "- -") << "a deleted parameter";
    EXPECT_EQ(steps(), before) << "without an undo step of its own";
}

// When a box is retyped its parameter disappears for a moment and comes back under the same name.
// The mappings have to survive the gap and then belong to the new record, so that they follow its
// later changes and not those of the old one.
TEST_F(MappingTable, ARetypedBoxsParameterKeepsItsMappings) {
    param_object *old = param("cutoff", "0", "0 100");
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0, 100}), 0);
    // A retype frees the object: its record goes stale (state 3) and the
    // new object's record registers under the same name.
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "replace"), 0);
    param_object_bogusify(old, old->owner);
    forget(old); // freed when its successor takes the name
    EXPECT_EQ(old->bogus, 3);
    EXPECT_EQ(src("midi", "cutoff"), "7.ctrl.0.chan.midi") << "state 3 changes nothing";
    // The successor registers while the transaction is still open, taking over the name and with
    // it the mapping the table kept.
    param_object *now = param("cutoff", "0", "0 100");
    jpatchercontroller_endtransaction(c);
    ASSERT_NE(now, old);
    EXPECT_EQ(now->longname, S("cutoff"));
    EXPECT_EQ(src("midi", "cutoff"), "7.ctrl.0.chan.midi") << "handed to the new record";
    // Shows that the mapping drives the new record and is not merely listed: 127 maps to the top
    // of 0 to 100.
    cc(7, 127);
    EXPECT_EQ(value("cutoff"), 100);
    // The new record's notices reach the table: its deletion takes them.
    param_object_bogusify(now, now->owner);
    forget(now);
    EXPECT_EQ(src("midi", "cutoff"), "-");
}

} // namespace
} // namespace qor::test::mapping
