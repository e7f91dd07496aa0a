// The parameter attributes as the inspector and scripts see them: which
// mirrors show for each type, the type and type-enable rules, linked
// names, and the path that names a parameter in its device.
#include "parameters/objects/object_parameter_fixture.h"

#include "patcher/patchers/patcher_record.h"
#include "patcher/patchers/patcher_object.h"

#include <algorithm>

namespace qor::test::objparam {
namespace {

// shown() walks this list in order and its result is compared as a whole vector, so the expected
// lists in the tests must keep the same sequence.
const char *const kMirrors[] = {
    "_parameter_order",     "_parameter_linknames",      "_parameter_longname",
    "_parameter_shortname", "_parameter_type",           "_parameter_range",
    "_parameter_enum_icons", "_parameter_modmode",       "_parameter_modrange",
    "_parameter_initial_enable", "_parameter_initial",   "_parameter_unitstyle",
    "_parameter_units",     "_parameter_exponent",       "_parameter_steps",
    "_parameter_speedlim",  "_parameter_defer",          "_parameter_invisible"};

// Reads the "invisible" property through the object rather than the class, so it sees what this
// object has shown or hidden for itself.
std::vector<std::string> shown(object *o) {
    std::vector<std::string> out;
    for (const char *m : kMirrors)
        if (!object_attr_attr_getlong(o, S(m), S("invisible")))
            out.emplace_back(m);
    return out;
}

TEST_F(ObjectParameterTest, MirrorsShowByTypeAndTypeEnable) {
    struct Case {
        const char *name;
        qlong type, flags;
        std::vector<std::string> want;
    };
    // A Float that may be retyped shows all 18 mirrors. A fixed Blob keeps six, losing among
    // others its range, units and steps, and a fixed File keeps four, without the short name and
    // the visibility setting.
    const std::vector<std::string> all(std::begin(kMirrors), std::end(kMirrors));
    const Case cases[] = {
        {"Float a class may retype", 0, 0, all},
        {"Blob with a fixed type", 3, 1,
         {"_parameter_order", "_parameter_longname", "_parameter_shortname",
          "_parameter_initial_enable", "_parameter_initial", "_parameter_invisible"}},
        {"File with a fixed type", 4, 1,
         {"_parameter_order", "_parameter_longname", "_parameter_initial_enable",
          "_parameter_initial"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        object *o = num(p);
        ASSERT_NE(o, nullptr);
        // Type and flags are set while parameter mode is still off. This alone reveals nothing;
        // the mirrors appear when enable() turns the mode on.
        object_parameter_init_flags(o, k.type, k.flags);
        EXPECT_EQ(shown(o), std::vector<std::string>{});
        enable(o, 1);
        EXPECT_EQ(shown(o), k.want);
        // "annotation_name" is not one of the mirrors and is visible whatever the type.
        EXPECT_EQ(object_attr_attr_getlong(o, S("annotation_name"), S("invisible")), 0);
        // Another object of the class keeps its own, hidden mirrors.
        object *other = num(p);
        // The second object is made after the first has its mirrors showing. Had that changed the
        // class's attributes, this one would start with them visible.
        EXPECT_EQ(shown(other), std::vector<std::string>{});
    }
}

// Objects that show their mirrors alike read the same settings; whatever
// one of them changes in its mirrors, turning the mode off, retyping or a
// property of its own, leaves the others' as they were, and freeing it
// leaves them readable.
TEST_F(ObjectParameterTest, OneObjectsMirrorChangesStayItsOwn) {
    // a is the object that gets changed and b the neighbour that must not notice. off has
    // parameter mode turned off and is never altered, so it gives the class's own settings to
    // compare with.
    object *a = dial(p, with_saved(settings_type(0)));
    object *b = dial(p, with_saved(settings_type(0)));
    object *off = dial(p, with_saved(settings_type(0), false));
    ASSERT_TRUE(a && b && off);
    const std::vector<std::string> all(std::begin(kMirrors), std::end(kMirrors));
    ASSERT_EQ(shown(a), all);
    ASSERT_EQ(shown(b), all);
    for (const char *m : kMirrors)
        for (const char *prop : {"label", "category", "style"}) {
            SCOPED_TRACE(std::string(m) + " " + prop);
            EXPECT_EQ(object_attr_attr_getsym(a, S(m), S(prop)),
                      object_attr_attr_getsym(off, S(m), S(prop)))
                << "shown or not, a mirror reads its class's settings";
            EXPECT_EQ(object_attr_attr_getlong(a, S(m), S("order")),
                      object_attr_attr_getlong(off, S(m), S("order")));
        }

    // Gives a its own label on one mirror. b is compared with off rather than with a fixed text,
    // so the check does not depend on what the class's label says.
    object_attr_addattr_parse(a, S("_parameter_order"), S("label"), S("symbol"), 0, "Mine");
    EXPECT_EQ(object_attr_attr_getsym(a, S("_parameter_order"), S("label")), S("Mine"));
    EXPECT_EQ(object_attr_attr_getsym(b, S("_parameter_order"), S("label")),
              object_attr_attr_getsym(off, S("_parameter_order"), S("label")));
    object_attr_setinvisible(a, S("_parameter_steps"), 1);
    EXPECT_EQ(object_attr_attr_getlong(b, S("_parameter_steps"), S("invisible")), 0);
    // The type-enable setting belongs to the "valueof" attribute object, not to the box. At 0 the
    // type is fixed, which hides the type mirror of this object.
    object_attr_setlong(object_attr_get(a, S("valueof")), S("parameter_type_enable"), 0);
    EXPECT_NE(object_attr_attr_getlong(a, S("_parameter_type"), S("invisible")), 0);
    EXPECT_EQ(object_attr_attr_getlong(b, S("_parameter_type"), S("invisible")), 0);
    qlong n = 0;
    atom *v = nullptr;
    // With a count of 0 and a null pointer passed in, the getter allocates the array, and the
    // caller has to release it with sysmem_freeptr.
    object_attr_attr_getvalueof(b, S("_parameter_type"), S("enumvals"), &n, &v);
    EXPECT_EQ(n, 4) << "Blob still offered to the other";
    sysmem_freeptr(v);

    enable(a, 0);
    EXPECT_EQ(shown(a), std::vector<std::string>{});
    EXPECT_EQ(shown(b), all);
    EXPECT_EQ(shown(off), std::vector<std::string>{});
    // Going off and on again must not fall back to the class's mirrors: the range is visible once
    // more and the label set earlier is still there.
    enable(a, 1);
    EXPECT_EQ(object_attr_attr_getlong(a, S("_parameter_range"), S("invisible")), 0);
    EXPECT_EQ(object_attr_attr_getsym(a, S("_parameter_order"), S("label")), S("Mine"))
        << "its own mirror stays its own";

    // b and off are read again after a is gone, so nothing they still use may have belonged to a.
    object_free(a);
    EXPECT_EQ(shown(b), all);
    EXPECT_EQ(object_attr_attr_getsym(b, S("_parameter_range"), S("label")),
              object_attr_attr_getsym(off, S("_parameter_range"), S("label")));
}

// The type is written through the box's mirror and the type-enable setting through "valueof". Both
// end up in the one record that r points to, which is where the outcome is read.
TEST_F(ObjectParameterTest, TypeFollowsTypeEnable) {
    object *box = dial(p, with_saved(settings_type(0)));
    object *valueof = object_attr_get(box, S("valueof"));
    param_object *r = param_object_from_owner(box);
    ASSERT_TRUE(valueof && r);
    struct Case {
        qlong type_enable, type;
        int want;
        bool type_shown;
        size_t items;
    };
    // All rows act on the same box, so a refused type leaves the value of the row before. The
    // first row asks for 3 and stays at the initial 0, the second moves to 2 and the third to 3,
    // and the last two refuse their types and stay at 3.
    const Case cases[] = {
        {1, 3, 0, true, 3},  // Blob refused while only numeric types are offered
        {1, 2, 2, true, 3},
        {2, 3, 3, true, 4},
        {0, 1, 3, false, 3}, // fixed: nothing accepted
        {7, 0, 3, false, 4}, // clamped to 3
    };
    for (const Case &k : cases) {
        // Both inputs are packed into the trace number: 23 is type-enable 2 with type 3, and 70 is
        // type-enable 7 with type 0.
        SCOPED_TRACE(k.type_enable * 10 + k.type);
        // Type-enable has to be set before the type, because it decides whether the type is
        // accepted. Type 3 is refused under 1 and taken under 2.
        object_attr_setlong(valueof, S("parameter_type_enable"), k.type_enable);
        object_attr_setlong(box, S("_parameter_type"), k.type);
        EXPECT_EQ(r->type, k.want);
        // Values outside 0 to 3 are clamped and not refused, so 7 is stored as 3.
        EXPECT_EQ(r->type_enable, std::clamp<qlong>(k.type_enable, 0, 3));
        // The type mirror is visible for type-enable 1 and 2, and hidden for 0 and 3, where the
        // type cannot be changed.
        EXPECT_EQ(object_attr_attr_getlong(box, S("_parameter_type"), S("invisible")) == 0,
                  k.type_shown);
        qlong n = 0;
        atom *v = nullptr;
        object_attr_attr_getvalueof(box, S("_parameter_type"), S("enumvals"), &n, &v);
        // The list of types follows type-enable even while the mirror is hidden: three entries for
        // 0 and 1, four for 2 and 3.
        EXPECT_EQ(size_t(n), k.items);
        sysmem_freeptr(v);
    }
}

TEST_F(ObjectParameterTest, InitialValueSwitchesInitialEnableAndEditableShowsIt) {
    object *box = dial(p, with_saved(settings_type(0)));
    object *valueof = object_attr_get(box, S("valueof"));
    param_object *r = param_object_from_owner(box);
    atom a;
    atom_setfloat(&a, 3);
    // Giving an initial value also switches initial-enable on, and setting it with no atoms
    // switches it off, so the two cannot drift apart through this mirror.
    object_attr_setvalueof(box, S("_parameter_initial"), 1, &a);
    EXPECT_EQ(r->initial_enable, 1);
    object_attr_setvalueof(box, S("_parameter_initial"), 0, nullptr);
    EXPECT_EQ(r->initial_enable, 0);
    // Whether the initial value may be edited is a setting of "valueof". It shows or hides the
    // mirror at once, with no need to turn parameter mode off and on.
    object_attr_setlong(valueof, S("parameter_initial_editable"), 0);
    EXPECT_EQ(object_attr_getlong(valueof, S("parameter_initial_editable")), 0);
    EXPECT_NE(object_attr_attr_getlong(box, S("_parameter_initial"), S("invisible")), 0);
    object_attr_setlong(valueof, S("parameter_initial_editable"), 1);
    EXPECT_EQ(object_attr_attr_getlong(box, S("_parameter_initial"), S("invisible")), 0);
    // Another object's "valueof" keeps its own setting.
    object *other = dial(p, with_saved(settings_type(0)));
    // Changed only after the other object exists, so a setting shared between the two would show
    // up as 0 in the check that follows.
    object_attr_setlong(valueof, S("parameter_initial_editable"), 0);
    EXPECT_EQ(object_attr_getlong(object_attr_get(other, S("valueof")),
                                  S("parameter_initial_editable")),
              1);
}

TEST_F(ObjectParameterTest, LinkedNamesFollowTheScriptingName) {
    object *box = dial(p, with_saved(settings_type(0)));
    // Turning parameter mode on gave the box a scripting name of its own.
    EXPECT_STRNE(jbox_get_varname(box)->name, "");
    // Cleared so that there is no scripting name when linking is turned on. With one present it
    // would win over the long name, as the second half of the test shows.
    jbox_set_varname(box, S(""));
    object_attr_setsym(box, S("_parameter_longname"), S("Cutoff"));
    // Linking copies in the direction that has something to give: here the long name "Cutoff"
    // becomes the scripting name.
    object_attr_setlong(box, S("_parameter_linknames"), 1);
    EXPECT_STREQ(jbox_get_varname(box)->name, "Cutoff");

    object *other = dial(p, with_saved(settings_type(0)));
    // This box has both names when it is linked. The scripting name takes precedence, so
    // "Something" is replaced by "Lead".
    jbox_set_varname(other, S("Lead"));
    object_attr_setsym(other, S("_parameter_longname"), S("Something"));
    object_attr_setlong(other, S("_parameter_linknames"), 1);
    EXPECT_EQ(word(other, "_parameter_longname"), "Lead");
    EXPECT_EQ(word(object_attr_get(other, S("valueof")), "parameter_scriptname"), "Lead");
}

TEST_F(ObjectParameterTest, SettingAMirrorMarksAnIndexedRecordDirty) {
    object *box = dial(p, with_saved(settings_type(0)));
    param_object *r = param_object_from_owner(box);
    // The record has not been given its index of 2 yet, so the value is stored but nothing is
    // marked dirty.
    object_attr_setlong(box, S("_parameter_steps"), 4);
    EXPECT_EQ(r->steps, 4);
    EXPECT_EQ(r->dirty, 0);
    // Set by hand to turn the record into an indexed one without going through whatever would
    // normally assign an index.
    r->index = 2;
    object_attr_setlong(box, S("_parameter_steps"), 5);
    EXPECT_EQ(r->dirty, 1);
    EXPECT_EQ(word(box, "_parameter_steps"), "5");
    // Without a "valueof" attribute a mirror answers nothing.
    enable(box, 0);
    qlong n = 0;
    atom *v = nullptr;
    // The getter is called directly because its result code is the point. The mirror itself is
    // still found on the box, but with parameter mode off there is no "valueof" to read from, so
    // the answer is -1 and not an old value.
    EXPECT_EQ(object_parameter_dummy_attr_get(box, object_attr_get(box, S("_parameter_steps")),
                                              &n, &v),
              -1);
}

// An object holding several instances of one patcher.
struct Poly {
    object ob;
    void *obex;
    // Which instance this object claims to hold; the path test sets it and expects it after the
    // box's id.
    qlong index;
};
// The index is returned in the pointer-sized result rather than as an address. The patcher passed
// in is ignored, so each instance asked about gets the same number.
void *poly_getindex(Poly *x, object *) { return reinterpret_cast<void *>(x->index); }
qorclass *poly_class() {
    static qorclass *c = [] {
        // Calling poly_class() inside its own initializer is fine here, because the constructor
        // runs only when an object is made, after the static has been set.
        qorclass *k = class_new("objparam_poly", M(+[](symbol *, qlong, atom *) -> void * {
                                    return object_alloc(poly_class());
                                }),
                                nullptr, sizeof(Poly), nullptr, ATOM_GIMME, 0);
        // Tells the class where the obex pointer lies inside the struct, since this is a plain
        // object and not a box.
        class_obexoffset_set(k, offsetof(Poly, obex));
        class_addmethod(k, M(poly_getindex), "getindex", ATOM_CANT, 0);
        // Registered under "box" so that the class can be found by name when an object box is
        // created with its text.
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

TEST_F(ObjectParameterTest, PathNamesTheParameterByBoxIdsFromTheTop) {
    object *top = dial(p, with_saved(settings_type(0)));
    ASSERT_NE(top, nullptr);
    const std::string top_id = jbox_get_id(top)->name;
    // At the top level the path is the box's id alone, with no separator.
    EXPECT_EQ(word(object_attr_get(top, S("valueof")), "parameter_path"), top_id);

    // One level down, inside a subpatcher box.
    object *sub_box = make_object_box(p, "p inner");
    ASSERT_NE(sub_box, nullptr);
    // A subpatcher box holds a single patcher, which it hands out for index 0.
    object *inner = static_cast<object *>(object_method(jbox_get_object(sub_box),
                                                        S("subpatcher"), qlong(0), nullptr));
    ASSERT_NE(inner, nullptr);
    object *nested = dial(inner, with_saved(settings_type(0)));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(word(object_attr_get(nested, S("valueof")), "parameter_path"),
              std::string(jbox_get_id(sub_box)->name) + "::" + jbox_get_id(nested)->name);

    // An instance of a patcher its owner holds several of.
    poly_class();
    // The name resolves because poly_class() has just registered it; on its own this test would
    // otherwise have no such class.
    object *poly_box = make_object_box(p, "objparam_poly");
    ASSERT_NE(poly_box, nullptr);
    auto *poly = reinterpret_cast<Poly *>(jbox_get_object(poly_box));
    poly->index = 3;
    // A separate top-level patcher, made part of the path by its association alone. Following that
    // association leads from the instance to the poly object and on to its box.
    object *instance = patcher();
    object_method(instance, S("setassoc"), &poly->ob);
    object *indexed = dial(instance, with_saved(settings_type(0)));
    // The index goes after the box's id, with a dot before the separator: for ids A and B the path
    // is "A.3::B".
    EXPECT_EQ(word(object_attr_get(indexed, S("valueof")), "parameter_path"),
              std::string(jbox_get_id(poly_box)->name) + ".3::" + jbox_get_id(indexed)->name);
    // The association is removed again so that the instance does not keep pointing at the poly
    // object if that is freed first.
    object_method(instance, S("setassoc"), nullptr);
}

// A parameter inside an abstraction (a patcher loaded from a file of its
// own) below the device cannot change that file: its mirror changes are
// kept as overrides the device saves instead, under the record's names.
TEST_F(ObjectParameterTest, AParameterInAnAbstractionKeepsItsChangesAsOverrides) {
    object *sub_box = make_object_box(p, "p abstraction");
    ASSERT_NE(sub_box, nullptr);
    object *inner = static_cast<object *>(object_method(jbox_get_object(sub_box),
                                                        S("subpatcher"), qlong(0), nullptr));
    ASSERT_NE(inner, nullptr);
    // Setting the file name on the record makes the subpatcher count as an abstraction without
    // loading a file. It is done before the dial is made, so that the parameter registers inside
    // an abstraction.
    qor::patcher_record(inner)->filename = S("abstraction.qorpat");
    // Named parameters made outside a load register as they are made.
    auto named = [](const char *name) {
        // The long name goes into the saved settings, so that the box already has it when it is
        // created.
        dictionary *d = settings_type(0);
        dictionary_appendsym(d, S("parameter_longname"), S(name));
        return with_saved(d);
    };
    object *at_top = dial(p, named("Top"));
    object *inside = dial(inner, named("Inside"));
    ASSERT_NE(at_top, nullptr);
    ASSERT_NE(inside, nullptr);
    param_object *top_record = param_object_from_owner(at_top);
    param_object *inner_record = param_object_from_owner(inside);
    ASSERT_NE(top_record, nullptr);
    ASSERT_NE(inner_record, nullptr);
    EXPECT_EQ(object_parameter_is_initialized(at_top), 1);
    EXPECT_EQ(object_parameter_is_initialized(inside), 1);
    // The two dials differ in their names and in the patcher they sit in, and only the one inside
    // the abstraction is marked read-only.
    EXPECT_EQ(top_record->readonly, 0);
    EXPECT_EQ(inner_record->readonly, 1);

    // The mirror's name has a leading underscore, but the override is stored under the record's
    // own name, "parameter_units".
    object_attr_setsym(inside, S("_parameter_units"), S("Hz"));
    atom range[2];
    atom_setfloat(range, -6);
    atom_setfloat(range + 1, 6);
    object_attr_setvalueof(inside, S("_parameter_range"), 2, range);
    ASSERT_NE(inner_record->overrides, nullptr);
    symbol *units = nullptr;
    dictionary_getsym(inner_record->overrides, S("parameter_units"), &units);
    EXPECT_EQ(units, S("Hz"));
    qlong n = 0;
    atom *kept = nullptr;
    // The atoms are read straight from the override dictionary and are not freed here, unlike the
    // arrays the attribute getters allocate.
    ASSERT_EQ(dictionary_getatoms(inner_record->overrides, S("parameter_range"), &n, &kept),
              QERR_NONE);
    ASSERT_EQ(n, 2);
    EXPECT_DOUBLE_EQ(atom_getfloat(kept), -6);
    EXPECT_DOUBLE_EQ(atom_getfloat(kept + 1), 6);
    // The change itself still reaches the parameter.
    EXPECT_EQ(word(object_attr_get(inside, S("valueof")), "parameter_units"), "Hz");

    // The same change on the top-level dial leaves overrides null, so the dictionary is made only
    // for a read-only parameter.
    object_attr_setsym(at_top, S("_parameter_units"), S("Hz"));
    EXPECT_EQ(top_record->overrides, nullptr) << "a parameter of the device's own file";
}

TEST_F(ObjectParameterTest, DeepPathsAreNeverCut) {
    // Nested deep enough that the path outgrows any small fixed buffer.
    object *current = p;
    std::string expected;
    // Each level is created inside the one before it and adds its box id and "::" to the expected
    // path, in the order a walk from the top would meet them.
    for (int depth = 0; depth < 320; depth++) {
        object *box = make_object_box(current, "p level");
        ASSERT_NE(box, nullptr);
        expected += std::string(jbox_get_id(box)->name) + "::";
        current = static_cast<object *>(
            object_method(jbox_get_object(box), S("subpatcher"), qlong(0), nullptr));
        ASSERT_NE(current, nullptr);
    }
    object *deep = dial(current, with_saved(settings_type(0)));
    expected += jbox_get_id(deep)->name;
    // Guards the test itself. With 320 levels, each has to add about 6.4 characters on average to
    // pass 2048; if ids became much shorter, this would fail instead of quietly testing a short
    // path.
    ASSERT_GT(expected.size(), 2048u);
    EXPECT_EQ(word(object_attr_get(deep, S("valueof")), "parameter_path"), expected);
}

} // namespace
} // namespace qor::test::objparam
