// Owner ranges: what a declaration gives the class by style and override
// kind, how the owner's range is read and set, and how a range set on the
// parameter and one set on the owner's own attributes reach each other.
#include "parameters/objects/param_wrapping.h"

#include "parameters/objects/owner_fixture.h"

#include "qor/dictionary.h"

namespace qor::test::owner {
namespace {

using OwnerRangeTest = OwnerTest;

// Shared by range_getter and range_setter as the range of an owner declared with functions. They
// are plain globals that outlive a test, so a test that expects numbers from them assigns them
// first.
double g_fn_min = 0, g_fn_max = 0;
// Makes range_getter fail before it writes either output. Whoever sets it has to clear it again,
// as the next test sees the same flag.
bool g_fn_fails = false;
qerr range_getter(object *, double *mn, double *mx) {
    if (g_fn_fails)
        return QERR_GENERIC;
    *mn = g_fn_min;
    *mx = g_fn_max;
    return QERR_NONE;
}
qerr range_setter(object *, double mn, double mx) {
    g_fn_min = mn;
    g_fn_max = mx;
    return QERR_NONE;
}
// A "has a range" getter that answers no, for a class whose minimum and maximum attributes exist
// all the same.
qlong no_range(object *) { return 0; }
std::vector<atom> g_items;
qerr items_setter(object *, qlong argc, atom *argv) {
    // Copies the atoms, because the test frees the array it offered and looks at the items through
    // this vector.
    g_items.assign(argv, argv + argc);
    return QERR_NONE;
}
// Gives its items in a newly allocated array that range_of frees. Words are used so that the
// result can't be mistaken for the numbered items or for "0 1" and "off on".
qerr items_getter(object *, qlong *argc, atom **argv, qlong) {
    char alloc = 0;
    if (atom_alloc_array(3, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setsym(*argv, gensym("low"));
    atom_setsym(*argv + 1, gensym("mid"));
    atom_setsym(*argv + 2, gensym("high"));
    return QERR_NONE;
}

void *P(const char *name) { return gensym(name); }

// Writes the class's parameter prototype as one line such as "type=2 mmin=0 mmax=1". A key that is
// absent is left out, which is how style 6 gives just "type=1".
std::string prototype_text(qorclass *k) {
    dictionary *d = nullptr;
    // A class without a prototype gives "none", so it differs from a prototype holding none of the
    // three keys, which would give an empty string.
    if (dictionary_getdictionary(dictionary_prototypefromclass(k), gensym("##parameter_prototype##"),
                                 reinterpret_cast<object **>(&d)) != QERR_NONE || !d)
        return "none";
    std::string out;
    for (const char *key : {"parameter_type", "parameter_mmin", "parameter_mmax"}) {
        // key + 10 skips the ten characters of "parameter_", leaving "type", "mmin" or "mmax".
        atom a;
        if (dictionary_getatom(d, gensym(key), &a) == QERR_NONE)
            out += (out.empty() ? "" : " ") + std::string(key + 10) + "=" + text(1, &a);
    }
    return out;
}

// Asks the owner for its range as atoms for a parameter of the given type. An error becomes text
// too, so one expected string in a table can stand for either outcome. The array belongs to the
// caller and is freed here.
std::string range_of(Owner *x, qlong type) {
    qlong argc = 0;
    atom *argv = nullptr;
    const qerr e = object_parameter_range_from_minmax(&x->ob, type, &argc, &argv);
    std::string t = e == QERR_NONE ? text(argc, argv) : "error " + std::to_string(e);
    if (argv)
        sysmem_freeptr(argv);
    return t;
}

bool readonly(qorclass *k) {
    return object_attr_getlong(class_attr_get(k, gensym("##parameter_minmax##")), gensym("readonly")) != 0;
}

// The same minimum and maximum pair is declared with each style, so the differences between the
// rows come from the style alone.
TEST_F(OwnerRangeTest, StylesGivePrototypeItemsAndTheOverrideBit) {
    std::string up_to_127 = "0";
    for (int i = 1; i <= 127; i++)
        up_to_127 += " " + std::to_string(i);
    struct Case {
        qlong style;
        std::string prototype;
        bool follows;       // 0x10 after the declaration
        std::string items;  // an Enum range from the owner in parameter mode: a
                            // read-only one keeps the new record's 0 to 127
    } cases[] = {
        {0, "none", false, up_to_127},
        {1, "type=2 mmin=0 mmax=1", false, "0 1"},
        {2, "type=2 mmin=0 mmax=1", false, "off on"},
        {3, "type=2 mmin=0 mmax=1", true, "0 1"},
        {4, "type=1 mmin=0 mmax=127", false, up_to_127},
        {5, "type=1 mmin=0 mmax=255", false, up_to_127},
        {6, "type=1", true, "0 1"},
    };
    // Styles 1 and 2 are read-only and would list 0 to 127 if their items came from the record's
    // range. They give two items instead, so the style supplies those. Style 5 lists up to 127
    // although its prototype says 255.
    for (const Case &c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        parameter_mappable_info info{};
        info.flags = c.style;
        info.override_kind = PARAMETER_OVERRIDE_MINMAX_ATTRS;
        info.first = P("minimum");
        info.second = P("maximum");
        // The struct is captured by reference because the declaration writes back into it: style 3
        // goes in as 3 and is expected to come out with 0x10 added.
        qorclass *k = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &info); });
        EXPECT_EQ(prototype_text(k), c.prototype);
        EXPECT_EQ((info.flags & 0x10) != 0, c.follows);
        // Without the override bit the owner has nowhere to put a range it is offered, so its
        // range attribute must say read-only.
        EXPECT_EQ(readonly(k), !c.follows);
        for (const char *name : {"##parameter_minmax##", "##parameter_hasminmax##"})
            EXPECT_EQ(object_attr_getlong(class_attr_get(k, gensym(name)), gensym("invisible")), 1) << name;
        Owner *x = make(k);
        ASSERT_NE(x, nullptr);
        // The answer is 1 even for style 0, whose range can't be read yet. Having a range is a
        // statement of the class, separate from whether one is available now.
        EXPECT_EQ(attr_text(x, "##parameter_hasminmax##"), "1");
        // Styles that follow the owner are left out, since they can read minimum and maximum from
        // its fields with no parameter at all.
        if (!c.follows) {
            EXPECT_EQ(range_of(x, 2), "error -1") << "no overrides and no parameter: no range";
        }
        // Offers 0 to 1 while parameter mode goes on. Styles 3 and 6 pass it to the owner's fields
        // and so list "0 1", while style 4 refuses it.
        mode_on(x, "0", "0 1");
        EXPECT_EQ(range_of(x, 2), c.items);
    }
}

TEST_F(OwnerRangeTest, OnlyAParameterEnabledClassDeclaresAndOnlyOnce) {
    parameter_mappable_info info{};
    info.flags = 4;
    // Built with class_new directly, without the new_class helper the other classes go through, so
    // the declaration has to leave it untouched.
    qorclass *plain = class_new("param_owner_not_enabled", nullptr, nullptr, sizeof(Owner), nullptr, 0);
    class_register(gensym("nobox"), plain);
    class_parameter_mappable(plain, &info);
    EXPECT_EQ(class_attr_get(plain, gensym("##parameter_minmax##")), nullptr);

    qorclass *k = new_class([&](qorclass *cls) {
        class_parameter_mappable(cls, &info);
        // Style 2 would bring an Enum prototype and the "off on" items. The getter still being
        // null shows that the second call stops before filling in the struct.
        parameter_mappable_info again{};
        again.flags = 2;
        class_parameter_mappable(cls, &again);
        EXPECT_EQ(again.enum_getter, nullptr) << "the second declaration changes nothing";
    });
    EXPECT_EQ(prototype_text(k), "type=1 mmin=0 mmax=127");
}

// Each row starts from the same owner values, reads the range through the hidden attribute and
// then writes "3 12" to it.
TEST_F(OwnerRangeTest, OverrideKindsDecideReadOnlyAndTheAccessors) {
    struct Case {
        const char *name;
        qlong flags, kind;
        // The meaning of these slots depends on the kind. Kind 1 takes two attribute names and a
        // read-only mark, kind 2 one name and then the mark, kind 3 a getter and a setter.
        void *first, *second, *third;
        bool readonly;
        std::string get;  // after minimum 2, maximum 9, size 8, functions 1 5
        // Five numbers in the order minimum, maximum, size, g_fn_min, g_fn_max. A size counts from
        // zero: 8 reads as "0 7", and writing "3 12" stores 12 + 1 = 13 and drops the 3.
        std::string set;  // the owner after setting "3 12"
    } cases[] = {
        {"pair", 0x10, 1, P("minimum"), P("maximum"), nullptr, false, "2 9", "3 12 8 1 5"},
        {"pair read-only", 0x10, 1, P("minimum"), P("maximum"), reinterpret_cast<void *>(1), true,
         "2 9", "3 12 8 1 5"},
        {"pair missing, style 3", 0x13, 1, P("minimum"), P("nothing"), nullptr, false, "0 127", "2 9 8 1 5"},
        {"pair missing, style 4", 0x14, 1, P("minimum"), P("nothing"), nullptr, true, "0 127", "2 9 8 1 5"},
        {"size", 0x10, 2, P("size"), nullptr, nullptr, false, "0 7", "2 9 13 1 5"},
        {"size read-only", 0x10, 2, P("size"), reinterpret_cast<void *>(1), nullptr, true, "0 7",
         "2 9 13 1 5"},
        {"functions", 0x10, 3, reinterpret_cast<void *>(range_getter),
         reinterpret_cast<void *>(range_setter), nullptr, false, "1 5", "2 9 8 3 12"},
        {"functions, style 5", 0x15, 3, reinterpret_cast<void *>(range_getter),
         reinterpret_cast<void *>(range_setter), nullptr, true, "1 5", "2 9 8 3 12"},
        {"getter alone", 0x10, 3, reinterpret_cast<void *>(range_getter), nullptr, nullptr, true, "1 5",
         "2 9 8 1 5"},
        {"no overrides bit", 0x0, 1, P("minimum"), P("maximum"), nullptr, true, "0 127", "2 9 8 1 5"},
        {"unknown kind", 0x10, 7, nullptr, nullptr, nullptr, true, "0 127", "2 9 8 1 5"},
    };
    // Read-only rows with a usable pair still end at "3 12", so the mark doesn't block a direct
    // write to the attribute. With one attribute name unknown, neither half of the pair is used:
    // minimum stays 2.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        parameter_mappable_info info{};
        info.flags = c.flags;
        info.override_kind = c.kind;
        info.first = c.first;
        info.second = c.second;
        info.third = c.third;
        qorclass *k = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &info); });
        EXPECT_EQ(readonly(k), c.readonly);
        Owner *x = make(k);
        ASSERT_NE(x, nullptr);
        x->minimum = 2;
        x->maximum = 9;
        x->size = 8;
        g_fn_min = 1;
        g_fn_max = 5;
        g_fn_fails = false;
        // Without overrides the range is the parameter's: a read-only one
        // answers its own when offered "0 1", and a new record's is 0 127.
        mode_on(x, "0", "0 1");
        // Assigned again because turning the mode on offered "0 1", and a writable owner has taken
        // it by now. Without this the pair row would read "0 1" where it expects "2 9".
        x->minimum = 2;
        x->maximum = 9;
        x->size = 8;
        g_fn_min = 1;
        g_fn_max = 5;
        EXPECT_EQ(attr_text(x, "##parameter_minmax##"), c.get);
        object_attr_setparse(x, gensym("##parameter_minmax##"), "3 12");
        char now[128];
        // %g prints whole doubles without decimals, so five fields compare as one short string.
        std::snprintf(now, sizeof now, "%g %g %g %g %g", x->minimum, x->maximum, x->size, g_fn_min,
                      g_fn_max);
        EXPECT_EQ(std::string(now), c.set);
    }
}

TEST_F(OwnerRangeTest, ReadingTheRangeFails) {
    parameter_mappable_info pair{};
    pair.flags = 0x10;
    pair.override_kind = 1;
    pair.first = P("minimum");
    pair.second = P("maximum");
    // Replaces the standard answer of 1. The pair is valid, so the error below can come only from
    // this getter.
    pair.hasminmax_getter = no_range;
    Owner *x = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, &pair); }));
    EXPECT_EQ(attr_text(x, "##parameter_hasminmax##"), "0");
    EXPECT_EQ(range_of(x, 0), "error -1") << "the owner has no range now";

    parameter_mappable_info fn{};
    fn.flags = 0x10;
    fn.override_kind = 3;
    fn.first = reinterpret_cast<void *>(range_getter);
    Owner *y = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, &fn); }));
    // Set after the class and owner are made, so that it is the read of the range that meets the
    // failing getter.
    g_fn_fails = true;
    EXPECT_EQ(range_of(y, 0), "error -1");
    g_fn_fails = false;

    // Neither overrides nor parameter mode: there is nothing to read a range from, and nothing to
    // store one in.
    parameter_mappable_info none{};
    Owner *z = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, &none); }));
    EXPECT_EQ(range_of(z, 0), "error -1") << "no record, no range";
    atom one;
    atom_setfloat(&one, 3);
    // A range needs two atoms and just one is given, to an owner that couldn't store it either.
    // The call has to report that.
    EXPECT_EQ(object_parameter_minmax_set(&z->ob, nullptr, 1, &one), QERR_GENERIC);
}

// Fields are written directly and read back as type 0 (Float), 1 (Int), 2 (Enum) and 3 (Blob).
TEST_F(OwnerRangeTest, RangeAsParameterAtomsByType) {
    parameter_mappable_info info{};
    info.flags = 0x10;
    info.override_kind = 1;
    info.first = P("minimum");
    info.second = P("maximum");
    Owner *x = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, &info); }));
    // Int cuts the fraction, so 1.5 and 7.9 give 1 and 7. Enum gives an atom per item and holds at
    // most 256: a maximum of 255 makes exactly 256 items, 256 makes one too many, and -1 makes
    // none, which is an error. A Blob has no range.
    struct Case {
        double lo, hi;
        qlong type;
        std::string range;
    } cases[] = {
        {0, 3, 2, "0 1 2 3"},  {1.5, 7.9, 1, "1 7"},   {1.5, 7.9, 0, "1.5 7.9"},
        {0, 1, 3, "error -1"}, {0, 255, 2, ""},         {0, 256, 2, "error -1"},
        {0, 4e9, 2, "error -1"}, {0, -1, 2, "error -1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.hi) + " type " + std::to_string(c.type));
        x->minimum = c.lo;
        x->maximum = c.hi;
        const std::string got = range_of(x, c.type);
        if (c.range.empty()) { // 256 items: every one there
            // Takes the word after the last space. An "error -1" would leave "-1" here and fail
            // the comparison.
            EXPECT_EQ(got.substr(got.rfind(' ') + 1), "255");
        } else {
            EXPECT_EQ(got, c.range);
        }
    }
    parameter_mappable_info with_items{};
    // Style 3 has two items of its own, but a getter supplied by the class goes first, as the
    // three words show.
    with_items.flags = 3;
    with_items.enum_getter = items_getter;
    Owner *y = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, &with_items); }));
    mode_on(y, "2", nullptr);
    EXPECT_EQ(range_of(y, 2), "low mid high");
}

// Covers what the parameter gets back when it offers a range, and what the owner's fields hold
// afterwards.
TEST_F(OwnerRangeTest, OfferingARangeToTheOwner) {
    parameter_mappable_info writable{};
    writable.flags = 0x10;
    writable.override_kind = 1;
    writable.first = P("minimum");
    writable.second = P("maximum");
    // Copied before either struct is declared, because a declaration may change the flags of the
    // struct it is given.
    parameter_mappable_info locked = writable;
    locked.third = reinterpret_cast<void *>(1);
    parameter_mappable_info items = writable;
    // Replaces 0x10 by a bare style 3. The override bit then comes from the style.
    items.flags = 3;
    items.enum_setter = items_setter;
    qorclass *kw = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &writable); });
    qorclass *kl = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &locked); });
    qorclass *ki = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &items); });

    struct Case {
        const char *name;
        qorclass *k;
        qlong type;
        const char *given;
        // "handed" is the range that comes back to the parameter, "owner" the minimum and maximum
        // left in the owner's fields.
        std::string handed, owner;
    } cases[] = {
        {"float taken", kw, 0, "1.5 20", "1.5 20", "1.5 20"},
        {"int taken", kw, 1, "3 40", "3 40", "3 40"},
        {"read-only answers its own", kl, 0, "1.5 20", "2 9", "2 9"},
        {"read-only int", kl, 1, "3 40", "2 9", "2 9"},
        {"read-only enum gives its items", kl, 2, "a b c", "0 1 2 3 4 5 6 7 8 9", "2 9"},
        {"item setter takes items", ki, 2, "a b c", "a b c", "2 9"},
    };
    // In the read-only Enum row the owner's range is 2 to 9, yet ten items from 0 to 9 come back:
    // Enum items are counted from zero and only the maximum decides how many.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Owner *x = make(c.k);
        ASSERT_NE(x, nullptr);
        x->minimum = 2;
        x->maximum = 9;
        // Emptied for each row, so that items left by an earlier one can't satisfy the check
        // below.
        g_items.clear();
        qlong argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, c.given);
        qlong n = 0;
        atom *out = nullptr;
        // The first two atoms are passed as minimum and maximum, and the whole array follows as
        // the list. Numeric types need the former, an item setter the latter.
        EXPECT_EQ(object_parameter_minmax_set_fromrange(&x->ob, c.type, argv, argv + 1, argc, argv,
                                                        &n, &out),
                  QERR_NONE);
        EXPECT_EQ(text(n, out), c.handed);
        char now[64];
        std::snprintf(now, sizeof now, "%g %g", x->minimum, x->maximum);
        EXPECT_EQ(std::string(now), c.owner);
        // The items went to the class's setter and not into the pair, which is why the fields stay
        // at 2 and 9.
        if (c.k == ki) {
            EXPECT_EQ(text(qlong(g_items.size()), g_items.data()), "a b c");
        }
        // The result may be the offered array itself or a new one. Freeing it without this
        // comparison would free argv twice.
        if (out && out != argv)
            sysmem_freeptr(out);
        sysmem_freeptr(argv);
    }

    // No range of its own: the atoms come back as given; during an offer,
    // nothing does.
    Owner *plain = make(new_class([](qorclass *) {}));
    atom two[2];
    atom_setfloat(two, 1);
    atom_setfloat(two + 1, 2);
    qlong n = 0;
    atom *out = nullptr;
    object_parameter_minmax_set_fromrange(&plain->ob, 0, two, two + 1, 2, two, &n, &out);
    // The same pointer comes back, not a copy. It is an array on the stack here, so it must not be
    // freed.
    EXPECT_EQ(out, two);
    EXPECT_EQ(n, 2);
    Owner *busy = make(kw);
    // Puts the mark of a running offer on the owner by hand. The class is the writable one, which
    // would otherwise take the pair as in the first row above.
    object_obex_storelong(busy, gensym("##parameter_minmax_setting##"), 1);
    object_parameter_minmax_set_fromrange(&busy->ob, 0, two, two + 1, 2, two, &n, &out);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
}

// The range is set on the parameter record this time, and both sides must agree afterwards,
// whichever of them won.
TEST_F(OwnerRangeTest, ParameterRangeReachesTheOwnerUnlessReadOnly) {
    parameter_mappable_info writable{};
    writable.flags = 0x10;
    writable.override_kind = 1;
    writable.first = P("minimum");
    writable.second = P("maximum");
    parameter_mappable_info locked = writable;
    locked.third = reinterpret_cast<void *>(1);
    struct Case {
        const char *name;
        parameter_mappable_info *info;
        std::string owner, record;
    } cases[] = {
        {"writable", &writable, "1 20", "1 20"},
        {"read-only", &locked, "2 9", "2 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Owner *x = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, c.info); }));
        // Written before the mode goes on with no range offered, so the read-only owner has 2 to 9
        // to answer with.
        x->minimum = 2;
        x->maximum = 9;
        param_object *r = mode_on(x, "0", nullptr);
        object_attr_setparse(r, gensym("parameter_range"), "1 20");
        char now[64];
        std::snprintf(now, sizeof now, "%g %g", x->minimum, x->maximum);
        EXPECT_EQ(std::string(now), c.owner);
        // The stored fields and the attribute are checked separately, since reading the attribute
        // alone wouldn't show what the record itself holds.
        std::snprintf(now, sizeof now, "%g %g", r->mmin, r->mmax);
        EXPECT_EQ(std::string(now), c.record);
        EXPECT_EQ(attr_text(r, "parameter_range"), c.record);
    }
}

TEST_F(OwnerRangeTest, OwnAttributesReachTheParameter) {
    parameter_mappable_info pair{};
    pair.flags = 0x10;
    pair.override_kind = 1;
    pair.first = P("minimum");
    pair.second = P("maximum");
    Owner *x = make(new_class([&](qorclass *cls) { class_parameter_mappable(cls, &pair); }));
    param_object *r = mode_on(x, "0", "0 100");
    // Goes through the attribute and not the field, because a plain assignment to x->maximum would
    // run no setter and the parameter couldn't hear of it. Each end is changed by itself and the
    // other must survive.
    object_attr_setparse(x, gensym("maximum"), "50");
    object_attr_setparse(x, gensym("minimum"), "-5");
    EXPECT_DOUBLE_EQ(x->maximum, 50);
    EXPECT_DOUBLE_EQ(x->minimum, -5);
    EXPECT_DOUBLE_EQ(r->mmax, 50);
    EXPECT_DOUBLE_EQ(r->mmin, -5);

    parameter_mappable_info size{};
    size.flags = 0x10;
    size.override_kind = 2;
    size.first = P("size");
    qorclass *ks = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &size); });
    Owner *f = make(ks);
    param_object *rf = mode_on(f, "0", "0 1");
    object_attr_setparse(f, gensym("size"), "8");
    EXPECT_DOUBLE_EQ(f->size, 8);
    EXPECT_EQ(attr_text(rf, "parameter_range"), "0 7") << "a Float range 0 to 7";

    Owner *e = make(ks);
    param_object *re = mode_on(e, "2", nullptr);
    // For an Enum the same size means a number of items: 4 gives 0 to 3.
    object_attr_setparse(e, gensym("size"), "4");
    EXPECT_EQ(attr_text(re, "parameter_enum"), "0 1 2 3");
    // More items than an Enum holds: refused, nothing changed, nothing
    // allocated for them.
    for (const char *huge : {"257", "4000000000", "1e300"}) {
        SCOPED_TRACE(huge);
        EXPECT_EQ(object_attr_setparse(e, gensym("size"), huge), QERR_GENERIC);
        EXPECT_DOUBLE_EQ(e->size, 4);
        EXPECT_EQ(attr_text(re, "parameter_enum"), "0 1 2 3");
    }
    // Without a parameter record only the owner changes.
    Owner *bare = make(ks);
    // The limit of 256 belongs to Enum parameters, so 5000 is fine here.
    object_attr_setparse(bare, gensym("size"), "5000");
    EXPECT_DOUBLE_EQ(bare->size, 5000);
}

TEST_F(OwnerRangeTest, AWatchedAttributeMovesTheParameterRange) {
    parameter_mappable_info fn{};
    fn.flags = 0x10;
    fn.override_kind = 3;
    fn.first = reinterpret_cast<void *>(range_getter);
    fn.second = reinterpret_cast<void *>(range_setter);
    // With kind 3 the third slot names an attribute to watch. The owner's functions give no sign
    // when their range changes, so setting this attribute is the signal to read it again.
    fn.third = P("size");
    qorclass *k = new_class([&](qorclass *cls) { class_parameter_mappable(cls, &fn); });
    EXPECT_EQ(object_attr_getsym(class_attr_get(k, gensym("##parameter_minmax##")), gensym("override_watch")),
              gensym("size"));
    Owner *x = make(k);
    g_fn_min = 0;
    g_fn_max = 1;
    param_object *r = mode_on(x, "0", "0 1");
    // Changing the globals alone reaches nobody. The new range arrives when size is set next, and
    // the 3 given to size plays no part in it.
    g_fn_min = 10;
    g_fn_max = 30;
    object_attr_setparse(x, gensym("size"), "3");
    EXPECT_EQ(attr_text(r, "parameter_range"), "10 30");
}

TEST(ParameterToggleItems, GettersAndTheirErrors) {
    qlong n = 0;
    atom *a = nullptr;
    // The object may be null because these getters give fixed items. The caller owns the array and
    // frees it.
    ASSERT_EQ(object_parameter_enum_toggle_offon(nullptr, &n, &a, -1), QERR_NONE);
    EXPECT_EQ(text(n, a), "off on");
    sysmem_freeptr(a);
    // The pointer was just freed, so it is cleared before the next call receives its address.
    n = 0;
    a = nullptr;
    ASSERT_EQ(object_parameter_enum_toggle_zeroone(nullptr, &n, &a, -1), QERR_NONE);
    EXPECT_EQ(text(n, a), "0 1");
    sysmem_freeptr(a);
    // Each output pointer is left out once, and either one missing has to give an error.
    EXPECT_EQ(object_parameter_enum_toggle_zeroone(nullptr, nullptr, &a, -1), QERR_GENERIC);
    EXPECT_EQ(object_parameter_enum_toggle_offon(nullptr, &n, nullptr, -1), QERR_GENERIC);
    EXPECT_EQ(object_parameter_hasminmax_true(nullptr), 1);
    EXPECT_EQ(object_parameter_hasminmax_false(nullptr), 0);
}

} // namespace
} // namespace qor::test::owner
