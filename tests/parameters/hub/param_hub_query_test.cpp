// HubQueries: what a host asks the hub by index (every message against
// a negative index, the count, an empty slot and a valid index, with
// guard words around each output so a write of the wrong width shows),
// the enumeration buffers it owns, the by-name messages over the indexed
// records, and the query interface's view of every numeric live record.
#include "hub_fixture.h"

#include "parameters/hub/param_api_info.h"

#include "qor/atomarray.h"
#include "qor/sysmem.h"

#include <cstring>
#include <functional>

namespace qor::test::hubtest {
namespace {

// Puts to one prepared device the questions a host may ask by index or by name, and checks the
// return code together with the outputs. The setup gathers five records, of which three get an
// index: f at 0, e at 1 and i at 2, while hidden and blob are merely listed. queries() turns each
// index message into a function from an index to a text, so a table of expected texts can cover
// failing and valid indices alike. The by-name tests then show where the messages differ on
// records that have no index.
constexpr uint32_t kGuard = 0xA5A5A5A5;

// The member order does the work. A 4-byte value lies directly between the guards, so an 8-byte
// write to it spills into the second one. A write that is too narrow shows differently, as a seed
// that is only partly replaced.
template <class T> struct Guarded {
    uint32_t before = kGuard;
    T value;
    uint32_t after = kGuard;
    explicit Guarded(T v) : value(v) {}
    bool intact() const { return before == kGuard && after == kGuard; }
};

class HubQueries : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        f = param(Spec{"f", 0, PARAM_TYPE_FLOAT});
        f->shortname = S("F");
        f->mmin = -10;
        f->mmax = 10;
        f->liveval = 2.5;
        f->modmode = PARAM_MOD_BIPOLAR;
        f->modmin = -1;
        f->modmax = 3;
        f->automation_value = 0.25;
        // Made as a Float and then turned into an Enum through its attributes. The three names and
        // three icons set here are what the enumeration messages answer at index 1.
        e = param(Spec{"e", 1, PARAM_TYPE_FLOAT});
        set(e, "parameter_type", "2");
        set(e, "parameter_enum", "lo mid hi");
        set(e, "parameter_enum_icons", "i1 i2 i3");
        i = param(Spec{"i", 2, PARAM_TYPE_INT});
        i->modmode = PARAM_MOD_ABSOLUTE;
        // Neither this record nor the blob gets an index, one for its fourth member and the other
        // for its type. Later tests rely on both being listed all the same.
        hidden = param(Spec{"hidden", 3, PARAM_TYPE_FLOAT, 1});
        param(Spec{"blob", 4, PARAM_TYPE_BLOB});
        gather_swap();
        // The tests below use 0, 1 and 2 as literals, so a setup that indexes differently has to
        // stop here.
        ASSERT_EQ(indexed(), (std::vector<std::string>{"f", "e", "i"}));
    }

    // Runs a query with its index; the description of its answer and
    // outputs, "!guard" when a write went past an output.
    using Query = std::function<std::string(qlong)>;
    // Six significant digits without trailing zeros: 10.0 reads "10", and a float compares equal
    // to the double it was made from.
    static std::string num(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    std::map<std::string, Query> queries() {
        // Messages hand back their integer result in a pointer, so a failure is read as the number
        // -1.
        auto res = [](void *r) { return std::to_string(reinterpret_cast<qlong>(r)); };
        auto guard = [](bool ok) { return ok ? std::string() : std::string(" !guard"); };
        std::map<std::string, Query> q;
        // The lambdas outlive this function inside the returned map. They therefore copy the
        // message name and the two small helpers instead of referring to locals.
        for (const char *m : {"getparamname", "getparamshortname"})
            q[m] = [=, this](qlong k) {
                // Seeded with a text, so that "null" in the answer proves the message stored it.
                Guarded<const char *> out("x");
                void *r = call(m, k, &out.value);
                return res(r) + " " + (out.value ? out.value : "null") + guard(out.intact());
            };
        for (const char *m : {"getparamtype", "getparammodmode"})
            q[m] = [=, this](qlong k) {
                Guarded<int32_t> out(99);
                void *r = call(m, k, &out.value);
                return res(r) + " " + std::to_string(out.value) + guard(out.intact());
            };
        for (const char *m : {"getparamvaluerange", "getparammodrange"})
            q[m] = [=, this](qlong k) {
                // Both floats have guards of their own, since a wide write to the first could
                // otherwise go unnoticed beside the second.
                Guarded<float> lo(99), hi(99);
                void *r = call(m, k, &lo.value, &hi.value);
                return res(r) + " " + num(lo.value) + " " + num(hi.value) +
                       guard(lo.intact() && hi.intact());
            };
        q["getparamdefault"] = [=, this](qlong k) {
            Guarded<float> v(99);
            // The second output tells whether there is a default at all, and it is an int32_t
            // beside a float.
            Guarded<int32_t> has(99);
            void *r = call("getparamdefault", k, &v.value, &has.value);
            return res(r) + " " + num(v.value) + " " + std::to_string(has.value) +
                   guard(v.intact() && has.intact());
        };
        q["getparamcurrentvalue"] = [=, this](qlong k) {
            // A double here, while getparamvalue further down writes a float. Swapping the two
            // widths would trip a guard in one and leave half a seed in the other.
            Guarded<double> v(99);
            void *r = call("getparamcurrentvalue", k, &v.value);
            return res(r) + " " + num(v.value) + guard(v.intact());
        };
        for (const char *m : {"getparamvaluestring", "getparamvalueeditstring"})
            q[m] = [=, this](qlong k) {
                // The value to turn into text comes after the output in the argument list; 0.5 is
                // the number the expected texts are computed from.
                Guarded<const char *> out(nullptr);
                void *r = call(m, k, &out.value, 0.5);
                return res(r) + " [" + (out.value ? out.value : "null") + "]" + guard(out.intact());
            };
        for (const char *m : {"getparamenumnames", "getparamenumicons"})
            q[m] = [=, this](qlong k) {
                // A pointer that is not null, so a failing message must store null itself to give
                // the expected answer.
                Guarded<const char **> names(reinterpret_cast<const char **>(1));
                Guarded<int32_t> count(99);
                void *r = call(m, k, &names.value, &count.value);
                std::string text = res(r) + " " + std::to_string(count.value);
                for (int32_t n = 0; names.value && n < count.value; n++)
                    text += std::string(" ") + names.value[n];
                if (!names.value)
                    text += " null";
                return text + guard(names.intact() && count.intact());
            };
        for (const char *m : {"getstringparamvalue", "geteditstringparamvalue"})
            q[m] = [=, this](qlong k) {
                // The text "1" is converted, but its result is not compared; it matters here
                // whether the output was written at all, also when the index is bad.
                Guarded<float> v(99);
                void *r = call(m, k, &v.value, "1");
                return res(r) + " " + (v.value == 99 ? "untouched" : "set") + guard(v.intact());
            };
        q["getparamvalue"] = [=, this](qlong k) {
            Guarded<float> v(99);
            void *r = call("getparamvalue", k, &v.value);
            return res(r) + " " + num(v.value) + guard(v.intact());
        };
        return q;
    }

    param_object *f = nullptr, *e = nullptr, *i = nullptr, *hidden = nullptr;
};

TEST_F(HubQueries, EveryIndexMessageFailsAlikeAndWritesOnlyItsOwnWidth) {
    // Each row starts with the return code -1, followed by what the outputs must hold. Names
    // become null, numbers 0, the type -1, and value texts are empty rather than null.
    // getparamvalue alone leaves its output as it was, at the seed 99.
    const std::map<std::string, std::string> failed = {
        {"getparamname", "-1 null"},
        {"getparamshortname", "-1 null"},
        {"getparamtype", "-1 -1"},
        {"getparammodmode", "-1 0"},
        {"getparamvaluerange", "-1 0 0"},
        {"getparammodrange", "-1 0 0"},
        {"getparamdefault", "-1 0 0"},
        {"getparamcurrentvalue", "-1 0"},
        {"getparamvaluestring", "-1 []"},
        {"getparamvalueeditstring", "-1 []"},
        {"getparamenumnames", "-1 0 null"},
        {"getparamenumicons", "-1 0 null"},
        {"getstringparamvalue", "-1 set"},
        {"geteditstringparamvalue", "-1 set"},
        {"getparamvalue", "-1 99"},
    };
    auto q = queries();
    // Looking up a missing row would fail by itself in the loop, but a row without a query would
    // go unnoticed; equal sizes catch that too.
    ASSERT_EQ(q.size(), failed.size());
    // An empty slot: its record went between two gathers.
    object *held = rec()->cur->indexed[1];
    // The record itself stays alive and goes back into its slot after the loop.
    rec()->cur->indexed[1] = nullptr;
    // One below the range, one past the last index, the slot emptied above, and one far outside.
    for (qlong index : {qlong{-1}, qlong{3}, qlong{1}, qlong{1000}})
        for (const auto &[message, run] : q)
            EXPECT_EQ(run(index), failed.at(message)) << message << " at " << index;
    rec()->cur->indexed[1] = held;
}

TEST_F(HubQueries, AValidIndexAnswersFromItsRecord) {
    // Computed rather than written out, because the host's scale depends on the range set up for
    // f. The default and the current value both answer this number, the default narrowed to float
    // first, so its expected text is made from a float as well.
    const double linear = param_object_real2linear(f, 2.5);
    // getparamvalue answers the automation value 0.25 as it stands, not the converted live value
    // 2.5. The enumeration messages fail although index 0 is valid, because f is a Float.
    const std::map<std::string, std::string> at0 = {
        {"getparamname", "0 f"},
        {"getparamshortname", "0 F"},
        {"getparamtype", "0 0"},
        {"getparammodmode", "0 2"},
        {"getparamvaluerange", "0 -10 10"},
        {"getparammodrange", "0 -1 3"},
        {"getparamdefault", "0 " + num(float(linear)) + " 1"},
        {"getparamcurrentvalue", "0 " + num(linear)},
        {"getparamvaluestring",
         std::string("0 [") + param_object_parameter_string_get(f, nullptr, 0.5) + "]"},
        {"getparamvalueeditstring",
         std::string("0 [") + param_object_parameter_editstring_get(f, nullptr, 0.5) + "]"},
        {"getparamenumnames", "-1 0 null"},
        {"getparamenumicons", "-1 0 null"},
        {"getstringparamvalue", "0 set"},
        {"geteditstringparamvalue", "0 set"},
        {"getparamvalue", "0 0.25"},
    };
    for (const auto &[message, run] : queries())
        EXPECT_EQ(run(0), at0.at(message)) << message;
    auto q = queries();
    EXPECT_EQ(q["getparamenumnames"](1), "0 3 lo mid hi");
    EXPECT_EQ(q["getparamenumicons"](1), "0 3 i1 i2 i3");
    EXPECT_EQ(q["getparamtype"](1), "0 2");
}

TEST_F(HubQueries, ModulationModeDependsOnTheType) {
    struct Case {
        param_object **record;
        int32_t mode;
        int32_t answer;
    };
    // The stored mode is not passed on blindly. The Int gives 0 for bipolar but 4 for absolute,
    // the Float gives 3 and 4 for additive and absolute, and the Enum gives 0 for unipolar.
    const Case cases[] = {
        {&i, PARAM_MOD_BIPOLAR, 0}, {&i, PARAM_MOD_ABSOLUTE, 4}, {&f, PARAM_MOD_ADDITIVE, 3},
        {&f, PARAM_MOD_ABSOLUTE, 4}, {&e, PARAM_MOD_UNIPOLAR, 0},
    };
    for (const Case &c : cases) {
        (*c.record)->modmode = c.mode;
        // None of the answers is -7, so an output left alone cannot pass.
        int32_t out = -7;
        call("getparammodmode", (*c.record)->index, &out);
        EXPECT_EQ(out, c.answer) << (*c.record)->longname->name << " mode " << c.mode;
    }
}

TEST_F(HubQueries, EnumerationArraysBelongToTheHubUntilTheSameMessageComesAgain) {
    const char **names = nullptr, **icons = nullptr;
    int32_t n = 0, m = 0;
    call("getparamenumnames", qlong{1}, &names, &n);
    call("getparamenumicons", qlong{1}, &icons, &m);
    EXPECT_EQ(rec()->enumnames, names);
    EXPECT_EQ(rec()->enumicons, icons);
    const char **again = nullptr;
    // After this call the first names pointer refers to a released array and must not be read
    // again. The icons pointer stays good, as the last text is still read through it below.
    call("getparamenumnames", qlong{1}, &again, &n);
    EXPECT_EQ(rec()->enumnames, again) << "the previous array was released, the new one kept";
    EXPECT_EQ(rec()->enumicons, icons) << "the icons' array is another message's";
    EXPECT_STREQ(icons[2], "i3");
    // Index 0 is a Float and has no names. The failing call still releases the array of the
    // previous one, so the caller's earlier pointer is gone in this case too.
    call("getparamenumnames", qlong{0}, &again, &n);
    EXPECT_EQ(rec()->enumnames, nullptr) << "a failed call keeps nothing";
}

TEST_F(HubQueries, AutomationStateAndAssignmentTextsAlwaysAnswerZero) {
    // Switching 6 on and then 2 off leaves 4, so the third argument decides between adding to the
    // state and taking from it. The return value is 0 even for index -1 and says nothing about
    // success.
    EXPECT_EQ(lcall("paramautomationstate", qlong{0}, qlong{6}, qlong{1}), 0);
    EXPECT_EQ(f->automation_state, 6);
    EXPECT_EQ(lcall("paramautomationstate", qlong{0}, qlong{2}, qlong{0}), 0);
    EXPECT_EQ(f->automation_state, 4);
    EXPECT_EQ(lcall("paramautomationstate", qlong{-1}, qlong{1}, qlong{1}), 0);
    struct Case {
        qlong kind;
        const char *text;
        // A pointer to member lets a row name the field its kind writes to.
        symbol *param_object::*field;
        const char *expected;
    };
    // The last row comes after the first has stored "CC 7" in the same field, so it shows that a
    // null text empties the field.
    const Case cases[] = {
        {1, "CC 7", &param_object::text_midi, "CC 7"},
        {2, "K", &param_object::text_key, "K"},
        {3, "M1", &param_object::text_macro, "M1"},
        {1, nullptr, &param_object::text_midi, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lcall("assignment_changed", qlong{0}, c.kind, c.text), 0);
        EXPECT_STREQ((f->*c.field)->name, c.expected) << c.kind;
    }
    // A kind without a field of its own is accepted with the same 0.
    EXPECT_EQ(lcall("assignment_changed", qlong{0}, qlong{9}, "x"), 0);
}

TEST_F(HubQueries, GetparamcountGathersWhenThereIsNoTable) {
    object *other = patcher();
    param(Spec{"a"}, other);
    param_hub *x = qor::hub_record(hub(other));
    x->cur = nullptr; // as if no record had been added yet
    qlong count = -9;
    // A missing table makes the message gather. A table that exists but was never gathered would
    // give -1 instead.
    call_on(hub(other), "getparamcount", &count);
    EXPECT_EQ(count, 1);
    EXPECT_NE(x->cur, nullptr);
}

TEST_F(HubQueries, ByNameMessagesSeeOnlyIndexedRecords) {
    object *found = nullptr;
    EXPECT_EQ(lcall("getnamedparameter", S("i"), &found), 0);
    EXPECT_EQ(found, &i->ob);
    // The output still holds the record found before, so this also checks that a failed lookup
    // clears it.
    EXPECT_EQ(lcall("getnamedparameter", S("hidden"), &found), -1);
    EXPECT_EQ(found, nullptr);

    EXPECT_EQ(lcall("setparamvaluebyname", S("f"), 4.0), 0);
    double value = 0;
    EXPECT_EQ(lcall("getparamvaluebyname", S("f"), &value), 0);
    EXPECT_DOUBLE_EQ(value, 4.0);
    // Reads the value from the owner's own storage, to show that it reached the object and not
    // just the record.
    EXPECT_DOUBLE_EQ(atom_getfloat(reinterpret_cast<record::Owner *>(f->owner)->value->data()),
                     4.0);
    EXPECT_EQ(lcall("setparamvaluebyname", S("hidden"), 1.0), -1);
    EXPECT_EQ(lcall("getparamvaluebyname", S("nope"), &value), -1);

    qlong n = 0;
    atom *atoms = nullptr;
    f->units = S("Hz");
    // The atoms are three pairs of a key and its value, and the caller frees the array.
    EXPECT_EQ(lcall("getparaminfobyname", S("f"), &n, &atoms), 0);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(atom_getsym(atoms), S("min"));
    EXPECT_DOUBLE_EQ(atom_getfloat(atoms + 1), -10);
    EXPECT_EQ(atom_getsym(atoms + 2), S("zod"));
    EXPECT_DOUBLE_EQ(atom_getfloat(atoms + 3), 10);
    EXPECT_EQ(atom_getsym(atoms + 4), S("units"));
    EXPECT_EQ(atom_getsym(atoms + 5), S("Hz"));
    sysmem_freeptr(atoms);
    n = 0;
    atoms = nullptr;
    // Unlike the other by-name messages this one answers 0 for a name it does not find. The count
    // 0 and the null pointer are what tell a caller.
    EXPECT_EQ(lcall("getparaminfobyname", S("hidden"), &n, &atoms), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(atoms, nullptr);
}

TEST_F(HubQueries, TheQueryInterfaceSeesEveryNumericLiveRecordWhateverItsVisibility) {
    // Four of the five records: the blob is left out for its type, while hidden counts although it
    // has no index.
    EXPECT_EQ(lcall("api_getparamcount"), 4);
    // The caller owns this array. The names are copied into strings before it is freed.
    auto *names = static_cast<atomarray *>(call("api_getparamnames"));
    ASSERT_NE(names, nullptr);
    qlong n = 0;
    atom *av = nullptr;
    atomarray_getatoms(names, &n, &av);
    std::vector<std::string> got;
    for (qlong k = 0; k < n; k++)
        got.push_back(atom_getsym(av + k)->name);
    EXPECT_EQ(got, (std::vector<std::string>{"f", "e", "i", "hidden"}));
    object_free(names);

    struct Case {
        const char *name;
        qlong verified;
    };
    // The answer is a yes or no, 1 or 0, not a return code where 0 means success.
    for (const Case &c : {Case{"hidden", 1}, Case{"f", 1}, Case{"blob", 0}, Case{"nope", 0}})
        EXPECT_EQ(lcall("api_verify_paramname", S(c.name)), c.verified) << c.name;

    void *box = nullptr;
    object_obex_lookup(hidden->owner, S("#B"), &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(call("api_box_fromparamname", S("hidden")), box);
    EXPECT_EQ(call("api_box_fromparamname", S("blob")), nullptr);

    param_api_info info{};
    // Written straight into the record after the gather; the answer below must show these numbers,
    // so they are not taken from an earlier copy.
    hidden->mmin = 1;
    hidden->mmax = 2;
    hidden->shortname = S("H");
    EXPECT_EQ(lcall("api_getinfo", S("hidden"), &info), 0);
    // The object reported is the owner, not the record; the box has a message of its own, checked
    // above.
    EXPECT_EQ(info.obj, hidden->owner);
    EXPECT_EQ(info.longname, S("hidden"));
    EXPECT_EQ(info.shortname, S("H"));
    EXPECT_EQ(info.type, PARAM_TYPE_FLOAT);
    EXPECT_DOUBLE_EQ(info.min, 1);
    EXPECT_DOUBLE_EQ(info.max, 2);
    EXPECT_EQ(lcall("api_getinfo", S("blob"), &info), -1);
}

TEST_F(HubQueries, TheIndexOfANameAndTheRecordsOfTheList) {
    EXPECT_EQ(param_hub_get_param_index(hub(), S("i")), 2);
    EXPECT_EQ(param_hub_get_param_index(hub(), S("hidden")), -1);
    EXPECT_EQ(param_hub_get_param_index(hub(), S("nope")), -1);
    qlong n = 0;
    // A place in this array is a place in the list, not an index: hidden is at 3 here but has
    // index -1. The caller frees the array.
    object **all = nullptr;
    param_hub_getparamarray(hub(), &n, &all);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(all[0], &f->ob);
    EXPECT_EQ(all[3], &hidden->ob);
    sysmem_freeptr(all);
    EXPECT_EQ(object_parameter_get_param_object(p, S("hidden")), &hidden->ob);
}

} // namespace
} // namespace qor::test::hubtest
