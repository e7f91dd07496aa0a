// What an attribute's own properties tell an inspector row and the editing
// controller: visible, label, frozen, saved, box attribute, parameter,
// unique, numeric, defaults; and whether the frozen value is still the
// live one.
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// Builds a class with one attribute per tested Probe field, hangs properties such as a category,
// label or default on some of them, and checks that the attribute queries answer from those
// properties. probe_class adds the attributes first, because each property is attached to an
// attribute by name, and registers the class last. new_probe allocates from one of two such
// classes, with or without parameter_enable, and the tests free what they get. Most tests run a
// table of attribute names through the queries; the last one freezes two values and then changes
// the live fields beneath them.
symbol *S(const char *text) { return gensym(text); }

// The object header comes first so that a Probe pointer can be passed as an object pointer. The
// other fields are found by offsetof, so they may be reordered, but a renamed field also renames
// its attribute.
struct Probe {
    object ob;
    void *obex;
    qlong plain, hidden, secret, aliased, dynamic, once, boxed, saved, selfsaved, labelled,
        unlabelled, gain, parameter_enable, parameter_mappable, counted, flag, defaulted, named,
        looks, looks_off, along;
    double real;
    float real32;
    double pair[2];
    qlong pair_count;
    symbol *word;
    atom any;
};

// The null getter and setter leave the attribute with the built-in access that reads and writes
// the field at the given offset.
void offset(qorclass *c, const char *name, const char *type, size_t at, qlong flags = 0) {
    class_addattr(c, attr_offset_new(S(name), S(type), flags, nullptr, nullptr, qlong(at)));
}

// ASSERT_EQ needs a void function and returns only from this one, so after a failure probe_class
// still goes on with its remaining properties.
void prop(qorclass *c, const char *attr, const char *name, const char *type, const char *text) {
    ASSERT_EQ(class_attr_addattr_parse(c, S(attr), S(name), S(type), 0, text), QERR_NONE)
        << attr << " " << name;
}

// Both variants share the Probe layout. With parameters false the parameter_enable field still
// exists in memory, but the class has no attribute of that name.
qorclass *probe_class(bool parameters) {
    qorclass *k = class_new(qor::test::unique_name("inspect_", "probe").c_str(), nullptr,
                            nullptr, sizeof(Probe), nullptr, 0);
    class_obexoffset_set(k, offsetof(Probe, obex));
// #field makes the attribute name equal to the field name, and ## before __VA_ARGS__ drops the
// comma when no flags are given, so the default of 0 applies.
#define P(field, type, ...) offset(k, #field, type, offsetof(Probe, field), ##__VA_ARGS__)
    P(plain, "long");
    P(hidden, "long");
    P(secret, "long", ATTR_FLAG_USER_NOGET);
    P(aliased, "long");
    P(dynamic, "long");
    P(once, "long");
    P(boxed, "long");
    P(saved, "long");
    P(selfsaved, "long");
    P(labelled, "long");
    P(unlabelled, "long");
    P(gain, "long");
    P(parameter_mappable, "long");
    P(counted, "long");
    P(flag, "char");
    P(defaulted, "long");
    P(named, "long");
    P(looks, "long");
    P(looks_off, "long");
    P(along, "atom_long");
    P(real, "float64");
    P(real32, "float32");
    P(word, "symbol");
    P(any, "atom");
    if (parameters)
        P(parameter_enable, "long");
#undef P
    // At most two values; pair_count says how many of them are live, so changing that field alone
    // changes the attribute's value.
    class_addattr(k, attr_offset_array_new(S("pair"), S("float64"), 2, 0, nullptr, nullptr,
                                           offsetof(Probe, pair_count), offsetof(Probe, pair)));
    prop(k, "hidden", "invisible", "long", "1");
    prop(k, "aliased", "alias", "symbol", "plain");
    prop(k, "dynamic", "dynamicattr", "long", "1");
    prop(k, "once", "unique", "long", "1");
    prop(k, "boxed", "jboxattr", "long", "1");
    prop(k, "saved", "save", "long", "1");
    prop(k, "selfsaved", "selfsave", "long", "1");
    // The inner quotes keep the two words together as one symbol when the text is parsed.
    prop(k, "labelled", "label", "symbol", "\"Gain Staging\"");
    prop(k, "unlabelled", "label", "symbol", "\"\"");
    for (const char *name : {"gain", "parameter_mappable"})
        prop(k, name, "category", "symbol", "Parameter");
    if (parameters)
        prop(k, "parameter_enable", "category", "symbol", "Parameter");
    // A category other than Parameter, to show that having a category does not by itself make an
    // attribute a parameter.
    prop(k, "counted", "category", "symbol", "Behavior");
    prop(k, "defaulted", "default", "long", "3");
    prop(k, "named", "defaultname", "symbol", "elsewhere");
    prop(k, "looks", "appearance_default", "long", "1");
    prop(k, "looks_off", "appearance_default", "long", "0");
    class_register(S("nobox"), k);
    return k;
}

// The function-local statics build both classes on the first call, whichever is asked for, and
// later calls reuse them. Tests count on parameter_enable starting at 0, which is not set here but
// comes from the allocation.
Probe *new_probe(bool parameters) {
    static qorclass *with = probe_class(true);
    static qorclass *without = probe_class(false);
    auto *x = static_cast<Probe *>(object_alloc(parameters ? with : without));
    x->pair_count = 2;
    x->word = S("w");
    // Holds a number on purpose: object_attr_numeric still answers 0 for this attribute, because
    // the declared type decides and not the present content.
    atom_setlong(&x->any, 1);
    return x;
}

TEST(AttrInspect, FlagQueriesFollowTheAttributesOwnProperties) {
    Probe *x = new_probe(true);
    using Query = qlong (*)(void *, symbol *);
    const struct {
        const char *query;
        Query fn;
        // Shorter lists leave null pointers in the unused slots, which the loops skip; a row with
        // more than six names needs larger arrays.
        const char *yes[6];
        const char *no[6];
    } cases[] = {
        {"inspectable", object_attr_inspectable, {"plain", "labelled", "real", "boxed"},
         {"hidden", "secret", "aliased", "dynamic", "nosuch"}},
        {"unique", object_attr_unique, {"once"}, {"plain", "nosuch"}},
        {"jboxattr", object_attr_jboxattr, {"boxed"}, {"plain", "saved", "nosuch"}},
        {"saveable", object_attr_saveable, {"saved", "selfsaved", "boxed"}, {"plain", "nosuch"}},
        {"hasdefault", object_attr_hasdefault, {"defaulted", "named"},
         {"plain", "looks", "nosuch"}},
        // Presence alone counts, whatever the property holds.
        {"appearancedefault", object_attr_appearancedefault, {"looks", "looks_off"},
         {"defaulted", "plain", "nosuch"}},
        {"isparam", object_attr_isparam, {"gain", "parameter_enable", "parameter_mappable"},
         {"counted", "plain", "nosuch"}},
        {"frozen", object_attr_frozen, {}, {"plain", "nosuch"}},
    };
    for (const auto &c : cases) {
        for (const char *name : c.yes)
            if (name)
                EXPECT_EQ(c.fn(x, S(name)), 1) << c.query << " " << name;
        for (const char *name : c.no)
            if (name)
                EXPECT_EQ(c.fn(x, S(name)), 0) << c.query << " " << name;
        // A null object or a null name is answered with 0, the same as an unknown attribute.
        EXPECT_EQ(c.fn(nullptr, S("plain")), 0) << c.query;
        EXPECT_EQ(c.fn(x, nullptr), 0) << c.query;
    }
    object_free(x);
}

// Being a parameter takes the Parameter category and a class that has parameter_enable, so gain
// counts in the first class and not in the second. Purgeable also depends on the switch's value:
// gain gives 0 with the switch at 1, and 1 with it at 0.
TEST(AttrInspect, ParameterAttributesNeedTheObjectsParameterSwitch) {
    Probe *on = new_probe(true);
    Probe *off = new_probe(true);
    Probe *none = new_probe(false);
    on->parameter_enable = 1;
    const struct {
        Probe *x;
        const char *name;
        qlong isparam, purgeable;
    } cases[] = {
        {on, "gain", 1, 0},
        {off, "gain", 1, 1},
        // The switch and the mapping flag stay whatever the switch says.
        {off, "parameter_enable", 1, 0},
        {off, "parameter_mappable", 1, 0},
        {off, "counted", 0, 0},
        {none, "gain", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(object_attr_isparam(c.x, S(c.name)), c.isparam) << c.name;
        EXPECT_EQ(object_attr_params_purgeable(c.x, S(c.name)), c.purgeable) << c.name;
    }
    object_free(on);
    object_free(off);
    object_free(none);
}

TEST(AttrInspect, LabelsAndNumbers) {
    Probe *x = new_probe(true);
    // numeric is 1 for the integer types, 2 for the floating-point types and 0 for the rest.
    const struct {
        const char *name, *label;
        qlong numeric;
    } cases[] = {
        {"labelled", "Gain Staging", 1},
        {"unlabelled", "unlabelled", 1}, // an empty label shows the name
        {"plain", "plain", 1},
        {"flag", "flag", 1},
        {"along", "along", 1},
        {"real", "real", 2},
        {"real32", "real32", 2},
        {"pair", "pair", 0}, // two values are no single number
        {"word", "word", 0},
        {"any", "any", 0},
        {"nosuch", "nosuch", 0},
    };
    for (const auto &c : cases) {
        // The result is dereferenced without a check, so the label query must return a symbol even
        // for an unknown attribute, where it gives back the name asked for.
        EXPECT_STREQ(object_attr_getlabel(x, S(c.name))->name, c.label) << c.name;
        EXPECT_EQ(object_attr_numeric(x, S(c.name)), c.numeric) << c.name;
    }
    object_free(x);
}

TEST(AttrInspect, FrozenValueComparedWithTheLiveOne) {
    Probe *x = new_probe(true);
    x->plain = 4;
    x->pair[0] = 1;
    x->pair[1] = 2;
    // With nothing frozen the answer is 0, just as for a differing value, so a 0 alone does not
    // tell the two apart.
    EXPECT_EQ(frozen_comparevalue(x, S("plain")), 0) << "nothing frozen";
    ASSERT_EQ(object_attr_freeze(x, S("plain"), 1), QERR_NONE);
    ASSERT_EQ(object_attr_freeze(x, S("pair"), 1), QERR_NONE);
    EXPECT_EQ(object_attr_frozen(x, S("plain")), 1);
    EXPECT_EQ(frozen_comparevalue(x, S("plain")), 1);
    EXPECT_EQ(frozen_comparevalue(x, S("pair")), 1);
    x->plain = 5;
    // The frozen pair holds 1 and 2. With the count at 1 the live value is just 1, which differs
    // although neither number was touched.
    x->pair_count = 1;
    EXPECT_EQ(frozen_comparevalue(x, S("plain")), 0) << "value moved";
    EXPECT_EQ(frozen_comparevalue(x, S("pair")), 0) << "count moved";
    // Putting 4 back makes the values equal again, as the comparison reads the live field on each
    // call.
    x->plain = 4;
    EXPECT_EQ(frozen_comparevalue(x, S("plain")), 1);
    // Thawed: the frozen value is kept but no longer counts.
    ASSERT_EQ(object_attr_freeze(x, S("plain"), 0), QERR_NONE);
    EXPECT_EQ(object_attr_frozen(x, S("plain")), 0);
    EXPECT_EQ(frozen_comparevalue(x, S("plain")), 0);
    EXPECT_EQ(frozen_comparevalue(x, S("nosuch")), 0);
    object_free(x);
}

} // namespace
