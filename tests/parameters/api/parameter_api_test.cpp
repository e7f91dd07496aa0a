// The parameter query functions over real records registered with their
// patcher's hub: by long name (information, the box, values with their
// whole-number snap) and by box (usable parameter, name, mapping), and
// the "param.api" object end to end in a patcher.
#include "../record/record_fixture.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "parameters/api/param_api_object.h"
#include "parameters/api/parameter_api.h"
#include "parameters/hub/patcher_parameters.h"

#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/message.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qor::test::record {
namespace {

// Registered records are looked up by name or box and the answers compared with the records
// themselves, then a "param.api" object is sent getinfo and its output recorded.
// ParameterApi::param builds a record, loads it so that the hub of the patcher p knows it, and
// empties the owner's list of received sets, so a test counts only its own changes. setvalue
// writes through the function under test, while real_of reads back through the owner object.
// ParamApiObject adds a Reader behind the outlet, which writes each dictionary it hears of into a
// vector owned by the test.
class ParameterApi : public RecordTest {
protected:
    // A registered record of that type and range in a box of the patcher.
    param_object *param(const char *name, const char *type = "0", const char *range = "0 100") {
        param_object *x = make_record();
        if (!x)
            return nullptr;
        set(x, "parameter_type", type);
        // A null range is for types whose range is not given as two numbers, such as the enum,
        // blob and sample records below.
        if (range)
            set(x, "parameter_range", range);
        x->speedlim = 0;
        // The long name must be in place before the load, which registers the record under it. If
        // registration altered the name, later lookups by the given name would miss, hence the
        // check that follows.
        x->longname = S(name);
        param_object_loadfn(x);
        EXPECT_EQ(x->longname, S(name)) << "registered under its own name";
        // Anything the owner was sent while loading is dropped here, so that "one set per change"
        // can be checked as a list size of 1.
        owner->sets->clear();
        return x;
    }
    // The record's owner object and its box.
    static object *owner_of(param_object *x) { return x->owner; }
    // The box is reached from the owner, stored there under "#B"; the result stays null if the
    // lookup stores nothing.
    static object *box_of(param_object *x) {
        void *box = nullptr;
        object_obex_lookup(x->owner, S("#B"), &box);
        return static_cast<object *>(box);
    }
    // Leaves the record stale, as deleting its object does: the hub's
    // tables keep it from here on.
    void make_stale(param_object *x) {
        // Call this once per record and while it is still in the list: erase needs a real element,
        // not the end iterator that find gives for an absent one.
        param_object_bogusify(x, x->owner);
        records.erase(std::find(records.begin(), records.end(), x));
    }
    // PARAMETER_VALUE_READ turns the set call into a query that fills both the normalized and the
    // real value; only the real one is returned.
    static double real_of(param_object *x) {
        double normalized = 0, real = 0;
        object_parameter_value_set(x->owner, PARAMETER_VALUE_READ, &normalized, &real, 0);
        return real;
    }
    static qerr setvalue(object *p, const char *name, double v) {
        atom a;
        atom_setfloat(&a, v);
        return parameter_api_setvalue(p, S(name), 1, &a);
    }
};

TEST_F(ParameterApi, NamesAreFoundAmongNumericLiveRecordsWhateverTheirVisibility) {
    param_object *gain = param("Gain", "0", "-70 6");
    gain->shortname = S("Gn");
    param_object *steps = param("Steps", "1", "1 16");
    // The range comes from the enum set next: three names give the indexes 0 to 2, the min and max
    // expected in the table.
    param_object *mode = param("Mode", "2", nullptr);
    set(mode, "parameter_enum", "off slow fast");
    param_object *hidden = param("Secret", "0", "0 1");
    set(hidden, "parameter_invisible", "2");
    param_object *stored = param("Stored", "1", "0 9");
    set(stored, "parameter_invisible", "1");
    param("Data", "3", nullptr);
    param("Sample", "4", nullptr);
    param_object *old = param("Old", "0", "0 1");
    // The record is made stale after it was registered, so the name "Old" is one the hub has
    // known, unlike "Nope", which it never had.
    make_stale(old);
    ASSERT_NE(parameter_get_hub_for_patcher(p, 0), nullptr);

    // A null record marks a name that must not be found: the types 3 and 4, the stale record and
    // the unregistered name. The remaining columns of those rows are not read.
    const struct {
        const char *name;
        param_object *record; // null: not found
        long type;
        double min, max;
    } cases[] = {
        {"Gain", gain, 0, -70, 6},    {"Steps", steps, 1, 1, 16},  {"Mode", mode, 2, 0, 2},
        {"Secret", hidden, 0, 0, 1},  {"Stored", stored, 1, 0, 9}, {"Data", nullptr, 0, 0, 0},
        {"Sample", nullptr, 0, 0, 0}, {"Old", nullptr, 0, 0, 0},   {"Nope", nullptr, 0, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        param_api_info info{};
        // No record here has type -7, so if it survives a failed lookup, the call did not touch
        // the field.
        info.type = -7;
        const qerr found = parameter_api_getinfo(p, S(k.name), &info);
        // The two calls report in opposite senses: verify returns 1 for a known name and 0
        // otherwise, while getinfo returns 0 for a known name and -1 otherwise.
        EXPECT_EQ(parameter_api_verify_paramname(p, S(k.name)), k.record ? 1 : 0);
        if (!k.record) {
            EXPECT_EQ(found, -1);
            EXPECT_EQ(info.type, -7) << "nothing filled";
            EXPECT_EQ(parameter_api_box_fromparamname(p, S(k.name)), nullptr);
            continue;
        }
        ASSERT_EQ(found, 0);
        EXPECT_EQ(info.obj, owner_of(k.record));
        EXPECT_EQ(info.longname, S(k.name));
        EXPECT_EQ(info.shortname, k.record->shortname);
        EXPECT_EQ(info.type, k.type);
        EXPECT_DOUBLE_EQ(info.min, k.min);
        EXPECT_DOUBLE_EQ(info.max, k.max);
        // Ruling out null first keeps the next comparison from passing because both sides are
        // null.
        ASSERT_NE(box_of(k.record), nullptr);
        EXPECT_EQ(parameter_api_box_fromparamname(p, S(k.name)), box_of(k.record));
    }
    // The loop compares the answer with the record's own field, which would still match if a query
    // had changed that field, so the literal is checked once more.
    EXPECT_EQ(gain->shortname, S("Gn"));

    // A subpatcher asks its hub holder's hub.
    object *sub = subpatcher(p);
    box(p, sub);
    param_api_info info{};
    EXPECT_EQ(parameter_api_getinfo(sub, S("Gain"), &info), 0);
    EXPECT_EQ(info.obj, owner_of(gain));

    // Without a hub, a name, a patcher or a record to fill.
    object *empty = patcher();
    // The hub is looked for both before and after the three queries, so that a hub created by one
    // of them would show in the second check.
    EXPECT_EQ(parameter_get_hub_for_patcher(empty, 0), nullptr);
    EXPECT_EQ(parameter_api_getinfo(empty, S("Gain"), &info), -1);
    EXPECT_EQ(parameter_api_verify_paramname(empty, S("Gain")), 0);
    EXPECT_EQ(parameter_api_box_fromparamname(empty, S("Gain")), nullptr);
    EXPECT_EQ(parameter_get_hub_for_patcher(empty, 0), nullptr) << "asking made no hub";
    EXPECT_EQ(parameter_api_getinfo(nullptr, S("Gain"), &info), -1);
    EXPECT_EQ(parameter_api_getinfo(p, nullptr, &info), -1);
    EXPECT_EQ(parameter_api_getinfo(p, S("Gain"), nullptr), -1);
    EXPECT_EQ(parameter_api_verify_paramname(p, nullptr), 0);
    EXPECT_EQ(parameter_api_box_fromparamname(nullptr, S("Gain")), nullptr);
}

TEST_F(ParameterApi, SetValueSnapsNearWholeNumbersAndNotifiesTheOwner) {
    param_object *level = param("Level", "0", "-10 10");
    // A distance of 0.0000001 from a whole number snaps and 0.0000002 does not, so the limit lies
    // between them: 3.0000001 is held as 3, but 5.0000002 stays as given. The last row shows the
    // range at work, 50 being cut to the maximum of 10.
    const struct {
        double given, held;
    } cases[] = {
        {2.9999999, 3.0}, {2.5, 2.5},     {3.0000001, 3.0},       {-4.0000001, -4.0},
        {2.9999, 2.9999}, {0.0000001, 0}, {5.0000002, 5.0000002}, {50, 10},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.given);
        ASSERT_EQ(setvalue(p, "Level", k.given), 0);
        // The comparison is exact because a snapped 2.9999999 must become 3 itself; a loose
        // tolerance would accept the unsnapped value too.
        EXPECT_EQ(real_of(level), k.held);
        ASSERT_EQ(owner->sets->size(), 1u) << "the owner hears the change once";
        EXPECT_EQ(atom_getfloat(owner->sets->back().data()), k.held);
        // Clearing after each row keeps the expected size at 1 for the next one.
        owner->sets->clear();
    }

    // Refused, leaving the value as it was.
    ASSERT_EQ(setvalue(p, "Level", 1.5), 0);
    // The set caused by storing 1.5 is removed, so the empty list at the end proves that no
    // refused call reached the owner.
    owner->sets->clear();
    atom a;
    // The value 2 is within the range and differs from 1.5, so a refusal can only come from the
    // name, hub, count or pointer, and a wrongly accepted call would change the value.
    atom_setfloat(&a, 2);
    EXPECT_EQ(parameter_api_setvalue(p, S("Nope"), 1, &a), -1);
    EXPECT_EQ(parameter_api_setvalue(patcher(), S("Level"), 1, &a), -1) << "no hub";
    EXPECT_EQ(parameter_api_setvalue(p, S("Level"), 0, &a), -1) << "no atom";
    EXPECT_EQ(parameter_api_setvalue(p, S("Level"), 1, nullptr), -1);
    // Non-finite values are refused outright, infinity included, whereas the finite 50 above was
    // accepted and cut to the range.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(setvalue(p, "Level", bad), -1) << bad;
    EXPECT_EQ(real_of(level), 1.5);
    EXPECT_TRUE(owner->sets->empty());
}

TEST_F(ParameterApi, ValuesAreReadAsOneFloatRealOrNormalized) {
    param_object *cutoff = param("Cutoff", "0", "0 100");
    param_object *bend = param("Bend", "0", "0 100");
    set(bend, "parameter_exponent", "2");
    ASSERT_EQ(setvalue(p, "Cutoff", 25), 0);
    ASSERT_EQ(setvalue(p, "Bend", 25), 0);
    (void)cutoff;

    // The same real value gives two normalized ones. Cutoff is linear, so 25 of 100 is 0.25; Bend
    // has exponent 2, so 25 is 0.5, since 0.5 squared times 100 is 25.
    const struct {
        const char *name;
        double real, normalized;
    } cases[] = {{"Cutoff", 25, 0.25}, {"Bend", 25, 0.5}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A zero count with a null pointer asks the call to allocate the atom, which then belongs
        // to the caller and is freed below.
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(parameter_api_getvalue(p, S(k.name), &argc, &argv), 0);
        ASSERT_EQ(argc, 1);
        EXPECT_EQ(atom_gettype(argv), ATOM_FLOAT);
        EXPECT_DOUBLE_EQ(atom_getfloat(argv), k.real);
        sysmem_freeptr(argv);
        // Into the caller's own atom.
        atom mine[2];
        // Both longs are marks. The first must be replaced by a float, and the second, beyond the
        // single atom offered through argc, must still read -2.
        atom_setlong(mine, -1);
        atom_setlong(mine + 1, -2);
        argc = 1;
        // With storage supplied, the pointer must come back unchanged, and nothing is freed
        // because the array is on the stack.
        argv = mine;
        ASSERT_EQ(parameter_api_getnormalizedvalue(p, S(k.name), &argc, &argv), 0);
        EXPECT_EQ(argv, mine);
        EXPECT_EQ(argc, 1);
        EXPECT_DOUBLE_EQ(atom_getfloat(mine), k.normalized);
        EXPECT_EQ(atom_getlong(mine + 1), -2) << "one atom written";
    }

    // After the failed calls both outputs must still be zero and null, which tells a caller that
    // there is nothing to free.
    qlong argc = 0;
    atom *argv = nullptr;
    EXPECT_EQ(parameter_api_getvalue(p, S("Nope"), &argc, &argv), -1);
    EXPECT_EQ(parameter_api_getnormalizedvalue(patcher(), S("Cutoff"), &argc, &argv), -1);
    EXPECT_EQ(parameter_api_getvalue(p, S("Cutoff"), nullptr, nullptr), -1);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
}

// Inside its own value setter an object may not set its parameter
// through the query functions (the record is pushing a value), but it may
// read it.
TEST_F(ParameterApi, TheOwnersOwnSetterCannotSetItsParameter) {
    param("Inner", "0", "0 10");
    // The setter lambda captures nothing, so it hands its results back through statics.
    static qerr set_inside, read_inside;
    static object *where;
    where = p;
    // Neither expected result is 99, so both checks fail if the setter never runs. The reset also
    // matters when the test is repeated in one process, as statics keep their last values.
    set_inside = read_inside = 99;
    owner->inside_setter = [](Owner *) {
        atom a;
        atom_setfloat(&a, 7);
        set_inside = parameter_api_setvalue(where, gensym("Inner"), 1, &a);
        qlong argc = 0;
        atom *argv = nullptr;
        read_inside = parameter_api_getvalue(where, gensym("Inner"), &argc, &argv);
        if (argv)
            sysmem_freeptr(argv);
    };
    // This outer set makes the owner's setter run, and the lambda with it. Its attempt to store 7
    // is refused, so the record ends with the outer value 4.
    ASSERT_EQ(setvalue(p, "Inner", 4), 0);
    EXPECT_EQ(set_inside, -1);
    EXPECT_EQ(read_inside, 0);
    EXPECT_EQ(real_of(param_object_from_owner(&owner->ob)), 4);
}

TEST_F(ParameterApi, ABoxHasAUsableParameterWhenItsObjectsRecordIsNumericAndLive) {
    param_object *gain = param("Gain");
    param_object *steps = param("Steps", "1", "0 8");
    param_object *data = param("Data", "3", nullptr);
    param_object *refused = param("Refused");
    // The refusal is stored on the owner object, not in the record, so the parameter stays usable
    // and only the mappable answer drops to 0.
    object_obex_storelong(refused->owner, S("parameter_mappable"), 0);
    param_object *old = param("Old");
    // The box is fetched first because box_of goes through the record's owner, from which the
    // record is about to be cut off.
    object *old_box = box_of(old);
    make_stale(old);
    object *plain = make_object_box(p, "param_test_owner");
    // Passing false leaves the record out of the hub. It must still be found, which shows that the
    // lookup by box goes through the object and not through the hub's tables.
    object *unregistered = box_of(make_record(false));

    const struct {
        const char *why;
        object *box;
        param_object *parameter;
        qlong mappable;
    } cases[] = {
        {"a Float parameter", box_of(gain), gain, 1},
        {"its object asked directly", owner_of(gain), gain, 1},
        {"an Int parameter", box_of(steps), steps, 1},
        {"a Blob is no usable parameter", box_of(data), nullptr, 0},
        {"its object refuses mapping", box_of(refused), refused, 0},
        {"a stale record left its object", old_box, nullptr, 0},
        {"no record", plain, nullptr, 0},
        {"a record not yet registered is usable", unregistered,
         param_object_from_owner(jbox_get_object(unregistered)), 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(parameter_api_getparameter(p, k.box), k.parameter);
        EXPECT_EQ(parameter_api_objectisparameter(p, k.box), k.parameter ? 1 : 0);
        EXPECT_EQ(parameter_api_getparamname(p, k.box),
                  k.parameter ? k.parameter->longname : nullptr);
        // In these rows the last argument, 0 or 1, must make no difference to the answer.
        EXPECT_EQ(parameter_api_objectismappable(p, k.box, 0), k.mappable);
        EXPECT_EQ(parameter_api_objectismappable(p, k.box, 1), k.mappable);
        // The class's parameter set-up gave it a visible "parameter_enable".
        EXPECT_EQ(parameter_api_getparameterenablestate(p, k.box), k.parameter ? 3 : 0);
    }
    EXPECT_EQ(parameter_api_getparameter(nullptr, box_of(gain)), nullptr);
    EXPECT_EQ(parameter_api_getparameter(p, nullptr), nullptr);
    EXPECT_EQ(parameter_api_getparameter(p, p), nullptr) << "a patcher holds no parameter";
}

// ---- "param.api" ----

struct Reader {
    // The object header comes first, so a Reader pointer can be handed to outlet_add and its
    // header to object_free.
    object ob;
    // Borrowed from the test: the vector must outlive every message sent to this reader.
    std::vector<std::string> *read;
};

// Reads the dictionary by name while the message travels, as a "dict"
// downstream would.
void *reader_dictionary(Reader *x, symbol *name) {
    // The reference taken here is given back by dictobj_release at the end. When the name is not
    // registered there is nothing to release, and "none" is the only entry recorded.
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        x->read->push_back("none");
        return nullptr;
    }
    char *text = nullptr;
    dictionary_stringify(d, &text);
    std::string strings;
    // The printed text alone need not show whether a value was stored as a string. A wrong kind
    // adds a note such as " (longname no string)", which makes the exact text comparison fail.
    for (const char *key : {"longname", "shortname"})
        strings +=
            dictionary_entryisstring(d, gensym(key)) ? "" : std::string(" (") + key + " no string)";
    x->read->push_back((text ? text : "?") + strings);
    if (text)
        sysmem_freeptr(text);
    // Each dictionary found leaves two entries, its text and then its name behind "key ", so the
    // tests can tell them apart and look the name up later.
    x->read->push_back(std::string("key ") + name->name);
    dictobj_release(d);
    return nullptr;
}

// The static's initializer builds and registers the class on the first call only; later calls
// return the same pointer.
qorclass *reader_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("param_api_test_reader", nullptr, nullptr, sizeof(Reader), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reader_dictionary), "dictionary", ATOM_SYM, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class ParamApiObject : public ParameterApi {
protected:
    void TearDown() override {
        // The probe is set through a free function and would otherwise outlast the test that
        // installed it.
        param_api_set_started_probe(nullptr);
        ParameterApi::TearDown(); // the outlets go with their patchers
        // The readers have no box, so no patcher frees them. They go last because a live outlet
        // could still be connected to one.
        for (object *r : readers)
            object_free(r);
    }
    // A "param.api" box of that text, its outlet read by a new reader.
    object *api(const char *text, std::vector<std::string> *read) {
        object *box = make_object_box(p, text);
        object *o = box ? jbox_get_object(box) : nullptr;
        EXPECT_NE(o, nullptr) << text;
        if (!o)
            return nullptr;
        auto *r = static_cast<Reader *>(object_alloc(reader_class()));
        // The vector is attached before the outlet is connected, so no message can arrive at a
        // reader without a place to write.
        r->read = read;
        readers.push_back(&r->ob);
        EXPECT_EQ(outlet_add(outlet_nth(o, 0), r), QERR_NONE);
        return o;
    }
    // The message has run to its end when this returns, so tests inspect the reader's entries
    // straight afterwards.
    static void getinfo(object *o, std::vector<atom> args = {}) {
        object_method_typed(o, S("getinfo"), qlong(args.size()), args.data(), nullptr);
    }
    std::vector<object *> readers;
};

TEST_F(ParamApiObject, GetInfoSendsANamedDictionaryThatEndsWithTheMessage) {
    param_object *gain = param("Gain", "0", "-70 6");
    gain->shortname = S("Gn");
    param("Steps", "1", "1 16");
    std::vector<std::string> read;
    object *o = api("param.api Gain", &read);
    ASSERT_NE(o, nullptr);
    object *bare = api("param.api", &read);
    ASSERT_NE(bare, nullptr);

    atom steps, empty, nope, number;
    atom_setsym(&steps, S("Steps"));
    atom_setsym(&empty, S(""));
    atom_setsym(&nope, S("Nope"));
    atom_setlong(&number, 3);
    // The whole text is compared, so the order of the keys counts as well. The upper end of the
    // range stands under "zod": 6 for Gain and 16 for Steps.
    const std::string gain_text = "longname: Gain\nshortname: Gn\ntype: 0\nmin: -70.\nzod: 6.";
    const struct {
        const char *why;
        object *from;
        std::vector<atom> args;
        std::vector<std::string> heard; // dictionary texts, in order
    } cases[] = {
        {"the default name", o, {}, {gain_text}},
        {"the empty symbol means the default", o, {empty}, {gain_text}},
        {"a name given; the short name defaults to the long",
         o,
         {steps},
         {"longname: Steps\nshortname: Steps\ntype: 1\nmin: 1.\nzod: 16."}},
        {"an unknown name sends nothing", o, {nope}, {}},
        {"no name at all does nothing", bare, {}, {}},
        {"a number is no name", o, {number}, {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        read.clear();
        PostCapture posts;
        getinfo(k.from, k.args);
        std::vector<std::string> texts, keys;
        // Finding "key " at position 0 is a prefix test. A "none" entry falls among the texts, so
        // a dictionary that could not be found makes the comparison fail.
        for (const std::string &line : read)
            (line.rfind("key ", 0) == 0 ? keys : texts).push_back(line);
        ASSERT_EQ(texts.size(), k.heard.size());
        if (!k.heard.empty())
            EXPECT_EQ(texts[0], k.heard[0]);
        for (const std::string &key : keys)
            EXPECT_EQ(dictobj_findregistered_retain(S(key.c_str() + 4)), nullptr)
                << "unregistered once the message returned";
        EXPECT_EQ(posts.count("must be a symbol"),
                  k.args.size() == 1 && atom_gettype(k.args.data()) == ATOM_LONG ? 1u : 0u);
    }

    // Each message gets a name of its own.
    read.clear();
    getinfo(o);
    getinfo(o);
    // Two messages leave four entries, texts at 0 and 2 and names at 1 and 3.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_NE(read[1], read[3]);
}

TEST_F(ParamApiObject, ThePatcherItWasMadeInIsTheOneAsked) {
    param("Gain", "0", "0 1");
    object *first = p;
    // The helpers build in p, so replacing it puts the second "Gain" and the object into a new
    // patcher. Only the ranges differ, and a minimum of -5 tells which patcher answered.
    p = patcher();
    param("Gain", "0", "-5 5");
    std::vector<std::string> read;
    object *o = api("param.api Gain", &read);
    ASSERT_NE(o, nullptr);
    getinfo(o);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_NE(read[0].find("min: -5."), std::string::npos) << read[0];
    p = first;

    // Made outside any patcher: there is no device to ask.
    symbol *pound_p = gensym("#P");
    // The patcher in which objects are being made is held in the "#P" symbol. It is cleared for
    // one creation and put back before the assertion, which could leave the test early.
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    atom name;
    atom_setsym(&name, S("Gain"));
    auto *loose = static_cast<object *>(object_new_typed(S("box"), S("param.api"), 1, &name));
    pound_p->thing = loading;
    ASSERT_NE(loose, nullptr);
    // No output is expected or checked here; the message only has to return when there is no
    // patcher behind the object.
    getinfo(loose);
    object_free(loose);
}

TEST_F(ParamApiObject, TheWarningComesOnceAndOnlyAfterStartUp) {
    std::vector<std::string> read;
    PostCapture posts;
    param_api_set_started_probe([] { return false; });
    // An object made during start-up must neither warn nor use up the one warning, since a single
    // line is still expected after the next two objects.
    api("param.api", &read);
    EXPECT_EQ(posts.count("unsupported"), 0u) << "made while the application starts";
    param_api_set_started_probe([] { return true; });
    api("param.api A", &read);
    api("param.api B", &read);
    ASSERT_EQ(posts.count("the param.api object is unsupported and subject to change."), 1u);
    for (const auto &line : posts.lines()) {
        if (line.text.find("unsupported") != std::string::npos) {
            EXPECT_EQ(line.owner, nullptr) << "posted without an object";
        }
    }
}

} // namespace
} // namespace qor::test::record
