// HubRestore: a device's values in and out as tables: the values
// dictionary and its JSON text, the restore brackets with what an owner
// sees of them, the blob as a dictionary and as bytes, file references in
// a Rira device, and remotes' indices.
#include "hub_fixture.h"

#include "parameters/hub/param_hub_saving.h"

#include "support/post_capture.h"

#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/linklist.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qor::test::hubtest {
namespace {

// Sends values into a small device and reads them back from the owners' own storage, so a check
// sees what really reached the object. The main path is a bracket: beginrestore opens a table in
// the hub's restore field, values gather there under their names, and the end step sets the
// records one by one while applying is set; afterwards both fields are null. Some tests hook a
// function into an owner's setter to look at the hub, or disturb it, in the middle of that end
// step. Such hooks capture nothing and share their data with the test through globals.
record::Owner *owner_of(param_object *r) { return reinterpret_cast<record::Owner *>(r->owner); }

// An owner that was never set gives -999, a number no test expects, instead of a read from an
// empty vector.
double value_of(param_object *r) {
    const auto &v = *owner_of(r)->value;
    return v.empty() ? -999 : atom_getfloat(&v[0]);
}

// Numbers are written by std::to_string, so 1.5 becomes "1.500000"; expected words have to be made
// in the same way.
std::vector<std::string> owner_words(param_object *r) {
    std::vector<std::string> out;
    for (const atom &a : *owner_of(r)->value)
        out.push_back(a.a_type == ATOM_SYM ? a.a_w.w_sym->name
                                           : std::to_string(atom_getfloat(&a)));
    return out;
}

// Takes the atoms by value, so a caller can pass a braced list and the call still gets a pointer
// to memory it may write.
void set_owner(param_object *r, std::vector<atom> v) {
    object_attr_setvalueof(r->owner, S("valueof"), qlong(v.size()), v.data());
}
atom F(double f) {
    atom a;
    atom_setfloat(&a, f);
    return a;
}
atom Sy(const char *s) {
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

// The caller owns the dictionary and frees it after the restore.
dictionary *values(std::initializer_list<std::pair<const char *, double>> entries) {
    dictionary *d = dictionary_new();
    for (const auto &[name, v] : entries)
        dictionary_appendfloat(d, S(name), v);
    return d;
}

// A missing key gives -999, which keeps it apart from a stored 0.
double entry(dictionary *d, const char *key) {
    double v = -999;
    dictionary_getfloat(d, S(key), &v);
    return v;
}

class HubRestore : public HubTest {
protected:
    param_object *level = nullptr, *steps = nullptr, *kept = nullptr;
    void make_device() {
        // The orders 1, 2 and 3 fix both the saved order and the order in which an end step sets
        // the owners. After the gather level has index 0 and steps has 1, while kept has none.
        level = param(Spec{"level", 1});
        steps = param(Spec{"steps", 2, PARAM_TYPE_INT});
        kept = param(Spec{"kept", 3, PARAM_TYPE_FLOAT, 1}); // stored only
        gather_swap();
    }
};

TEST_F(HubRestore, ValuesRoundTripThroughTheDictionaryAndJsonAndUnknownNamesAreIgnored) {
    make_device();
    dictionary *preset = values({{"level", 64.0}, {"steps", 9.0}, {"nobody", 5.0}});
    EXPECT_EQ(lcall("restoreparamsfromdictionary", preset), 0);
    // Freed before any value is checked, so the results cannot depend on the preset still being
    // there.
    object_free(preset);
    EXPECT_DOUBLE_EQ(value_of(level), 64.0);
    EXPECT_DOUBLE_EQ(value_of(steps), 9.0);

    dictionary *saved = dictionary_new();
    EXPECT_EQ(lcall("saveparamstodictionary", saved), 0);
    EXPECT_DOUBLE_EQ(entry(saved, "level"), 64.0);
    EXPECT_DOUBLE_EQ(entry(saved, "steps"), 9.0);
    EXPECT_FALSE(dictionary_hasentry(saved, S("nobody")));
    EXPECT_FALSE(dictionary_hasentry(saved, S("kept"))) << "stored only: in the blob";
    object *blob = nullptr;
    EXPECT_EQ(dictionary_getdictionary(saved, S("blob"), &blob), QERR_NONE);
    EXPECT_EQ(dictionary_getorderedkey(saved, 0), S("level")) << "index order";
    object_free(saved);

    char *json = nullptr;
    ASSERT_EQ(lcall("saveparamstojson", &json), 0);
    ASSERT_NE(json, nullptr);
    // The refused call leaves the pointer alone, so the first text is still there to be restored
    // from and freed further down.
    EXPECT_EQ(lcall("saveparamstojson", &json), -1) << "a pointer holding text is refused";
    // Moves both values away first, since otherwise the restore from text would have nothing to
    // prove.
    dictionary *other = values({{"level", 1.0}, {"steps", 1.0}});
    call("restoreparamsfromdictionary", other);
    object_free(other);
    EXPECT_DOUBLE_EQ(value_of(level), 1.0);
    EXPECT_EQ(lcall("restoreparamsfromjson", json), 0);
    EXPECT_DOUBLE_EQ(value_of(level), 64.0);
    EXPECT_DOUBLE_EQ(value_of(steps), 9.0);
    sysmem_freeptr(json);

    char *none = nullptr;
    EXPECT_EQ(lcall("saveparamstojson", static_cast<char **>(nullptr)), -1);
    // An array, a text that breaks off, an empty text and plain words: anything that does not
    // parse to a dictionary is refused with -1.
    for (const char *bad : {"[1, 2]", "{\"level\": ", "", "not json"})
        EXPECT_EQ(lcall("restoreparamsfromjson", bad), -1) << bad;
    EXPECT_EQ(lcall("restoreparamsfromjson", static_cast<const char *>(nullptr)), -1);
    EXPECT_EQ(lcall("restoreparamsfromdictionary", static_cast<dictionary *>(nullptr)), -1);
    EXPECT_EQ(lcall("saveparamstodictionary", static_cast<dictionary *>(nullptr)), -1);
    EXPECT_EQ(none, nullptr);
}

// A save gathers only when a gather would change something; every change
// a gather reads makes the next save gather again.
TEST_F(HubRestore, EachSaveListsTheIndexesAsAGatherWouldMakeThemNow) {
    make_device();
    // Saves into a new dictionary each time, so the keys come from this save alone, in the order
    // they were written.
    auto keys = [&] {
        dictionary *d = dictionary_new();
        call("saveparamstodictionary", d);
        std::vector<std::string> out;
        for (qlong i = 0; i < dictionary_getentrycount(d); i++)
            out.push_back(dictionary_getorderedkey(d, i)->name);
        object_free(d);
        return out;
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"level", "steps", "blob"}));
    // Nothing changed in between. The answer must be the same whether or not this save gathers.
    EXPECT_EQ(keys(), (std::vector<std::string>{"level", "steps", "blob"}));
    // A plain field write that notifies nobody; the save has to notice the difference by itself.
    // Order 9 puts level behind steps, which has 2.
    level->order = 9;
    EXPECT_EQ(keys(), (std::vector<std::string>{"steps", "level", "blob"}));
    param(Spec{"first", 0});
    EXPECT_EQ(keys(), (std::vector<std::string>{"first", "steps", "level", "blob"}));
    steps->invisible = 2;
    EXPECT_EQ(keys(), (std::vector<std::string>{"first", "level", "blob"}));
    object *box = nullptr;
    object_obex_lookup(level->owner, S("#B"), reinterpret_cast<void **>(&box));
    ASSERT_NE(box, nullptr);
    // Frees the box without telling the hub to gather. The next save must drop the name although
    // the record may still be listed.
    object_free(box);
    EXPECT_EQ(keys(), (std::vector<std::string>{"first", "blob"})) << "a deleted object's record";
}

TEST_F(HubRestore, ValuesAreClippedAndSteppedOnTheirWayIn) {
    make_device();
    steps->steps = 0;
    // With this upper bound 500 comes in as 100, and -3 for steps comes out as 0, the lower end of
    // its range.
    level->mmax = 100;
    dictionary *preset = values({{"level", 500.0}, {"steps", -3.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    EXPECT_DOUBLE_EQ(value_of(level), 100.0);
    EXPECT_DOUBLE_EQ(value_of(steps), 0.0);
}

// Whether the hub was applying a restore each time the owner's setter ran.
std::vector<bool> &setter_saw_applying() {
    static std::vector<bool> v;
    return v;
}
// Null outside the one test that uses it; the hook then notes false instead of reading a hub that
// may be gone.
param_hub *g_hub = nullptr;
void note_applying(record::Owner *x) {
    setter_saw_applying().push_back(g_hub && g_hub->applying != nullptr);
    // Put back on each run, so later calls of the setter are noted as well as the first.
    x->inside_setter = note_applying;
}

TEST_F(HubRestore, AnOwnerSeesItsValueOnlyWhenTheRestoreEndsAndAStoredOnlyValueStays) {
    make_device();
    // Set before the restore and not named in the preset, so the end must give back this value and
    // not some default.
    set_owner(kept, {F(7.0)});
    g_hub = rec();
    setter_saw_applying().clear();
    for (param_object *r : {level, steps, kept}) {
        // Forgets the sets made so far, so the count of one below covers the restore alone.
        owner_of(r)->sets->clear();
        owner_of(r)->inside_setter = note_applying;
    }
    dictionary *preset = values({{"level", 12.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    for (param_object *r : {level, steps, kept})
        owner_of(r)->inside_setter = nullptr;
    g_hub = nullptr;
    EXPECT_EQ(owner_of(level)->sets->size(), 1u);
    EXPECT_DOUBLE_EQ(value_of(level), 12.0);
    EXPECT_DOUBLE_EQ(value_of(kept), 7.0) << "missing from the preset: as before the restore";
    // Without this the loop below would pass even if no setter had run.
    ASSERT_FALSE(setter_saw_applying().empty());
    for (bool applying : setter_saw_applying())
        EXPECT_TRUE(applying) << "every value reached the owner in the end step";
    EXPECT_EQ(rec()->restore, nullptr);
    EXPECT_EQ(rec()->applying, nullptr);
    EXPECT_EQ(level->restored, 1);
}

// The end step's records are set one after another: inside an owner's
// setter its own record is in state 4 and the others in none, and after
// the end no record is left in one.
std::vector<param_object *> g_records;
std::vector<std::vector<qlong>> &states_seen() {
    static std::vector<std::vector<qlong>> v;
    return v;
}
// Marks the running owner's own record by adding 100 to its state, so one list can hold both
// kinds: its state 4 shows as 104, another record in no setting as -1.
void note_states(record::Owner *x) {
    std::vector<qlong> states;
    for (param_object *r : g_records)
        states.push_back(r->owner == &x->ob ? 100 + param_get_setting_state(r)
                                            : param_get_setting_state(r));
    states_seen().push_back(states);
    x->inside_setter = note_states;
}

TEST_F(HubRestore, EachRecordIsInItsOwnSettingOnlyWhileTheEndStepSetsIt) {
    make_device();
    g_records = {level, steps, kept};
    states_seen().clear();
    for (param_object *r : g_records)
        owner_of(r)->inside_setter = note_states;
    dictionary *preset = values({{"level", 12.0}, {"steps", 3.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    for (param_object *r : g_records)
        owner_of(r)->inside_setter = nullptr;
    ASSERT_FALSE(states_seen().empty());
    for (const std::vector<qlong> &states : states_seen()) {
        int own = 0;
        for (qlong state : states) {
            // An own record in no setting would show as 99, land in the other branch and fail
            // there, so it cannot slip through.
            if (state >= 100) {
                own++;
                EXPECT_EQ(state, 104) << "the owner's own record, in the setter's state";
            } else {
                EXPECT_EQ(state, -1) << "another record";
            }
        }
        // Exactly one entry belongs to the running owner; more or fewer would mean that a record
        // shares or lacks its owner.
        EXPECT_EQ(own, 1);
    }
    for (param_object *r : g_records)
        EXPECT_EQ(param_get_setting_state(r), -1) << "none left in a setting";
    // The global must not keep pointers to records that end with this test.
    g_records.clear();
}

// Inside one owner's setter during the end step, an owner applied before
// it changes its value by itself and says so.
param_object *g_changed = nullptr;
void change_other(record::Owner *) {
    // Writes the atom directly and then announces the change, as an object does that moves by
    // itself. No setter of this owner runs, so the notification is the record's one way to learn
    // of it.
    atom_setfloat(owner_of(g_changed)->value->data(), 40.0);
    object_notify(g_changed->owner, S("modified"), nullptr);
}

// What an owner changes by itself while the hub applies a restore is the
// restore's doing: its record keeps the restored value. Outside a restore
// the same change is taken.
TEST_F(HubRestore, AnOwnersOwnChangeWhileTheRestoreIsAppliedIsLeftAloneAndTakenAfter) {
    make_device();
    dictionary *preset = values({{"level", 12.0}, {"steps", 3.0}});
    g_changed = level; // order 1: applied before "steps"
    // The hook sits on the second record in order, so level already has its 12 when the change to
    // 40 arrives. The other way round, the restore would simply overwrite it.
    owner_of(steps)->inside_setter = change_other;
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    owner_of(steps)->inside_setter = nullptr;
    // The owner's atom holds 40 at this point. It is the record that must keep 12.
    EXPECT_DOUBLE_EQ(level->automation_value, 12.0) << "the restore's value stays";
    EXPECT_DOUBLE_EQ(steps->automation_value, 3.0);
    // The same change as before, now made by calling the hook directly with no restore under way.
    change_other(owner_of(steps));
    g_changed = nullptr;
    EXPECT_DOUBLE_EQ(level->automation_value, 40.0) << "no restore: the owner's change is taken";
}

TEST_F(HubRestore, RecursiveBeginsAndAnEndWithoutBeginAreReportedAndAnAbandonedRestoreAppliesNothing) {
    make_device();
    PostCapture posts;
    call("endrestore");
    EXPECT_TRUE(posts.contains("end restore called without begin: THIS IS BAD"));
    call("beginrestore", nullptr);
    // The second begin is reported but does not nest: the single end below closes the restore.
    call("beginrestore", nullptr);
    EXPECT_TRUE(posts.contains("param hub restore -- recursive restore: THIS IS BAD"));
    owner_of(level)->sets->clear();
    // This end throws the kept values away. The empty list of sets shows that not even the present
    // values were written back.
    call("endrestorepreset_invalid");
    EXPECT_EQ(rec()->restore, nullptr);
    EXPECT_EQ(rec()->applying, nullptr);
    EXPECT_TRUE(owner_of(level)->sets->empty());
}

// Restores one after another reuse what the last one left: each still
// sees only its own values, and a name it lacks keeps the value it had.
TEST_F(HubRestore, RestoresInARowSeeOnlyTheirOwnValues) {
    make_device();
    set_owner(kept, {F(7.0)});
    // The expected numbers carry over from row to row. The second row names steps alone, so level
    // stays at 10 from the first; the fourth is empty and changes nothing; kept is never named and
    // stays 7 throughout.
    const struct {
        std::vector<std::pair<const char *, double>> preset;
        double level, steps, kept;
    } rows[] = {
        {{{"level", 10.0}, {"steps", 3.0}}, 10.0, 3.0, 7.0},  {{{"steps", 4.0}}, 10.0, 4.0, 7.0},
        {{{"level", 30.0}, {"steps", 5.0}}, 30.0, 5.0, 7.0},  {{}, 30.0, 5.0, 7.0},
        {{{"level", 40.0}, {"nobody", 1.0}}, 40.0, 5.0, 7.0},
    };
    for (size_t n = 0; n < std::size(rows); n++) {
        SCOPED_TRACE(n);
        // What a restore holds before any value comes: the present values
        // it records, and nothing an earlier restore held.
        call("beginrestore", nullptr);
        ASSERT_NE(rec()->restore, nullptr);
        // Its present value is recorded at the begin, so that the end can give it back when
        // nothing else arrives.
        EXPECT_EQ(hashtab_getsize(rec()->restore), 1) << "the stored-only value alone";
        void *found = nullptr;
        EXPECT_EQ(hashtab_lookup(rec()->restore, S("level"), &found), -1);
        // Closes the look inside without setting anything, so the restore that follows starts from
        // the values of the row before.
        call("endrestorepreset_invalid");

        dictionary *preset = dictionary_new();
        for (const auto &[name, v] : rows[n].preset)
            dictionary_appendfloat(preset, S(name), v);
        call("restoreparamsfromdictionary", preset);
        object_free(preset);
        EXPECT_DOUBLE_EQ(value_of(level), rows[n].level);
        EXPECT_DOUBLE_EQ(value_of(steps), rows[n].steps);
        EXPECT_DOUBLE_EQ(value_of(kept), rows[n].kept);
        EXPECT_EQ(rec()->restore, nullptr);
        EXPECT_EQ(rec()->applying, nullptr);
    }
}

std::vector<std::string> g_applied;
// Does not put itself back as the other hooks do, so the test arms it again before each restore.
void note_applied(record::Owner *o) {
    g_applied.push_back(param_object_from_owner(&o->ob)->longname->name);
}

// Each end step applies in the order of the current list as it stands
// then, whatever the last end found: a record added since, a list
// gathered in a new order, a record deleted since.
TEST_F(HubRestore, EachEndAppliesInTheOrderOfTheListAsItStandsThen) {
    make_device();
    // Must hold none but live records, since arming reads through the owner. That is why steps is
    // taken out further down, once its object is gone.
    std::vector<param_object *> all{level, steps, kept};
    auto listed = [&] {
        std::vector<std::string> names;
        linklist *list = rec()->cur->list;
        for (qlong i = 0; i < linklist_getsize(list); i++) {
            auto *r = static_cast<param_object *>(linklist_getindex(list, i));
            if (r->owner) // a deleted object's record stays, owning nothing
                names.push_back(r->longname->name);
        }
        return names;
    };
    auto restore = [&](std::initializer_list<std::pair<const char *, double>> entries) {
        g_applied.clear();
        for (param_object *r : all)
            owner_of(r)->inside_setter = note_applied;
        dictionary *d = values(entries);
        call("restoreparamsfromdictionary", d);
        object_free(d);
        return g_applied;
    };
    // All three owners are set although the presets name two of them at most: a record missing
    // from the preset gets its present value.
    const std::vector<std::string> first_order{"level", "steps", "kept"};
    EXPECT_EQ(restore({{"level", 1.0}, {"steps", 2.0}}), first_order);
    EXPECT_EQ(restore({{"level", 3.0}, {"steps", 4.0}}), first_order) << "the same list again";
    EXPECT_DOUBLE_EQ(value_of(level), 3.0);
    EXPECT_DOUBLE_EQ(value_of(steps), 4.0);

    param_object *added = param(Spec{"added", 0});
    all.push_back(added);
    // Compared with the list itself rather than with fixed names, because the place of a late
    // record is a rule of the list and not of the restore.
    EXPECT_EQ(restore({{"level", 5.0}}), listed()) << "a record added";
    EXPECT_EQ(listed().size(), 4u);
    EXPECT_DOUBLE_EQ(value_of(level), 5.0);

    // Moves level from the front to the end, so an order remembered from the last restore would
    // now be wrong.
    level->order = 9;
    gather_swap();
    EXPECT_EQ(listed().back(), "level");
    EXPECT_EQ(restore({{"level", 7.0}}), listed()) << "gathered in a new order";
    EXPECT_DOUBLE_EQ(value_of(level), 7.0);

    object *box = nullptr;
    object_obex_lookup(steps->owner, S("#B"), reinterpret_cast<void **>(&box));
    ASSERT_NE(box, nullptr);
    object_free(box);
    all.erase(std::find(all.begin(), all.end(), steps));
    // The deleted record may still be in the list. The end step has to pass over it and still
    // reach level, now last.
    const std::vector<std::string> applied = restore({{"level", 8.0}});
    EXPECT_EQ(applied, listed()) << "a record deleted";
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "steps"), 0);
    EXPECT_DOUBLE_EQ(value_of(level), 8.0);
}

// A record added since the last gather has no index, but a values
// dictionary names it: it takes its value, clipped and stepped on the way
// as any other, and only a shown number is taken so.
TEST_F(HubRestore, ARecordAddedSinceTheLastGatherTakesItsValue) {
    make_device();
    param_object *added = param(Spec{"added", 4});
    param_object *steep = param(Spec{"steep", 5});
    param_object *counted = param(Spec{"counted", 6, PARAM_TYPE_INT});
    param_object *hidden = param(Spec{"hidden_added", 7, PARAM_TYPE_FLOAT, 2});
    // An exponent other than 1 makes the two scales differ, so a number stored without conversion
    // would be noticed.
    steep->exponent = 2;
    // The preset gives 40, which must arrive as 10 although the record has no index yet.
    counted->mmax = 10;
    for (param_object *r : {added, steep, counted, hidden}) {
        // The point of the test: with an index, these records would go the ordinary way.
        ASSERT_EQ(r->index, -1) << r->longname->name;
        // A known start, so the hidden record can be shown to keep its 1 while the preset offers
        // 9.
        set_owner(r, {F(1.0)});
    }
    dictionary *preset = values({{"level", 5.0},
                                 {"added", 30.0},
                                 {"steep", 50.0},
                                 {"counted", 40.0},
                                 {"hidden_added", 9.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    EXPECT_DOUBLE_EQ(value_of(level), 5.0);
    EXPECT_DOUBLE_EQ(value_of(added), 30.0);
    EXPECT_DOUBLE_EQ(value_of(steep), param_object_linear2real(steep, 50.0))
        << "the dictionary's number is on the host's scale";
    EXPECT_DOUBLE_EQ(value_of(counted), 10.0) << "clipped";
    EXPECT_DOUBLE_EQ(value_of(hidden), 1.0) << "hidden: never in a values dictionary";

    // Gathered, it is restored by its index as before.
    gather_swap();
    // The same record now has an index, and the second restore must reach it that way.
    ASSERT_GE(added->index, 0);
    preset = values({{"added", 12.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    EXPECT_DOUBLE_EQ(value_of(added), 12.0);
}

// Values of several atoms and symbols pass through the arrays a restore
// keeps as well as numbers do.
TEST_F(HubRestore, KeptArraysTakeValuesOfAnyLength) {
    param_object *blob = param(Spec{"blob", 1, PARAM_TYPE_BLOB});
    param_object *count = param(Spec{"count", 2, PARAM_TYPE_INT});
    gather_swap();
    // The lengths go 3, 1, 2 and the kinds change between numbers and symbols. An array kept from
    // the round before must neither leave its old tail nor be too short.
    const std::vector<std::vector<atom>> rounds[] = {
        {{F(1), F(2), F(3)}, {F(4)}},
        {{Sy("one")}, {F(5)}},
        {{F(6), Sy("two")}, {F(7)}},
    };
    for (const auto &round : rounds) {
        call("beginrestore", nullptr);
        // Stored directly between begin and end, so several atoms can go in under one name, which
        // a dictionary of plain numbers cannot do.
        qor::hub::restore_store(rec(), S("blob"), qlong(round[0].size()), round[0].data());
        qor::hub::restore_store(rec(), S("count"), 1, round[1].data());
        call("endrestore");
        std::vector<std::string> words;
        for (const atom &a : round[0])
            words.push_back(a.a_type == ATOM_SYM ? a.a_w.w_sym->name
                                                 : std::to_string(atom_getfloat(&a)));
        EXPECT_EQ(owner_words(blob), words);
        EXPECT_DOUBLE_EQ(value_of(count), atom_getfloat(&round[1][0]));
    }
}

// An owner that starts a whole restore of its own while the end step sets
// it: the inner restore goes through, the outer one stops with the report.
object *g_restoring_hub = nullptr;
void restore_inside(record::Owner *) {
    if (object *h = g_restoring_hub) {
        // Cleared before the inner restore starts, so if level's setter comes round again it does
        // not start another one.
        g_restoring_hub = nullptr;
        dictionary *inner = values({{"steps", 5.0}});
        object_method(h, S("restoreparamsfromdictionary"), inner);
        object_free(inner);
    }
}

TEST_F(HubRestore, ARestoreStartedWhileAnotherEndsIsReportedAndItsValuesLand) {
    make_device();
    PostCapture posts;
    auto restore = [&](dictionary *d) {
        call("restoreparamsfromdictionary", d);
        object_free(d);
    };
    restore(values({{"steps", 1.0}})); // leaves a table to reuse
    g_restoring_hub = hub();
    owner_of(level)->inside_setter = restore_inside;
    // Level is set first and its setter runs the inner restore, which gives steps 5. The outer one
    // then stops, so its own 2 for steps never lands.
    restore(values({{"level", 3.0}, {"steps", 2.0}}));
    owner_of(level)->inside_setter = nullptr;
    EXPECT_EQ(g_restoring_hub, nullptr);
    EXPECT_TRUE(posts.contains("recursive restore (inrestore): THIS IS BAD"));
    EXPECT_DOUBLE_EQ(value_of(level), 3.0);
    EXPECT_DOUBLE_EQ(value_of(steps), 5.0) << "the inner restore's";
    EXPECT_EQ(rec()->restore, nullptr);
    EXPECT_EQ(rec()->applying, nullptr);
    // An ordinary restore afterwards shows that the interrupted one left nothing behind that
    // blocks or colours the next.
    restore(values({{"steps", 8.0}}));
    EXPECT_DOUBLE_EQ(value_of(steps), 8.0);
}

// Deletes an object and has the hub gather again, which frees the record
// the deletion left stale.
object *g_doomed_box = nullptr;
object *g_doomed_hub = nullptr;
void free_doomed(record::Owner *) {
    if (object *box = g_doomed_box) {
        // Cleared first, so the box is freed once even if the setter runs again.
        g_doomed_box = nullptr;
        object_free(box);
        // The gather frees the stale record while the end step is still on its way through the
        // records. Whatever that step holds on to must survive both this and the swap.
        object_method(g_doomed_hub, S("gather"), qlong{0});
        object_method(g_doomed_hub, S("swap"));
    }
}

TEST_F(HubRestore, AnOwnerDeletingAnotherObjectWhileTheRestoreEndsStopsNothing) {
    param_object *first = param(Spec{"first", 1});
    param_object *second = param(Spec{"second", 2});
    param_object *third = param(Spec{"third", 3});
    gather_swap();
    object_obex_lookup(second->owner, S("#B"), reinterpret_cast<void **>(&g_doomed_box));
    ASSERT_NE(g_doomed_box, nullptr);
    g_doomed_hub = hub();
    // Hooked to the first record, so the second disappears after the end step began but before its
    // own turn. Its pointer must not be used from then on.
    owner_of(first)->inside_setter = free_doomed;
    dictionary *preset = values({{"first", 1.0}, {"second", 2.0}, {"third", 3.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    EXPECT_EQ(g_doomed_box, nullptr);
    EXPECT_DOUBLE_EQ(value_of(first), 1.0);
    EXPECT_DOUBLE_EQ(value_of(third), 3.0) << "the records after the deleted one still get theirs";
    EXPECT_EQ(rec()->applying, nullptr);
}

TEST_F(HubRestore, SnapshotValuesTravelUnderParameterValues) {
    make_device();
    dictionary *preset = values({{"level", 33.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    dictionary *snapshot = dictionary_new();
    EXPECT_EQ(lcall("getvaluedictionary", snapshot), 0);
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(snapshot, S("parameter_values"), &inner), QERR_NONE);
    EXPECT_DOUBLE_EQ(entry(reinterpret_cast<dictionary *>(inner), "level"), 33.0);
    // Moves the value to 2, so that the snapshot has something to bring back.
    preset = values({{"level", 2.0}});
    call("restoreparamsfromdictionary", preset);
    object_free(preset);
    EXPECT_EQ(lcall("setvaluedictionary", snapshot), 0);
    EXPECT_DOUBLE_EQ(value_of(level), 33.0);
    object_free(snapshot);
    dictionary *empty = dictionary_new();
    // A dictionary without the parameter_values entry is refused rather than taken as an empty set
    // of values.
    EXPECT_EQ(lcall("setvaluedictionary", empty), -1);
    object_free(empty);
}

TEST_F(HubRestore, ASnapshotAppliedBeforeAnyGatherGathersFirst) {
    param_object *a = param(Spec{"a"});
    dictionary *snapshot = dictionary_new();
    dictionary *inner = values({{"a", 5.0}});
    // The inner dictionary goes with the snapshot from here on; only the snapshot is freed.
    dictionary_appenddictionary(snapshot, S("parameter_values"), &inner->d_ob);
    // No gather has run in this test, and a still has no index. Reaching its value therefore
    // depends on the message gathering by itself.
    EXPECT_EQ(lcall("setvaluedictionary", snapshot), 0);
    object_free(snapshot);
    EXPECT_DOUBLE_EQ(value_of(a), 5.0);
}

TEST_F(HubRestore, BlobBytesRoundTripAndAreAppliedAtOnceOutsideARestore) {
    param_object *table = param(Spec{"table", 1, PARAM_TYPE_BLOB});
    param_object *gain = param(Spec{"gain", 2, PARAM_TYPE_FLOAT, 1});
    param(Spec{"auto", 3});
    gather_swap();
    // A symbol and two numbers, all exact in binary like the 0.25 below, so the way through text
    // cannot change them and exact comparison is fair.
    set_owner(table, {Sy("curve"), F(1.5), F(-2)});
    set_owner(gain, {F(0.25)});
    void *bytes = nullptr;
    qlong length = 0;
    ASSERT_EQ(lcall("getblob", &bytes, &length), 0);
    ASSERT_GT(length, 0);
    // The host hands back exactly its byte count, without a final zero.
    std::vector<char> copy(static_cast<char *>(bytes), static_cast<char *>(bytes) + length);
    // Both values are changed after the bytes were taken, so what is found later must come from
    // the copy.
    set_owner(table, {Sy("flat")});
    set_owner(gain, {F(0.9)});
    EXPECT_EQ(lcall("setblob", copy.data(), qlong(copy.size())), 0);
    EXPECT_EQ(owner_words(table), (std::vector<std::string>{"curve", std::to_string(1.5),
                                                            std::to_string(-2.0)}));
    EXPECT_DOUBLE_EQ(value_of(gain), 0.25);
    EXPECT_EQ(rec()->settingblob, 0);
    EXPECT_EQ(lcall("getblob", static_cast<void **>(nullptr), &length), -1);
    // Unlike getblob, which answers -1 without an output, this message answers 0 even for null or
    // for bytes that do not parse. A caller cannot tell from it whether anything was applied.
    EXPECT_EQ(lcall("setblob", static_cast<const char *>(nullptr), qlong{4}), 0);
    std::string garbage = "{\"table\": [";
    EXPECT_EQ(lcall("setblob", garbage.data(), qlong(garbage.size())), 0);
    EXPECT_DOUBLE_EQ(value_of(gain), 0.25) << "bytes that hold no dictionary change nothing";
}

TEST_F(HubRestore, GetblobDuringARestoreAnswersTheBytesSetblobWasGiven) {
    param_object *gain = param(Spec{"gain", 1, PARAM_TYPE_FLOAT, 1});
    gather_swap();
    set_owner(gain, {F(0.5)});
    // The spacing is unusual on purpose: a new serialisation of the same value would not come out
    // alike, so equal text proves that the given bytes were kept.
    const std::string given = "{ \"gain\" : [ 0.75 ] }";
    call("beginrestore", nullptr);
    call("setblob", given.data(), qlong(given.size()));
    EXPECT_DOUBLE_EQ(value_of(gain), 0.5) << "kept for the end";
    void *bytes = nullptr;
    qlong length = 0;
    ASSERT_EQ(lcall("getblob", &bytes, &length), 0);
    EXPECT_EQ(std::string(static_cast<char *>(bytes), size_t(length)), given);
    call("endrestore");
    EXPECT_DOUBLE_EQ(value_of(gain), 0.75);
    // The kept bytes live as long as the restore, so the next getblob has to write new ones.
    EXPECT_EQ(rec()->savedblob, nullptr);
    ASSERT_EQ(lcall("getblob", &bytes, &length), 0);
    EXPECT_NE(std::string(static_cast<char *>(bytes), size_t(length)), given)
        << "after the restore a fresh serialisation";
    // Runs outside a restore and must leave the value as it is.
    call("blobtest", nullptr);
    EXPECT_DOUBLE_EQ(value_of(gain), 0.75);
}

TEST_F(HubRestore, BlobFloatsForIntAndEnumRoundHalfAwayFromZero) {
    param(Spec{"count", 1, PARAM_TYPE_INT, 1});
    param(Spec{"mode", 2, PARAM_TYPE_ENUM, 1});
    param(Spec{"level", 3, PARAM_TYPE_FLOAT, 1});
    gather_swap();
    const struct {
        const char *name;
        double given;
    } cases[] = {{"count", 2.5}, {"count", -2.5}, {"count", 2.4},
                 {"mode", -0.4}, {"mode", 7.0},   {"level", 2.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.given));
        // std::to_string writes 7.0 as "7.000000", so even a whole number reaches the parser with
        // a decimal point, as a float.
        const std::string bytes =
            std::string("{\"") + c.name + "\": [" + std::to_string(c.given) + "]}";
        call("beginrestore", nullptr);
        call("setblob", bytes.data(), qlong(bytes.size()));
        void *kept = nullptr;
        // Looks at the value while it waits in the table, before any clipping or stepping in an
        // owner could hide how it was rounded.
        ASSERT_EQ(hashtab_lookup(rec()->restore, S(c.name), &kept), QERR_NONE);
        // Copied out before the restore ends, because the array belongs to the table.
        atom got;
        atomarray_getindex(static_cast<atomarray *>(kept), 0, &got);
        call("endrestorepreset_invalid");
        if (std::string(c.name) == "level") {
            EXPECT_EQ(got.a_type, ATOM_FLOAT) << "a Float keeps its fraction";
            continue;
        }
        EXPECT_EQ(got.a_type, ATOM_LONG);
        const float f = float(c.given);
        // Half is added away from zero and the cast cuts the rest: 2.5 gives 3, -2.5 gives -3, 2.4
        // becomes 2.9 and gives 2, and -0.4 becomes -0.9 and gives 0.
        EXPECT_EQ(atom_getlong(&got), qlong(f < 0 ? f - 0.5f : f + 0.5f));
    }
    // The cases the host states.
    const std::string half = "{\"count\": [2.5], \"mode\": [-2.5]}";
    call("beginrestore", nullptr);
    call("setblob", half.data(), qlong(half.size()));
    void *count = nullptr, *mode = nullptr;
    hashtab_lookup(rec()->restore, S("count"), &count);
    hashtab_lookup(rec()->restore, S("mode"), &mode);
    atom c3, m3;
    atomarray_getindex(static_cast<atomarray *>(count), 0, &c3);
    atomarray_getindex(static_cast<atomarray *>(mode), 0, &m3);
    EXPECT_EQ(atom_getlong(&c3), 3);
    EXPECT_EQ(atom_getlong(&m3), -3);
    call("endrestorepreset_invalid");
}

TEST_F(HubRestore, FilesOfARiraDeviceTravelAsFileReferencesNotInTheBlob) {
    host::make_device(p, "liveowner");
    param_object *sample = param(Spec{"sample", 1, PARAM_TYPE_FILE});
    param_object *table = param(Spec{"table", 2, PARAM_TYPE_BLOB});
    gather_swap();
    set_owner(table, {Sy("t")});
    // Of the four texts the first picks the record, and the last, the full path, is the value its
    // owner receives.
    call("openfileref", "sample", "kick.wav", "Samples", "/s/kick.wav");
    dictionary *saved = dictionary_new();
    call("saveparamstodictionary", saved);
    object *filerefs = nullptr, *blob = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, S("fileref"), &filerefs), QERR_NONE);
    ASSERT_EQ(dictionary_getdictionary(saved, S("blob"), &blob), QERR_NONE);
    symbol *path = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(filerefs), S("sample"), &path);
    EXPECT_EQ(path, S("/s/kick.wav"));
    // The path is saved once, beside the blob. The other record shows that the blob is still
    // written for this device.
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<dictionary *>(blob), S("sample")));
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(blob), S("table")));

    // Opens another file, so the restore below has to bring the first path back.
    call("openfileref", "sample", "snare.wav", "Samples", "/s/snare.wav");
    EXPECT_EQ(owner_words(sample), std::vector<std::string>{"/s/snare.wav"});
    call("restoreparamsfromdictionary", saved);
    object_free(saved);
    EXPECT_EQ(owner_words(sample), std::vector<std::string>{"/s/kick.wav"});

    // A path opened during a restore waits for its end with the rest.
    call("beginrestore", nullptr);
    call("openfileref", "sample", "hat.wav", "Samples", "/s/hat.wav");
    EXPECT_EQ(owner_words(sample), std::vector<std::string>{"/s/kick.wav"});
    call("endrestore");
    EXPECT_EQ(owner_words(sample), std::vector<std::string>{"/s/hat.wav"});
}

TEST_F(HubRestore, EndOfAPresetRunsInAContextNamingTheDevice) {
    object *device = host::make_device(p, "liveowner");
    param_object *a = param(Spec{"a"});
    gather_swap();
    // Static, so that the hook, which captures nothing, can reach it. The initial value is set
    // once per program run, hence the assignment that follows.
    static object *seen = nullptr;
    seen = nullptr;
    owner_of(a)->inside_setter = [](record::Owner *) {
        // Walks outwards from the innermost context, since others may have been opened inside the
        // one looked for.
        for (eventcontext *c = eventcontext_get(); c; c = c->previous)
            if (c->kind == EVENTCONTEXT_PARAMETER && c->variant == 0x10000905)
                seen = static_cast<object *>(c->data);
    };
    call("beginrestore", nullptr);
    // A host value arriving between the host's begin and end, as its
    // automation step keeps it.
    ASSERT_NE(rec()->restore, nullptr);
    atom three = F(3.0);
    hashtab_store(rec()->restore, S("a"), atomarray_new(1, &three));
    // The end belonging to a preset; the data of its context must be the device object itself, not
    // the patcher or the hub.
    call("endrestorepreset");
    EXPECT_EQ(seen, device);
    EXPECT_DOUBLE_EQ(value_of(a), 3.0);
}

TEST_F(HubRestore, RemotesGoToMinusOneThenTakeTheirPlacesInOrder) {
    auto *r1 = host::make_remote(p, p, "r1", 4);
    auto *r2 = host::make_remote(p, p, "r2", 1);
    gather_swap();
    // Throws away what the gather sent, so the four messages counted below are those of the
    // restore.
    heard();
    r1->lastindex = 0;
    dictionary *d = dictionary_new();
    // No remote has this name. The restore still succeeds and still resets and numbers them all.
    dictionary_appendlong(d, S("nowhere"), 3);
    EXPECT_EQ(lcall("restoreremotesfromdictionary", d), 0);
    object_free(d);
    auto got = heard();
    ASSERT_EQ(got.size(), 4u);
    // Which remote is reset first is left open, so the last eight characters, "index -1", are
    // compared and the name is not.
    EXPECT_EQ(got[0].substr(got[0].size() - 8), "index -1");
    EXPECT_EQ(got[1].substr(got[1].size() - 8), "index -1");
    EXPECT_EQ(got[2], "r1 index 0") << "sorted again by last index";
    EXPECT_EQ(got[3], "r2 index 1");
    // A text holding a dictionary is accepted even if nothing in it matches; an array is refused.
    EXPECT_EQ(lcall("restoreremotesfromjson", "{\"nowhere\": 1}"), 0);
    EXPECT_EQ(lcall("restoreremotesfromjson", "[]"), -1);
    dictionary *saved = dictionary_new();
    EXPECT_EQ(lcall("saveremotestodictionary", saved), 0);
    EXPECT_EQ(dictionary_getentrycount(saved), 0) << "remotes without a box are not saved";
    object_free(saved);
    EXPECT_EQ(lcall("saveremotestodictionary", static_cast<dictionary *>(nullptr)), -1);
    host::free_remote(p, r1);
    host::free_remote(p, r2);
}

} // namespace
} // namespace qor::test::hubtest
