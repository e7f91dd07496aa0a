/*
** tests/parameters/record/record_attributes_test.cpp
** The record's attributes as a user or a document sets them: defaults,
** the type rules, ranges, modulation, visibility, names, the initial
** value, and the switches the type throws on the owner's attributes.
*/
#include "parameters/record/record_fixture.h"
#include "parameters/hub/parameter_hub.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

#include <tuple>

namespace qor::test::record {
namespace {

// Checks how a parameter record reacts when its attributes are written, by comparing what it
// reports and holds afterwards with literal expected values. The tests mostly build a record with
// make_record, write attributes as text through set and read them back as text through get. They
// look at the record's fields where the text form would not show the effect, and call the
// attribute functions with atoms where a case needs an empty argument list, a float, an object or
// a very long symbol. The class adds nothing to its fixture, which supplies the owner and the
// patcher p that several tests use directly.
class RecordAttributes : public RecordTest {};

TEST_F(RecordAttributes, NewRecordHasTheDocumentedDefaults) {
    param_object *x = make_record();
    ASSERT_NE(x, nullptr);
    // Values are compared as text, so the spelling counts as well as the number: a whole maximum
    // has to read "127", not "127.0".
    const std::vector<std::pair<const char *, std::string>> rows = {
        {"parameter_type", "0"},        {"parameter_mmin", "0"},
        {"parameter_mmax", "127"},      {"parameter_unitstyle", "10"},
        {"parameter_exponent", "1"},    {"parameter_speedlim", "1"},
        {"parameter_steps", "0"},       {"parameter_type_enable", "1"},
        {"parameter_modmax", "127"},    {"parameter_invisible", "0"},
        {"parameter_modmode", "0"},     {"parameter_longname", ""},
    };
    for (const auto &[attr, want] : rows)
        EXPECT_EQ(get(x, attr), want) << attr;
    EXPECT_EQ(x->index, -1);
    EXPECT_EQ(x->blob_notify, 1);
    EXPECT_EQ(x->restored, 1);
    // The index is checked through the field above because the attribute is closed to users in
    // both directions.
    EXPECT_FALSE(object_attr_usercanget(x, S("parameter_index")));
    EXPECT_FALSE(object_attr_usercanset(x, S("parameter_index")));
    EXPECT_TRUE(param_object_is(&x->ob));
    symbol *space = nullptr, *name = nullptr;
    // The lookup goes from pointer to name, so it succeeds only if creating the record also
    // registered it; the namespace it fills in is checked next.
    EXPECT_EQ(object_findregisteredbyptr(&space, &name, x), QERR_NONE) << "registered";
    EXPECT_EQ(space, S("nobox"));
}

TEST_F(RecordAttributes, RecordTakesTheOwnersSchedulerAndPatcher) {
    scheduler *s = new_scheduler();
    object *box = make_object_box(p, "param_test_owner");
    ASSERT_NE(box, nullptr);
    object *o = jbox_get_object(box);
    // The scheduler has to be on the owner before param_object_new runs, since the test expects
    // the record to have it as soon as it is created.
    object_obex_store(o, S("#S"), s);
    param_object *x = param_object_new(o);
    ASSERT_NE(x, nullptr);
    void *found = nullptr;
    EXPECT_EQ(object_obex_lookup(x, S("#S"), &found), QERR_NONE);
    EXPECT_EQ(found, s);
    EXPECT_EQ(x->patcher, p);
    EXPECT_EQ(param_object_new(nullptr), nullptr) << "no owner, no record";
    // This record was made directly and not through make_record, so the test frees it itself. The
    // lookup that follows shows that freeing also breaks the link from the owner, which would
    // otherwise hand out a dead pointer.
    object_free(x);
    EXPECT_EQ(param_object_from_owner(o), nullptr);
}

// Ranges by type: what was typed in, what the record then holds.
TEST_F(RecordAttributes, RangesFollowTheType) {
    struct Case {
        const char *type;
        const char *attr;
        const char *given;
        const char *min;
        const char *max;
    };
    // Three rules are at work. Type 1 limits the range to 0 to 255, so "900 0" is first put in
    // order and then cut to 0 and 255. Reversed bounds are swapped, so "5 1" gives 1 and 5. Input
    // with a symbol in it, or with one number where a range needs two, changes nothing and leaves
    // 0 and 127.
    const Case cases[] = {
        {"1", "parameter_mmax", "1000", "0", "255"},
        {"1", "parameter_range", "0 1000", "0", "255"},
        {"1", "parameter_range", "900 0", "0", "255"},
        {"1", "parameter_range", "10 20", "10", "20"},
        {"1", "parameter_range", "5 foo", "0", "127"},
        {"0", "parameter_range", "5 1", "1", "5"},
        {"0", "parameter_range", "1 foo", "0", "127"},
        {"0", "parameter_range", "3", "0", "127"},
        {"0", "parameter_mmin", "foo", "0", "127"},
        {"0", "parameter_mmax", "-3.5", "0", "-3.5"},
        {"2", "parameter_mmax", "9", "0", "1"},
    };
    for (const Case &c : cases) {
        // A new record for each row keeps the default 0 to 127 as the starting point; rows that
        // expect refused input to change nothing depend on that.
        param_object *x = make_record();
        set(x, "parameter_type", c.type);
        set(x, c.attr, c.given);
        EXPECT_EQ(get(x, "parameter_mmin"), c.min) << c.type << " " << c.attr << " " << c.given;
        EXPECT_EQ(get(x, "parameter_mmax"), c.max) << c.type << " " << c.attr << " " << c.given;
    }
}

TEST_F(RecordAttributes, EnumItemsComeFromTheTypeTheMaximumOrTheRange) {
    param_object *x = make_record();
    set(x, "parameter_type", "2");
    EXPECT_EQ(get(x, "parameter_enum"), "0 1") << "an Enum needs two items";
    EXPECT_EQ(get(x, "parameter_range"), "0 1");
    // For an Enum the numeric limits are item positions, so two items give a highest position of
    // 1.
    EXPECT_EQ(x->lmax, 1.0);
    set(x, "parameter_range", "off slow 3.5");
    EXPECT_EQ(get(x, "parameter_enum"), "off slow 3.5");
    // Three items sit at positions 0, 1 and 2, so the maximum is 2 whatever the items are called.
    // The 3.5 is an item here, not a bound.
    EXPECT_EQ(get(x, "parameter_mmax"), "2");
    EXPECT_EQ(x->lmin, 0.0);
    EXPECT_EQ(x->lmax, 2.0);
    EXPECT_EQ(get(x, "parameter_mmin"), "0");

    param_object *y = make_record();
    set(y, "parameter_mmax", "4.9");
    // Writing the field directly skips the type's setter, so the default two items are not made.
    // The maximum set next then builds the list itself: 4.9 drops to 4, which gives the five items
    // 0 to 4. In the range test, where the type is set through its attribute first, a maximum of 9
    // leaves the limit at 1.
    y->type = PARAM_TYPE_ENUM; // as a document restores it, items after
    set(y, "parameter_mmax", "4.9");
    EXPECT_EQ(get(y, "parameter_enum"), "0 1 2 3 4");
}

TEST_F(RecordAttributes, ModulationModeByType) {
    // The mode is first limited to 0 to 4 and then checked against the type. Type 1 accepts 4 but
    // not 2, so 9 becomes 4 and stays, while 2 falls back to 0. The rows for types 2 and 3 also
    // end at 0.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"0", "2", "2"}, {"0", "7", "4"}, {"0", "-1", "0"}, {"1", "2", "0"},
        {"1", "4", "4"}, {"1", "9", "4"}, {"2", "4", "0"},  {"3", "1", "0"},
    };
    for (const auto &[type, given, want] : cases) {
        param_object *x = make_record();
        set(x, "parameter_type", type);
        set(x, "parameter_modmode", given);
        EXPECT_EQ(get(x, "parameter_modmode"), want) << "type " << type << " mode " << given;
    }
    param_object *x = make_record();
    // A leftover ramp rate is planted here so that the check below can show that changing the mode
    // clears it; a rate already at zero would prove nothing.
    x->modulation_ramp.rate = 3;
    set(x, "parameter_modmode", "1");
    EXPECT_EQ(x->modulation_value, 1.0) << "Unipolar starts at full";
    EXPECT_EQ(x->modulation_ramp.rate, 0.0);
    set(x, "parameter_modmode", "3");
    EXPECT_EQ(x->modulation_value, 0.0);
    set(x, "parameter_modrange", "5 -2");
    // The bounds are stored in ascending order, as with the parameter range.
    EXPECT_EQ(get(x, "parameter_modrange"), "-2 5");
    set(x, "parameter_modrange", "1 x");
    EXPECT_EQ(get(x, "parameter_modrange"), "-2 5") << "a symbol leaves it";
}

TEST_F(RecordAttributes, VisibilityByType) {
    // The upper limit is 2 in these rows, while the lower one depends on the type: 0 for type 0
    // and 1 for types 3 and 4. So -3 becomes 0 for type 0, but -1 becomes 1 for type 4.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"0", "-3", "0"}, {"0", "1", "1"}, {"0", "7", "2"},
        {"3", "0", "1"},  {"3", "2", "2"}, {"4", "-1", "1"},
    };
    for (const auto &[type, given, want] : cases) {
        param_object *x = make_record();
        set(x, "parameter_type", type);
        set(x, "parameter_invisible", given);
        EXPECT_EQ(get(x, "parameter_invisible"), want) << "type " << type << " given " << given;
    }
    // Here the order is reversed: visibility is set while 0 is still allowed, and the later change
    // of type has to raise it to 1.
    param_object *x = make_record();
    set(x, "parameter_invisible", "0");
    set(x, "parameter_type", "3");
    EXPECT_EQ(get(x, "parameter_invisible"), "1") << "a Blob is never automated";
}

// After each change of type: which of the owner's parameter attributes
// (mirror and "valueof" property together) are switched off.
TEST_F(RecordAttributes, TypeSwitchesTheOwnersAttributesInPairs) {
    // One record goes through all the rows, so each row starts from the state the previous one
    // left. The last row repeats the first to show that attributes switched off by types 3 and 4
    // come back on.
    param_object *x = make_record();
    object *valueof = object_attr_get(owner, S("valueof"));
    ASSERT_NE(valueof, nullptr);
    struct Case {
        const char *type;
        const char *style;
        const char *modmode;
        // one letter per pair of enable_pairs(): 1 disabled, 0 enabled
        const char *disabled;
        const char *modflags;
        const char *visflags;
    };
    // The first two rows share type 0 and differ only in unit style and modulation mode. Their
    // strings differ at positions 6 and 9, counting from 0, so these switches depend on more than
    // the type.
    const Case cases[] = {
        {"0", "10", "0", "000000100110", "1 1 1 1 1", "1 1 1"},
        {"0", "9", "4", "000000000010", "1 1 1 1 1", "1 1 1"},
        {"1", "9", "0", "000000000110", "1 0 0 0 1", "1 1 1"},
        {"2", "9", "0", "000001101100", "1 0 0 0 0", "1 1 1"},
        {"3", "9", "0", "111111111110", "0 0 0 0 0", "0 1 1"},
        {"4", "9", "0", "111111111110", "0 0 0 0 0", "0 1 1"},
        {"0", "10", "0", "000000100110", "1 1 1 1 1", "1 1 1"},
    };
    for (const Case &c : cases) {
        set(x, "parameter_unitstyle", c.style);
        set(x, "parameter_modmode", c.modmode);
        set(x, "parameter_type", c.type);
        const auto &pairs = enable_pairs();
        // The loop stops before the last pair, so each string needs one letter for every pair
        // except that one. Adding a pair means adding a letter to every row, in the same order as
        // the list.
        for (size_t i = 0; i + 1 < pairs.size(); i++) {
            const bool want = c.disabled[i] == '1';
            EXPECT_EQ(object_attr_getdisabled(owner, S(pairs[i].first)) != 0, want)
                << "type " << c.type << ": " << pairs[i].first;
            EXPECT_EQ(object_attr_getdisabled(valueof, S(pairs[i].second)) != 0, want)
                << "type " << c.type << ": valueof " << pairs[i].second;
        }
        // Comparing the character works because the types are single digits: '3' and '4' switch
        // the attribute off, lower ones leave it on.
        EXPECT_EQ(object_attr_getdisabled(owner, S("parameter_mappable")) != 0,
                  c.type[0] >= '3')
            << "type " << c.type;
        // The same flags must show up in both places. The owner's own attributes carry a leading
        // underscore and the valueof object's do not, so the name is chosen by target.
        for (object *target : {static_cast<object *>(&owner->ob), valueof}) {
            const bool mine = target != valueof;
            qlong argc = 0;
            atom *argv = nullptr;
            ASSERT_EQ(object_attr_getenumenabled(target,
                                                 S(mine ? "_parameter_modmode" : "parameter_modmode"),
                                                 &argc, &argv),
                      QERR_NONE);
            std::string flags;
            for (qlong i = 0; i < argc; i++)
                flags += (i ? " " : "") + std::to_string(atom_getlong(argv + i));
            // The call allocates the flag array and the caller frees it. Count and pointer are
            // then reset before they are used for the second query.
            sysmem_freeptr(argv);
            EXPECT_EQ(flags, c.modflags) << "type " << c.type << (mine ? " mirror" : " valueof");
            argc = 0;
            argv = nullptr;
            ASSERT_EQ(object_attr_getenumenabled(
                          target, S(mine ? "_parameter_invisible" : "parameter_invisible"), &argc,
                          &argv),
                      QERR_NONE);
            flags.clear();
            for (qlong i = 0; i < argc; i++)
                flags += (i ? " " : "") + std::to_string(atom_getlong(argv + i));
            sysmem_freeptr(argv);
            EXPECT_EQ(flags, c.visflags) << "type " << c.type;
        }
    }
}

TEST_F(RecordAttributes, NamesUnitsStepsAndMappingIndex) {
    param_object *x = make_record();
    set(x, "parameter_longname", "Cutoff Freq");
    EXPECT_EQ(get(x, "parameter_longname"), "Cutoff Freq");
    // An empty argument list is passed directly, and the long name must survive it. The short name
    // below behaves the same way, while the units are cleared by it.
    ASSERT_EQ(object_attr_setvalueof(x, S("parameter_longname"), 0, nullptr), QERR_NONE);
    EXPECT_EQ(get(x, "parameter_longname"), "Cutoff Freq") << "no name keeps the old";
    set(x, "parameter_longname", "Res");
    // A rename registers the record under the new name at once; the old
    // name goes out with the "rename" notice and is not kept.
    EXPECT_EQ(object_parameter_get_param_object(p, S("Res")), &x->ob);
    EXPECT_EQ(object_parameter_get_param_object(p, S("Cutoff Freq")), nullptr);
    symbol *old = nullptr;
    object_obex_lookupsym(x, S("old_longname"), &old);
    // Either outcome is accepted, no entry at all or an empty symbol, because both mean that no
    // old name is kept.
    EXPECT_TRUE(!old || !old->name[0]);

    set(x, "parameter_shortname", "Cut");
    ASSERT_EQ(object_attr_setvalueof(x, S("parameter_shortname"), 0, nullptr), QERR_NONE);
    EXPECT_EQ(get(x, "parameter_shortname"), "Cut");

    set(x, "parameter_units", "%.1f widgets");
    EXPECT_EQ(get(x, "parameter_units"), "%.1f widgets");
    // The length is chosen to exceed the limit, so the stored text must be shorter than what was
    // given.
    std::string huge(5000, 'u');
    atom a;
    atom_setsym(&a, S(huge.c_str()));
    object_attr_setvalueof(x, S("parameter_units"), 1, &a);
    EXPECT_EQ(std::strlen(x->units->name), 4096u) << "units are cut at 4,096 bytes";
    object_attr_setvalueof(x, S("parameter_units"), 0, nullptr);
    EXPECT_STREQ(x->units->name, "");

    set(x, "parameter_steps", "-4");
    EXPECT_EQ(get(x, "parameter_steps"), "0");

    set(x, "parameter_mapping_index", "3");
    EXPECT_EQ(x->mapping_index, 3);
    atom f;
    atom_setfloat(&f, 5.5);
    // The return code matters as well as the value: the setter has to report an error and also
    // leave the 3 in place.
    EXPECT_NE(object_attr_setvalueof(x, S("parameter_mapping_index"), 1, &f), QERR_NONE);
    EXPECT_EQ(x->mapping_index, 3) << "a float is refused";

    set(x, "parameter_order", "7");
    set(x, "parameter_order", "2.5");
    EXPECT_EQ(x->order, 7) << "only one long atom is taken";
}

TEST_F(RecordAttributes, StepsSnapTheLiveValue) {
    param_object *x = make_record();
    set(x, "parameter_mmax", "100");
    // The live value is written straight to the field so that it is not pushed; the single push
    // expected below then comes from the snap alone.
    x->liveval = 30;
    set(x, "parameter_steps", "5");
    // Five steps over 0 to 100 include both ends, so they lie 100 / (5 - 1) = 25 apart, and 30
    // moves to the nearest, 25. Dividing by 5 would give 20 or 40 instead.
    EXPECT_EQ(x->liveval, 25.0);
    EXPECT_EQ(pushes(), std::vector<double>{25.0});
}

TEST_F(RecordAttributes, InitialValueKeepsWhatTheTypeStores) {
    // The record is made with false so that it stays unregistered, which the check on x->stored
    // further down relies on.
    param_object *x = make_record(false);
    set(x, "parameter_initial", "3.5 7 9");
    EXPECT_EQ(get(x, "parameter_initial"), "3.5") << "a number keeps one atom";
    set(x, "parameter_type", "3");
    set(x, "parameter_initial", "a b 4");
    EXPECT_EQ(get(x, "parameter_initial"), "a b 4");
    ASSERT_NE(x->stored, nullptr) << "unregistered: the initial value is stored";
    EXPECT_EQ(atomarray_getsize(x->stored), 3);
    object_attr_setvalueof(x, S("parameter_initial"), 0, nullptr);
    // An empty argument list removes the initial value altogether and does not leave an empty
    // array behind.
    EXPECT_EQ(x->initial, nullptr);

    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("k"), 4);
    atom held;
    atom_setobj(&held, d);
    object_attr_setvalueof(x, S("parameter_initial"), 1, &held);
    ASSERT_NE(x->initial, nullptr);
    atom first;
    atomarray_getindex(x->initial, 0, &first);
    ASSERT_EQ(first.a_type, ATOM_OBJ);
    EXPECT_NE(first.a_w.w_obj, static_cast<void *>(d)) << "the record keeps a copy of the dictionary";
    // The caller's dictionary is freed before the key is read, so finding 4 afterwards shows that
    // the record's copy does not lean on the original.
    object_free(d);
    qlong k = 0;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<dictionary *>(first.a_w.w_obj), S("k"), &k), QERR_NONE);
    EXPECT_EQ(k, 4);
}

TEST_F(RecordAttributes, InfoCodesBothWays) {
    const std::pair<qlong, const char *> codes[] = {
        {-1, ""},
        {0, "parameter_qorval"},
        {13, "parameter_initial"},
        {18, "parameter_speedlim"},
        {20, "parameter_units"},
        {35, "devicestatechanged"},
        {39, "parameter_range"},
    };
    for (const auto &[code, name] : codes) {
        ASSERT_NE(param_object_infocode2symbol(code), nullptr) << code;
        EXPECT_STREQ(param_object_infocode2symbol(code)->name, name);
        // Each pair is tested in both directions, so a table entry that is right one way only
        // still fails.
        EXPECT_EQ(param_object_symbol2infocode(S(name)), code) << name;
    }
    // 19 lies between known codes, so the codes are not contiguous and a plain range check would
    // not be enough. -2 is the answer for an unknown name, so it must not stand for a symbol
    // itself.
    for (qlong none : {19, 40, -2, 1000})
        EXPECT_EQ(param_object_infocode2symbol(none), nullptr) << none;
    EXPECT_EQ(param_object_symbol2infocode(S("parameter_lmin")), -2);
}

TEST_F(RecordAttributes, AutomateAndModulateReachClientsOnlyWhenThereAreSome) {
    param_object *x = make_record();
    ASSERT_EQ(object_method(x, S("param_automate"), nullptr), nullptr);
    object_method(x, S("parameter_autoclient_add"));
    object_method(x, S("parameter_autoclient_add"));
    object_method(x, S("parameter_autoclient_remove"));
    // Two adds and one remove leave 1, so clients are counted; a simple on/off flag would have
    // been cleared by the first remove.
    EXPECT_EQ(x->autoclients, 1);
}

} // namespace
} // namespace qor::test::record
