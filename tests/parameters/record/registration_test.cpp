// ParameterRegistration of parameter records with their hub holder: unique long
// names by probing the name table, renames, stale records left by a
// deleted or replaced object and taken over by its successor, values the
// hub kept for a box, initial values inside and outside the host
// devices, and the host device's automation state.
#include "../../patcher/controller/edit_fixture.h"
#include "record_fixture.h"
#include "../host_devices.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patcher_services.h"
#include "patcher/tabs/patcher_tabs.h"

#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/registry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// An object-box class whose parameter takes its long name from "@pname",
// as a box made from its saved attributes does: the name's setter
// registers the record at once.
struct RegOwner {
    object ob;
    // The class names this slot as the place of the object's extension, where the record is kept
    // under "_parameter".
    void *obex;
    symbol *pname;
};

// The name is kept in the object and passed on to the record if there is one. A call without
// arguments sets the empty name, which leaves the record unregistered.
qerr regowner_pname_set(RegOwner *x, object *, qlong argc, atom *argv) {
    x->pname = argc > 0 && argv ? atom_getsym(argv) : gensym("");
    if (param_object *r = param_object_from_owner(&x->ob))
        object_attr_setsym(r, gensym("parameter_longname"), x->pname);
    return QERR_NONE;
}

// Declared ahead because the class needs its constructor and the constructor allocates from the
// class.
void *regowner_new(symbol *, qlong argc, atom *argv);

qorclass *regowner_class() {
    // The static runs the lambda on the first call only, so the class is made and registered once,
    // however many tests ask for it.
    static qorclass *c = [] {
        qorclass *k = class_new("param_reg_owner", reinterpret_cast<method>(regowner_new),
                                nullptr, sizeof(RegOwner), nullptr, ATOM_GIMME, 0);
        class_obexoffset_set(k, offsetof(RegOwner, obex));
        class_addattr(k, attr_offset_new(gensym("pname"), gensym("symbol"), 0, nullptr,
                                         reinterpret_cast<method>(regowner_pname_set),
                                         offsetof(RegOwner, pname)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *regowner_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<RegOwner *>(object_alloc(regowner_class()));
    x->pname = gensym("");
    // The record must be in the extension before the attributes are processed: the "pname" setter
    // looks it up there, and without it the name would never reach the parameter.
    if (param_object *r = param_object_new(&x->ob))
        object_obex_store(x, gensym("_parameter"), r);
    attr_args_process(x, argc, argv);
    return x;
}

// A hub standing in for the real one: answers the kept values it is given
// and "has_gathered" as set, and notes what it is sent.
struct SpyHub {
    object ob;
};
// The state lives outside the hub object, so a test can set the answers and read the log without
// holding the hub. SetUp puts it back to its defaults, because it outlives each test.
struct SpyState {
    std::vector<atom> kept; // the next "getcachedvalsforboxpath" answer
    bool answer = false;
    bool gathered = false;
    std::vector<std::string> log;
};
SpyState &spy() {
    static SpyState s;
    return s;
}

void *spy_cachedvals(SpyHub *, symbol *path, dictionary **) {
    spy().log.push_back(std::string("kept ") + (path ? path->name : "?"));
    if (!spy().answer)
        return nullptr;
    // The answer is given once. Further questions get null, as if nothing were kept, until a test
    // sets the flag again.
    spy().answer = false;
    return atomarray_new(qlong(spy().kept.size()), spy().kept.data());
}
// The log line carries the old record's long name, so that record must still be readable when its
// successor takes over. The word "record" shows that the second argument passed param_object_is.
void *spy_substitute(SpyHub *, object *old, object *now) {
    spy().log.push_back(std::string("substitute ") +
                        reinterpret_cast<param_object *>(old)->longname->name + " " +
                        (param_object_is(now) ? "record" : "?"));
    return nullptr;
}
// The flag travels as an integer inside the pointer result: null for not gathered, 1 for gathered.
void *spy_gathered(SpyHub *) { return reinterpret_cast<void *>(qlong{spy().gathered}); }
void *spy_scheduler(SpyHub *) { return nullptr; }

qorclass *spy_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("param_spy_hub", nullptr, nullptr, sizeof(SpyHub), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(spy_cachedvals), "getcachedvalsforboxpath",
                        ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(spy_substitute), "substitute_curdata",
                        ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(spy_gathered), "has_gathered", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(spy_scheduler), "getscheduler", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The host devices of the two hosts outside this system: each answers an
// index's automation state as ten times the index.
using host::device_class;

// The owner's value as the parameter's own value: what setting
// "parameter_qorval" reaches.
qerr qorval_property_set(object *valueof, object *, qlong argc, atom *argv) {
    auto *owner = reinterpret_cast<record::Owner *>(record::valueof_owners()[valueof]);
    return owner ? record::owner_setvalueof(owner, argc, argv) : QERR_NONE;
}

class ParameterRegistration : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // Both classes are registered before a test makes boxes, since the boxes are made from the
        // class names in their text.
        regowner_class();
        record::owner_class();
        spy() = SpyState{};
        p_ = patcher();
        c_ = controller_of(p_);
    }
    void TearDown() override {
        // The real hub goes back into its patcher before the base class takes the patcher down;
        // unspy does nothing when no spy is in place.
        unspy();
        EditTest::TearDown();
    }

    object *reg_box(object *p, const char *name) {
        // The quotes keep the name one argument, so an empty name or one with blanks still reaches
        // "@pname" whole.
        std::string text = std::string("param_reg_owner @pname \"") + name + "\"";
        return make_object_box(p, text.c_str());
    }
    static param_object *rec(object *box) {
        return box ? param_object_from_owner(jbox_get_object(box)) : nullptr;
    }
    static std::string name(param_object *x) { return x ? x->longname->name : "(none)"; }
    // This reads the name table itself, which also holds stale records;
    // object_parameter_get_param_object leaves those out.
    static object *named(object *p, const char *name) {
        return param_names_lookup(param_object_patcher_to_hashtab_name(p), gensym(name));
    }
    // Undo makes a new box, so the old pointer is of no use afterwards and the box is found again
    // at the end of the patcher's list.
    static object *last_box(object *p) {
        linklist *boxes = record(p)->p_boxes;
        return static_cast<object *>(linklist_getindex(boxes, linklist_getsize(boxes) - 1));
    }

    // A record of an owner with a "valueof" attribute, registered after
    // set-up does its part.
    param_object *valued(object *p, const char *longname,
                         void (*setup)(param_object *) = nullptr) {
        object *box = make_object_box(p, "param_test_owner");
        auto *owner = box ? reinterpret_cast<record::Owner *>(jbox_get_object(box)) : nullptr;
        param_object *x = owner ? param_object_new(&owner->ob) : nullptr;
        if (!x)
            return nullptr;
        // The owner is kept so that a test can see which values reached it; owners_.back() belongs
        // to the record made last.
        owners_.push_back(owner);
        // This gives the owner a way to receive values: setting "parameter_qorval" calls the
        // setter above, which records the value in the owner.
        object_attr_addattr(owner, gensym("valueof"),
                            attribute_new(gensym("parameter_qorval"), gensym("atom"), 0, nullptr,
                                          reinterpret_cast<method>(qorval_property_set)));
        object_obex_store(owner, gensym("_parameter"), x);
        // The long name is written into the field, not set through its attribute, which would
        // register the record at once and before setup has run.
        x->longname = gensym(longname);
        if (setup)
            setup(x);
        // Registration comes last because it reads what was prepared above: the name, the
        // "valueof" attribute, the stored record and the fields filled in by setup.
        param_object_loadfn(x);
        return x;
    }

    // Call this before the record under test is registered, or its questions will already have
    // gone to the real hub.
    void use_spy(object *p) {
        real_hub_ = parameter_get_hub_for_patcher(p, 1);
        spy_hub_ = static_cast<object *>(object_alloc(spy_class()));
        void *held = object_register(gensym("nobox"), symbol_unique(), spy_hub_);
        ASSERT_EQ(held, spy_hub_);
        // The real hub is taken out of the patcher's extension but kept in real_hub_, so that
        // unspy can store it again under the same key.
        object_obex_chuck(p, gensym("_parameter_hub"));
        object_obex_storeflags(p, gensym("_parameter_hub"), spy_hub_, 2);
        spy_holder_ = p;
    }
    // The spy leaves the extension before it is freed, so the patcher never holds a dead hub.
    // Clearing spy_hub_ lets TearDown call this again after a test has done so itself.
    void unspy() {
        if (!spy_hub_)
            return;
        object_obex_chuck(spy_holder_, gensym("_parameter_hub"));
        object_obex_store(spy_holder_, gensym("_parameter_hub"), real_hub_);
        object_free(spy_hub_);
        spy_hub_ = nullptr;
    }
    // The device is found through the patcher's extension, so it must be stored before the
    // parameter registers.
    void host(object *p, const char *device) {
        object_obex_store(p, gensym("##plugdevice##"), object_alloc(device_class(device)));
    }

    object *p_ = nullptr, *c_ = nullptr;
    std::vector<record::Owner *> owners_;
    object *real_hub_ = nullptr, *spy_hub_ = nullptr, *spy_holder_ = nullptr;
};

// A taken name gets a number in brackets after its base. The search does not go back for gaps:
// with "Gain[2]" and "Gain" in use, the next "Gain" becomes "Gain[3]" though "Gain[1]" is free.
// The base ends at the first bracket, whatever is inside, so a second "Cut[a]" becomes "Cut[1]".
TEST_F(ParameterRegistration, NamesAreMadeUniqueByProbingTheSuffixes) {
    struct Case {
        const char *why;
        std::vector<const char *> names, expected;
    } cases[] = {
        {"three of one name", {"Gain", "Gain", "Gain"}, {"Gain", "Gain[1]", "Gain[2]"}},
        {"a taken suffix goes past the run",
         {"Gain", "Gain[1]", "Gain[3]", "Gain[3]"},
         {"Gain", "Gain[1]", "Gain[3]", "Gain[4]"}},
        {"a free suffix is kept",
         {"Gain", "Gain[1]", "Gain[3]", "Gain[7]"},
         {"Gain", "Gain[1]", "Gain[3]", "Gain[7]"}},
        {"a gap below the run is not looked for",
         {"Gain[2]", "Gain", "Gain"},
         {"Gain[2]", "Gain", "Gain[3]"}},
        {"the base ends at the first bracket", {"Cut[a]", "Cut[a]"}, {"Cut[a]", "Cut[1]"}},
    };
    for (const Case &k : cases) {
        // Each case has its own patcher, so names from one case cannot collide with those of the
        // next.
        object *p = patcher();
        std::vector<param_object *> made;
        for (const char *n : k.names)
            made.push_back(rec(reg_box(p, n)));
        object *hub = parameter_get_hub_for_patcher(p, 0);
        ASSERT_NE(hub, nullptr) << k.why;
        for (size_t i = 0; i < made.size(); i++) {
            ASSERT_NE(made[i], nullptr) << k.why;
            EXPECT_EQ(name(made[i]), k.expected[i]) << k.why << " #" << i;
            // The record's own name, the lookup from name to record and the hub's answer from
            // owner to name are kept separately, so each is checked against the others.
            EXPECT_EQ(object_parameter_get_param_object(p, made[i]->longname), &made[i]->ob)
                << k.why << " #" << i;
            EXPECT_EQ(param_hub_getnameofparameter(hub, made[i]->owner), made[i]->longname)
                << k.why << " #" << i;
            EXPECT_EQ(made[i]->loaded, 1) << k.why;
        }
        // A record registered twice must not take its own entry for a rival: "Gain[2]" stays as it
        // is and does not move on to "Gain[3]".
        param_object_loadfn(made.back());
        EXPECT_EQ(name(made.back()), k.expected.back()) << k.why << ": registering again";
    }
}

TEST_F(ParameterRegistration, ANamelessRecordTakesItsBoxNameAndARenameMovesItsEntries) {
    object *box = reg_box(p_, "");
    param_object *x = rec(box);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(name(x), "") << "not registered without a name yet";
    EXPECT_EQ(x->loaded, 0);
    jbox_set_varname(box, gensym("cutoff"));
    // Giving the box a scripting name is not relied on to register the record, so the load is run
    // by hand.
    param_object_loadfn(x);
    EXPECT_EQ(name(x), "cutoff") << "the box's scripting name";
    EXPECT_EQ(named(p_, "cutoff"), &x->ob);

    // The listener is attached after the first registration, so the list checked below holds the
    // rename alone. That notice carries the old name.
    record::Listening listener(x);
    ASSERT_TRUE(listener.attached());
    object_attr_setsym(x, gensym("parameter_longname"), gensym("Level"));
    EXPECT_EQ(named(p_, "Level"), &x->ob);
    EXPECT_EQ(named(p_, "cutoff"), nullptr) << "the old name's entries go";
    EXPECT_EQ(param_names_nameof(x->hubname, &x->ob), gensym("Level"));
    EXPECT_EQ(listener.of("rename"), std::vector<void *>{gensym("cutoff")});
}

TEST_F(ParameterRegistration, ADeletedObjectsNameAndSettingsComeBackWithItsUndo) {
    object *box = reg_box(p_, "Gain");
    param_object *old = rec(box);
    ASSERT_NE(old, nullptr);
    // These are written straight into the record after it registered, with telling values, so
    // finding them in the successor shows that they were handed over.
    old->units = gensym("dB");
    old->order = 4;
    old->exponent = 2.5;
    old->mmax = 50;
    // The box is removed through the controller, not freed directly, so that there is a step to
    // undo.
    ASSERT_EQ(send(c_, "removeobjects", {obj(box)}), 0);
    // The object is gone but its record stays behind in state 2 with no owner, holding the name
    // and the settings for a successor.
    EXPECT_EQ(named(p_, "Gain"), &old->ob) << "the stale record keeps the name";
    EXPECT_EQ(old->bogus, 2);
    EXPECT_EQ(old->owner, nullptr);
    EXPECT_EQ(object_parameter_get_param_object(p_, gensym("Gain")), nullptr)
        << "a stale record is no parameter";

    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    param_object *now = rec(last_box(p_));
    ASSERT_NE(now, nullptr);
    // From the undo on, the old record is only compared by address; its fields are not read again
    // once the successor has taken over.
    EXPECT_NE(now, old);
    EXPECT_EQ(name(now), "Gain");
    EXPECT_EQ(now->bogus, 0);
    EXPECT_EQ(now->units, gensym("dB"));
    EXPECT_EQ(now->order, 4);
    EXPECT_DOUBLE_EQ(now->exponent, 2.5);
    EXPECT_DOUBLE_EQ(now->mmax, 50);
    EXPECT_EQ(named(p_, "Gain"), &now->ob);
    EXPECT_EQ(param_object_from_owner(now->owner), now);
}

TEST_F(ParameterRegistration, AReplacedObjectsSuccessorTakesTheNameAloneAndTheHubMovesItsData) {
    object *box = reg_box(p_, "Gain");
    param_object *old = rec(box);
    ASSERT_NE(old, nullptr);
    old->units = gensym("dB");
    // The spy comes in after the first registration and before the removal, so the log starts with
    // the replacement.
    use_spy(p_);
    // Removing the box inside a "replace" transaction puts its record in state 3, where a plain
    // removal gives state 2. The new box must be made before the transaction ends.
    ASSERT_EQ(jpatchercontroller_begintransaction(c_, "replace"), 0);
    ASSERT_EQ(send(c_, "removeobjects", {obj(box)}), 0);
    EXPECT_EQ(old->bogus, 3);
    param_object *now = rec(reg_box(p_, "Gain"));
    jpatchercontroller_endtransaction(c_);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(name(now), "Gain");
    EXPECT_EQ(now->units, gensym("")) << "state 3 hands on the name alone";
    EXPECT_EQ(named(p_, "Gain"), &now->ob);
    // The settings are not copied between the records; the hub is told instead to move the old
    // record's data to the new one.
    EXPECT_NE(std::find(spy().log.begin(), spy().log.end(), "substitute Gain record"),
              spy().log.end());
}

// The kept atoms are read by position: long name, short name, order, then a value or a dictionary.
// A single name serves as both names.
TEST_F(ParameterRegistration, KeptValuesGiveNamesOrderValuesAndOverrides) {
    auto sym_atom = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    auto long_atom = [](qlong v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    struct Case {
        const char *why;
        std::vector<atom> kept;
        const char *longname, *shortname;
        qlong order;
        const char *units;
    };
    dictionary *overrides = dictionary_new();
    dictionary_appendsym(overrides, gensym("parameter_units"), gensym("Hz"));
    // The dictionary also carries a long name, to show that the one in the first atom wins: the
    // last case must answer "Saved" and not "Ignored".
    dictionary_appendsym(overrides, gensym("parameter_longname"), gensym("Ignored"));
    atom with_dict;
    atom_setobj(&with_dict, overrides);
    const Case cases[] = {
        {"one atom: the long name", {sym_atom("Only")}, "Only", "Only", -1, ""},
        {"two: both names", {sym_atom("Saved"), sym_atom("Sv")}, "Saved", "Sv", -1, ""},
        {"three: and the order",
         {sym_atom("Saved"), sym_atom("Sv"), long_atom(7)}, "Saved", "Sv", 7, ""},
        {"a trailing dictionary: overrides but the names",
         {sym_atom("Saved"), sym_atom("Sv"), long_atom(2), with_dict}, "Saved", "Sv", 2, "Hz"},
    };
    for (const Case &k : cases) {
        object *p = patcher();
        use_spy(p);
        spy().kept = k.kept;
        // The spy clears this flag when it answers, so each case has to set it again.
        spy().answer = true;
        param_object *x = valued(p, "Own");
        ASSERT_NE(x, nullptr) << k.why;
        EXPECT_EQ(name(x), k.longname) << k.why;
        EXPECT_STREQ(x->shortname->name, k.shortname) << k.why;
        // In the table -1 stands for no order kept, and the record then has order 0.
        EXPECT_EQ(x->order, k.order < 0 ? 0 : k.order) << k.why;
        EXPECT_STREQ(x->units->name, k.units) << k.why;
        EXPECT_EQ(named(p, k.longname), &x->ob) << k.why;
        // Each case puts its patcher's real hub back before the next use_spy overwrites the
        // pointers needed for that.
        unspy();
    }
    // The last case's atoms point at this dictionary, so it is freed only after the loop.
    object_free(overrides);
}

TEST_F(ParameterRegistration, KeptValuesReachTheOwner) {
    use_spy(p_);
    atom values[1];
    atom_setfloat(values, 0.25);
    atomarray *array = atomarray_new(1, values);
    atom a[4];
    atom_setsym(a, gensym("Saved"));
    atom_setsym(a + 1, gensym("Sv"));
    atom_setlong(a + 2, 1);
    // In the fourth place an array object holds the values themselves, and registration passes
    // them on to the owner.
    atom_setobj(a + 3, array);
    spy().kept.assign(a, a + 4);
    spy().answer = true;
    param_object *x = valued(p_, "Own");
    ASSERT_NE(x, nullptr);
    ASSERT_FALSE(owners_.back()->sets->empty());
    EXPECT_DOUBLE_EQ(atom_getfloat(owners_.back()->value->data()), 0.25);
    object_free(array);
}

// With no host device the initial value is applied, and in the plug-in wrapper it is not. On the
// other devices a visible parameter with an index of 0 or more keeps its value, a hidden one takes
// the initial value, and one with index -1 takes it only once the hub has gathered.
TEST_F(ParameterRegistration, InitialValuesDependOnTheHostDevice) {
    struct Case {
        const char *why;
        const char *device; // null: none
        qlong index;
        char visibility;
        bool gathered;
        bool applied;
    } cases[] = {
        {"no host device", nullptr, -1, 0, false, true},
        {"the plug-in wrapper never", "qortilde_plugdevice", -1, 0, false, false},
        {"Rira: an automated parameter keeps its value", "liveowner", 3, 0, true, false},
        {"Rira: a hidden one takes it", "liveowner", 0, 2, false, true},
        {"Rira: an unautomated one once gathered", "juv_device", -1, 0, true, true},
        {"Rira: an unautomated one before gathering", "liveowner", -1, 0, false, false},
    };
    for (const Case &k : cases) {
        object *p = patcher();
        if (k.device)
            host(p, k.device);
        use_spy(p);
        spy().gathered = k.gathered;
        // The setup argument is a plain function pointer, so the lambda may not capture anything;
        // static variables carry the case's numbers into it.
        static qlong index;
        static char visibility;
        index = k.index;
        visibility = k.visibility;
        param_object *x = valued(p, "Level", [](param_object *r) {
            atom v;
            atom_setfloat(&v, 42);
            r->initial = atomarray_new(1, &v);
            r->initial_enable = 1;
            r->index = index;
            r->invisible = visibility;
        });
        ASSERT_NE(x, nullptr) << k.why;
        // The list of sets is checked first, because the owner's value means nothing here unless
        // something has been set.
        const bool got = !owners_.back()->sets->empty() &&
                         atom_getfloat(owners_.back()->value->data()) == 42;
        EXPECT_EQ(got, k.applied) << k.why;
        // Both "liveowner" and "juv_device" count as this host. The same question asked of the
        // patcher must give the same answer as when asked of the parameter's owner.
        EXPECT_EQ(object_parameter_is_in_Live(x->owner) != 0,
                  k.device && std::string(k.device) != "qortilde_plugdevice")
            << k.why;
        EXPECT_EQ(object_parameter_is_in_qortilde(x->owner) != 0,
                  k.device && std::string(k.device) == "qortilde_plugdevice")
            << k.why;
        EXPECT_EQ(jpatcher_is_in_live(p) != 0, object_parameter_is_in_Live(x->owner) != 0)
            << k.why;
        EXPECT_EQ(jpatcher_is_in_qortilde(p) != 0, object_parameter_is_in_qortilde(x->owner) != 0)
            << k.why;
        // The test device answers ten times the index, so index 3 must leave 30 in the record,
        // which shows that the state came from the device.
        if (k.device && k.index >= 0)
            EXPECT_EQ(x->automation_state, 10 * k.index) << k.why << ": asked of the device";
        unspy();
    }
}

TEST_F(ParameterRegistration, MissingTablesAreLoggedAndRegistrationGoesOn) {
    PostCapture posts;
    param_object *x = valued(p_, "Level");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(named(p_, "Level"), &x->ob);
    symbol *hubname = x->hubname;
    // The reverse table hangs on the hub name's symbol, so it is fetched before the link is cut;
    // afterwards the symbol no longer leads to it.
    hashtab *reverse = param_names_reverse(hubname);
    hubname->thing = nullptr;
    object_attr_setsym(x, gensym("parameter_longname"), gensym("Other"));
    EXPECT_TRUE(posts.contains("missing rtab in loadfn"));
    EXPECT_EQ(named(p_, "Other"), &x->ob) << "the name table still learns the name";
    // The link is restored so that whatever later looks up names through this symbol, teardown
    // included, finds the table again.
    hubname->thing = &reverse->t_ob;
}

TEST_F(ParameterRegistration, TheParametersWindowEnablesCellsByTypeAndTheOwnersAttributes) {
    param_object *x = valued(p_, "Level");
    ASSERT_NE(x, nullptr);
    struct Case {
        const char *why;
        int32_t type;
        char type_enable;
        const char *attr;
        qlong enabled;
    } cases[] = {
        {"never the info", PARAM_TYPE_FLOAT, 1, "parameter_info", 0},
        {"the type while it may change", PARAM_TYPE_FLOAT, 1, "parameter_type", 1},
        {"not the type once fixed", PARAM_TYPE_FLOAT, 0, "parameter_type", 0},
        {"modulation for numbers", PARAM_TYPE_INT, 1, "parameter_modmode", 1},
        {"no modulation for an Enum", PARAM_TYPE_ENUM, 1, "parameter_modmode", 0},
        {"numbers enable the rest", PARAM_TYPE_ENUM, 1, "parameter_units", 1},
        {"a File its names", PARAM_TYPE_FILE, 1, "parameter_longname", 1},
        {"a File no short name", PARAM_TYPE_FILE, 1, "parameter_shortname", 0},
        {"a Blob its short name", PARAM_TYPE_BLOB, 1, "parameter_shortname", 1},
        {"a Blob its path", PARAM_TYPE_BLOB, 1, "parameter_path", 1},
        {"a Blob no units", PARAM_TYPE_BLOB, 1, "parameter_units", 0},
    };
    for (const Case &k : cases) {
        // The fields are written directly, so one registered record serves for each case without a
        // type change going through its setter.
        x->type = k.type;
        x->type_enable = k.type_enable;
        EXPECT_EQ(param_object_display_enabled(x, gensym(k.attr)), k.enabled) << k.why;
    }
    x->type = PARAM_TYPE_FLOAT;
    object *valueof = object_attr_get(x->owner, gensym("valueof"));
    // The switch is set on the owner's "valueof" attribute, so a cell the record's type would
    // allow can still be turned off by the owner.
    ASSERT_EQ(object_attr_setdisabled(valueof, gensym("parameter_steps"), 1), QERR_NONE);
    EXPECT_EQ(param_object_display_enabled(x, gensym("parameter_steps")), 0)
        << "disabled on the owner";
    // The units are asked for, not the steps, because the owner has not disabled them: only the
    // stale state can make the answer 0. It is set back afterwards so that teardown meets a live
    // record.
    x->bogus = 2;
    EXPECT_EQ(param_object_display_enabled(x, gensym("parameter_units")), 0) << "stale";
    x->bogus = 0;
}

} // namespace
} // namespace qor::test
