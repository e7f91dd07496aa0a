// What a parameter-enabled box class gets at registration: the two mode
// attributes, exactly the mirror attributes the inspector shows, the
// annotation attributes, and class-wide default settings; and the
// parameter attributes of the "valueof" attribute class itself.
#include "parameters/objects/object_parameter_fixture.h"

#include "parameters/objects/attr_param_rows.h"

namespace qor::test::objparam {
namespace {

std::string prop_word(qorclass *c, const char *attr, const char *prop) {
    if (!class_attr_attr_get(c, S(attr), S(prop)))
        return "<none>";
    qlong n = 0;
    atom *v = nullptr;
    // The getter allocates the atoms, since it is given a count of 0 and a null pointer; they are
    // turned into text before being freed.
    class_attr_attr_getvalueof(c, S(attr), S(prop), &n, &v);
    auto w = atoms_text(n, v);
    sysmem_freeptr(v);
    return w.empty() ? std::string() : w[0];
}

TEST_F(ObjectParameterTest, BoxClassGetsExactlyTheMirrorAttributesTheInspectorShows) {
    qorclass *c = dial_class();
    ASSERT_TRUE(c->c_flags & CLASS_FLAG_PARAMETER_ENABLED);
    // Written in the order of param_attr_rows(), which is the order found is filled in, so a
    // missing, extra or misplaced name makes the comparison fail.
    const std::vector<std::string> expected = {
        "_parameter_order",     "_parameter_linknames",      "_parameter_longname",
        "_parameter_shortname", "_parameter_type",           "_parameter_range",
        "_parameter_enum_icons", "_parameter_modmode",       "_parameter_modrange",
        "_parameter_initial_enable", "_parameter_initial",   "_parameter_unitstyle",
        "_parameter_units",     "_parameter_exponent",       "_parameter_steps",
        "_parameter_speedlim",  "_parameter_defer",          "_parameter_invisible"};
    // Every attribute of the "valueof" class, with and without an underscore.
    std::vector<std::string> found;
    // Goes through the full attribute table rather than the expected list. That is how a mirror
    // that should not exist is caught; of the 35 rows, 17 must have none.
    for (const ParamAttrRow &r : param_attr_rows()) {
        const std::string dummy = std::string("_") + r.name;
        if (class_attr_get(c, S(dummy.c_str())))
            found.push_back(dummy);
    }
    EXPECT_EQ(found, expected);
    for (const std::string &name : expected) {
        SCOPED_TRACE(name);
        const char *n = name.c_str();
        // On the class every mirror is hidden; an object shows its own when its parameter mode is
        // turned on.
        EXPECT_EQ(prop_word(c, n, "invisible"), "1");
        EXPECT_EQ(prop_word(c, n, "category"), "Parameter");
        EXPECT_EQ(prop_word(c, n, "hidefromquickref"), "1");
        EXPECT_EQ(prop_word(c, n, "nofreeze"), "1");
        EXPECT_EQ(prop_word(c, n, "dragdisabled"), "1");
        // A mirror is neither saved nor given a default. Those properties stay with the "valueof"
        // attribute it stands for: "parameter_order" has a save of 1 and a default of 0, and
        // "_parameter_order" has neither.
        EXPECT_EQ(prop_word(c, n, "save"), "<none>");
        EXPECT_EQ(prop_word(c, n, "default"), "<none>");
        auto *a = static_cast<qorattr *>(class_attr_get(c, S(n)));
        // All mirrors share one getter and one setter, so these must tell from the attribute they
        // are passed which parameter attribute is meant.
        EXPECT_EQ(a->a_get, M(object_parameter_dummy_attr_get));
        EXPECT_EQ(a->a_set, M(object_parameter_dummy_attr_set));
    }
    // Labels, orders and enumerations travel with the clone.
    EXPECT_EQ(prop_word(c, "_parameter_longname", "label"), "Long Name");
    EXPECT_EQ(prop_word(c, "_parameter_unitstyle", "order"), "90");
    EXPECT_EQ(prop_word(c, "_parameter_type", "style"), "enumindex");

    // The two mode switches.
    EXPECT_EQ(prop_word(c, "parameter_enable", "label"), "Parameter Mode Enable");
    EXPECT_EQ(prop_word(c, "parameter_enable", "order"), "5");
    // Unlike the mirrors, the mode switch is saved with the box.
    EXPECT_EQ(prop_word(c, "parameter_enable", "save"), "1");
    EXPECT_EQ(prop_word(c, "parameter_enable", "category"), "Parameter");
    EXPECT_EQ(prop_word(c, "parameter_mappable", "label"), "Visible to Mapping");
    EXPECT_EQ(prop_word(c, "parameter_mappable", "order"), "10");
    EXPECT_EQ(prop_word(c, "parameter_mappable", "default"), "1");
    EXPECT_EQ(prop_word(c, "parameter_enable", "style"), "onoff");
}

TEST_F(ObjectParameterTest, AnnotationAttributesAreAddedOnlyWhereMissingAndRelabelled) {
    qorclass *plain = dial_class();
    qorclass *own = proto_dial_class();
    auto *added = static_cast<qorattr *>(class_attr_get(plain, S("annotation_name")));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->a_get, M(object_annotation_name_get));
    EXPECT_EQ(prop_word(plain, "annotation_name", "category"), "Description");
    EXPECT_EQ(prop_word(plain, "annotation_name", "save"), "1");
    auto *kept = static_cast<qorattr *>(class_attr_get(own, S("annotation_name")));
    ASSERT_NE(kept, nullptr);
    // proto_dial_class brings its own "annotation_name". Registration must leave that getter in
    // place, or the class would lose its own way of answering.
    EXPECT_NE(kept->a_get, M(object_annotation_name_get));
    // The labels are the same for both classes, so relabelling happens whether the attribute was
    // added or already there.
    for (qorclass *c : {plain, own}) {
        EXPECT_EQ(prop_word(c, "annotation_name", "label"), "Info View Title");
        EXPECT_EQ(prop_word(c, "annotation_name", "basic"), "1");
        EXPECT_EQ(prop_word(c, "annotation", "label"), "Info View Text");
    }
}

TEST_F(ObjectParameterTest, ValueofClassDeclaresTheParameterAttributesInOrder) {
    qorclass *c = attr_param_class();
    ASSERT_NE(c, nullptr);
    struct Row {
        const char *name, *label, *order, *save, *deflt;
    };
    const Row rows[] = {
        {"parameter_order", "Order", "15", "1", "0"},
        {"parameter_longname", "Long Name", "25", "1", "<none>"},
        {"parameter_index", "<none>", "<none>", "<none>", "<none>"},
        {"parameter_type_enable", "<none>", "<none>", "<none>", "1"},
        {"parameter_mmax", "Vuv", "45", "1", "127"},
        {"parameter_range", "Range/Enum", "50", "<none>", "<none>"},
        {"parameter_modmax", "Modulation Vuv", "70", "1", "127"},
        {"parameter_unitstyle", "Unit Style", "90", "1", "10"},
        {"parameter_speedlim", "Update Limit (ms)", "110", "1", "1"},
        {"parameter_invisible", "Parameter Visibility", "125", "1", "0"},
        {"parameter_annotation_name", "Info View Title", "0", "1", ""},
        {"parameter_mapping_index", "Automapping Index", "130", "1", "0"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(prop_word(c, r.name, "label"), r.label);
        // The property is compared as text, so an order of 15 is expected as "15".
        EXPECT_EQ(prop_word(c, r.name, "order"), r.order);
        EXPECT_EQ(prop_word(c, r.name, "save"), r.save);
        EXPECT_EQ(prop_word(c, r.name, "default"), r.deflt);
    }
    // The count and the two ends cover the rows the sample leaves out: an attribute added, dropped
    // or moved to either end shows up here.
    EXPECT_EQ(param_attr_rows().size(), 35u);
    EXPECT_EQ(std::string(param_attr_rows().front().name), "parameter_order");
    EXPECT_EQ(std::string(param_attr_rows().back().name), "parameter_mapping_index");

    qlong n = 0;
    atom *v = nullptr;
    class_attr_attr_getvalueof(c, S("parameter_unitstyle"), S("enumvals"), &n, &v);
    // Counting from 0, the default of 10 in the rows above falls on the last entry, "Native
    // (Type)". Inserting an entry earlier in the list would change what the saved numbers mean.
    EXPECT_EQ(atoms_text(n, v),
              (std::vector<std::string>{"Int", "Float", "Time (ms)", "Frequency (Hz)",
                                        "Loudness (dB)", "Percent (%)", "Pan", "Semitone",
                                        "Midi Note", "Custom", "Native (Type)"}));
    sysmem_freeptr(v);
    // Both are reset because v still points to freed memory, and the getter is to allocate a new
    // array.
    n = 0;
    v = nullptr;
    class_attr_attr_getvalueof(c, S("parameter_invisible"), S("enumvals"), &n, &v);
    EXPECT_EQ(atoms_text(n, v), (std::vector<std::string>{"Automated and Stored", "Stored Only",
                                                          "Hidden"}));
    sysmem_freeptr(v);
}

TEST_F(ObjectParameterTest, ClassWideSettingsAreKeptInThePrototype) {
    qorclass *c = proto_dial_class();
    // Settings are addressed by a numeric code looked up from the attribute's name. Here unitstyle
    // carries the code of "parameter_steps" and range that of "parameter_enum".
    const qlong unitstyle = param_object_symbol2infocode(S("parameter_steps"));
    const qlong range = param_object_symbol2infocode(S("parameter_enum"));
    atom one;
    atom_setlong(&one, 4);
    atom two[2];
    atom_setsym(two, S("low"));
    atom_setsym(two + 1, S("high"));
    EXPECT_EQ(class_parameter_setinfo(c, unitstyle, 1, &one), 0);
    // A setting may hold a list: both symbols are stored and must come back in the same order.
    EXPECT_EQ(class_parameter_setinfo(c, range, 2, two), 0);
    qlong n = 0;
    atom *v = nullptr;
    ASSERT_EQ(class_parameter_getinfo(c, unitstyle, &n, &v), 0);
    EXPECT_EQ(atoms_text(n, v), std::vector<std::string>{"4"});
    sysmem_freeptr(v);
    n = 0;
    v = nullptr;
    ASSERT_EQ(class_parameter_getinfo(c, range, &n, &v), 0);
    EXPECT_EQ(atoms_text(n, v), (std::vector<std::string>{"low", "high"}));
    sysmem_freeptr(v);
    // A code without an attribute, and a class without such settings.
    EXPECT_EQ(class_parameter_setinfo(c, -1, 1, &one), -1);
    n = 0;
    v = nullptr;
    // The same code has just worked on the other class, so the -1 comes from dial_class having no
    // such settings and not from the code. It also shows that one class's settings do not reach
    // another.
    EXPECT_EQ(class_parameter_getinfo(dial_class(), unitstyle, &n, &v), -1);
}

} // namespace
} // namespace qor::test::objparam
