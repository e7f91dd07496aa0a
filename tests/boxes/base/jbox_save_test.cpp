/*
** tests/boxes/base/jbox_save_test.cpp
** The box dictionary a box writes: its keys in their order under their
** conditions, defaults left out unless the patcher imprints, frozen
** values and the user's freezes, instance attributes, a placeholder's
** kept entries, saved attribute-attributes, the class's own entries last,
** and a document that reads back into the same dictionary.
*/
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "patcher/patcher_fixture.h"
#include "support/box_new_ready.h"
#include "support/post_capture.h"

#include "core/classes/class_record.h"
#include "patcher/attributes/attributes_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Used both to set up the class and to make each box, so the two agree on what a box has.
constexpr qlong kFlags = JBOX_FONTATTR | JBOX_COLOR | JBOX_BINBUF;

// The jbox has to stay first: make() returns the new object as a jbox pointer, and the attributes
// are reached by their offsets in this struct.
struct SaveBox {
    jbox b;
    qlong level; // saved, default 5
    qlong shade; // saved, named default "shade"
    qlong loose; // not saved
    // Saved with no default, so it is written even at zero. The expected key lists place it after
    // the other attributes and just before what the class writes.
    qlong valueof;
};

// Null until make_save_class has finished. The static keeps the class for every test in the
// process, since it is registered once under its name.
qorclass *&save_class() {
    static qorclass *c = nullptr;
    return c;
}

// level starts at 5, the default given to it in make_save_class, so an untouched box leaves it out
// of its dictionary.
void *savebox_new(symbol *, qlong argc, atom *argv) {
    return qor::test::box_new_ready<SaveBox>(save_class(), kFlags, argc, argv, [](SaveBox *x) { x->level = 5; });
}

void savebox_free(SaveBox *x) { jbox_free(&x->b); }

// The "mine" key marks where the class's own entries land. The tests expect it at the end of the
// key list.
void savebox_jsave(SaveBox *, dictionary *d) { dictionary_appendsym(d, gensym("mine"), gensym("last")); }

// SetUp calls this before every test, and the early return keeps the class from being built and
// registered again.
void make_save_class() {
    if (save_class())
        return;
    qorclass *c = class_new("jbox_save_box", M(savebox_new), M(savebox_free), sizeof(SaveBox),
                            nullptr, ATOM_GIMME, 0);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kFlags);
    auto add = [c](const char *name, size_t offset) {
        class_addattr(c, attr_offset_new(gensym(name), gensym("long"), 0, nullptr, nullptr,
                                         qlong(offset)));
    };
    add("level", offsetof(SaveBox, level));
    add("shade", offsetof(SaveBox, shade));
    add("loose", offsetof(SaveBox, loose));
    add("valueof", offsetof(SaveBox, valueof));
    // loose is missing from this list on purpose of the tests: it has neither a save mark nor a
    // default, so jbox_isdefaultattribute answers false for it.
    for (const char *name : {"level", "shade", "valueof"})
        class_attr_addattr_parse(c, gensym(name), gensym("save"), gensym("long"), 0, "1");
    // level is compared with a fixed value, while shade below names an object default that is
    // looked up through a hook. When the lookup gives nothing, shade has no default to equal and
    // is written even at 0.
    class_attr_addattr_parse(c, gensym("level"), gensym("default"), gensym("long"), 0, "5");
    class_attr_addattr_parse(c, gensym("shade"), gensym("defaultname"), gensym("symbol"), 0,
                             "shade");
    // Marks level as an attribute whose own attributes may be saved, which
    // SavedAttributeAttributesLeaveOutTheirDefaults depends on.
    class_attr_addattr_parse(c, gensym("level"), gensym("attr_attr_save"), gensym("long"), 0, "1");
    class_addmethod(c, M(savebox_jsave), "jsave", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    save_class() = c;
}

// Returns the key names in the dictionary's order, or an empty list when the keys can't be read.
// The names are copied into strings, so the key array can be freed before returning.
std::vector<std::string> keys_of(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys_ordered(d, &n, &keys) == QERR_NONE)
        for (qlong i = 0; i < n; i++)
            out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// Puts one space between names and none at the ends: {"id", "mine"} becomes "id mine". A whole key
// order can then be checked, and printed on failure, as one string.
std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &k : v)
        s += (s.empty() ? "" : " ") + k;
    return s;
}

class BoxSave : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        make_save_class();
        p = patcher();
    }
    void TearDown() override {
        // The dictionaries go first, while the patcher they refer to still exists. Everything from
        // dict() and saved() is in this list, so a test must not free one itself.
        for (dictionary *d : dicts_)
            object_free(d);
        PatcherTest::TearDown();
    }
    dictionary *dict() {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("jbox_save_box"));
        // Stored as a reference, so freeing the dictionary leaves the patcher alone.
        dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
        double r[4] = {10, 20, 30, 40};
        atom v[4];
        atom_setdouble_array(4, v, 4, r);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, v);
        dicts_.push_back(d);
        return d;
    }
    // The box is built from one atom holding its dictionary, the way a document makes it. The
    // dictionary must already name the patcher under "#P", as dict() does.
    jbox *make(dictionary *d) {
        atom a;
        atom_setobj(&a, d);
        return static_cast<jbox *>(object_new_typed(gensym("box"), gensym("jbox_save_box"), 1, &a));
    }
    // Every call writes a new dictionary and keeps it until TearDown, so strings and atoms read
    // from it stay usable through the test, and two saves of one box can be compared.
    dictionary *saved(jbox *b) {
        dictionary *d = dictionary_new();
        dicts_.push_back(d);
        object_method(b, gensym("appendtodictionary"), d);
        return d;
    }
    object *p = nullptr;
    std::vector<dictionary *> dicts_;
};

// The style answers for the font attributes, as a box of the default
// style inherits them.
qlong font_inherited(object *, symbol *attr) {
    return attr == gensym("fontname") || attr == gensym("fontface") || attr == gensym("fontsize");
}

symbol *sym_of(dictionary *d, const char *key) {
    symbol *s = nullptr;
    dictionary_getsym(d, gensym(key), &s);
    return s;
}

// Starts at -1 and not 0, because 0 is a value the tests expect to find written.
qlong long_of(dictionary *d, const char *key) {
    qlong v = -1;
    dictionary_getlong(d, gensym(key), &v);
    return v;
}

// A box whose only changes are defaults writes its class, rectangle, id
// and the saved attributes that differ from their defaults, then what
// its class writes; the conditional keys come before the attributes in
// their fixed order.
TEST_F(BoxSave, KeysComeInTheirOrderUnderTheirConditions) {
    qor::BoxesHooks saved_hooks = qor::boxes_hooks();
    // With the font attributes answered as inherited, they stay out of both key lists below, which
    // name no font keys.
    qor::boxes_hooks().style_attr_inherited = font_inherited;
    jbox *plain = make(dict());
    ASSERT_NE(plain, nullptr);
    // level is absent because 5 equals its default. shade and valueof are present at 0, since
    // neither has a default to match here.
    EXPECT_EQ(joined(keys_of(saved(plain))),
              "qorclass patching_rect color id numinlets numoutlets shade valueof mine");

    dictionary *d = dict();
    dictionary_appendstring(d, gensym("text"), "hello 1 2");
    jbox *full = make(d);
    ASSERT_NE(full, nullptr);
    jbox_set_hintstring(&full->b_ob, "a hint");
    jbox_set_annotation(&full->b_ob, "a note");
    jbox_set_varname(&full->b_ob, gensym("named"));
    jbox_set_prototypename(&full->b_ob, gensym("proto"));
    object_attr_setlong(full, gensym("presentation"), 1);
    // 6 differs from the default of 5, so level now joins the list, in its place before shade.
    object_attr_setlong(full, gensym("level"), 6);
    object_attr_setlong(full, gensym("hidden"), 1);
    dictionary *out = saved(full);
    qor::boxes_hooks() = saved_hooks;
    EXPECT_EQ(joined(keys_of(out)),
              "qorclass hint annotation varname prototypename text presentation_rect "
              "patching_rect hidden color id presentation numinlets numoutlets level shade "
              "valueof mine");
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(out, gensym("text"), &text), QERR_NONE);
    EXPECT_STREQ(text, "hello 1 2");
    EXPECT_EQ(sym_of(out, "hint"), gensym("a hint"));
    EXPECT_EQ(sym_of(out, "varname"), gensym("named"));
    EXPECT_EQ(long_of(out, "level"), 6);
}

// With the patcher's "imprint" on, values at their defaults are written
// too; a value equal to the object defaults' named one is left out, one
// that differs is written.
TEST_F(BoxSave, DefaultsAreLeftOutUnlessThePatcherImprints) {
    jbox *b = make(dict());
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(dictionary_hasentry(saved(b), gensym("level")));
    EXPECT_FALSE(dictionary_hasentry(saved(b), gensym("hidden")));
    // The patcher has no such attribute yet, so it is added to this one patcher and not to the
    // class.
    object_addattr_parse(p, gensym("imprint"), gensym("long"), 0, "1");
    dictionary *imprinted = saved(b);
    // Turned off again before the shade checks. With it on, shade would be written even at its
    // default and the first of them could not hold.
    object_attr_setlong(p, gensym("imprint"), 0);
    EXPECT_EQ(long_of(imprinted, "level"), 5);
    EXPECT_EQ(long_of(imprinted, "hidden"), 0);

    qor::AttributesHooks saved_hooks = qor::attributes_hooks();
    // Answers for shade alone and returns an error for other names, so level goes on using its own
    // default of 5.
    qor::attributes_hooks().defaults_attr_getvalueof = [](object *, symbol *attr, qlong *argc,
                                                          atom **argv, char *mustfree) -> qerr {
        // The caller reads this atom through argv after the function has returned, so it has to be
        // static. Setting mustfree to 0 tells the caller not to free it.
        static atom seven;
        if (attr != gensym("shade"))
            return QERR_GENERIC;
        atom_setfloat(&seven, 7.0); // a float default matches an integer value
        *argc = 1;
        *argv = &seven;
        *mustfree = 0;
        return QERR_NONE;
    };
    object_attr_setlong(b, gensym("shade"), 7);
    // The results are held in variables so that the hooks are restored before anything is checked.
    const bool at_default = dictionary_hasentry(saved(b), gensym("shade"));
    object_attr_setlong(b, gensym("shade"), 8);
    const bool changed = dictionary_hasentry(saved(b), gensym("shade"));
    qor::attributes_hooks() = saved_hooks;
    EXPECT_FALSE(at_default);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(jbox_isdefaultattribute(&b->b_ob, gensym("level")));
    EXPECT_FALSE(jbox_isdefaultattribute(&b->b_ob, gensym("nosuch")));
    EXPECT_FALSE(jbox_isdefaultattribute(&b->b_ob, gensym("loose"))) << "no default: not default";
}

// An attribute frozen by "#" replacement is written as the author wrote
// it and is not listed; one frozen by the user is written with its frozen
// value and listed.
TEST_F(BoxSave, FrozenValuesAreWrittenAndOnlyUserFreezesListed) {
    // With the arguments 9 and 4, "#1" gives 4. They must be on the patcher before the box is
    // made, because that is when the replacement happens.
    atom args[2];
    atom_setlong(args, 9);
    atom_setlong(args + 1, 4);
    object_addattr_atoms(p, gensym("arguments"), gensym("atom"), 0, 2, args);
    dictionary *d = dict();
    atom pound;
    atom_setsym(&pound, gensym("#1"));
    dictionary_appendatom(d, gensym("level"), &pound);
    jbox *b = make(d);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_getlong(b, gensym("level")), 4) << "#n counts from 0";
    object_attr_setlong(b, gensym("shade"), 3);
    ASSERT_EQ(object_attr_freeze(b, gensym("shade"), 1), QERR_NONE);
    // The live value moves to 11 after the freeze at 3. Finding 3 in the dictionary shows that the
    // frozen value is written and not the current one.
    object_attr_setlong(b, gensym("shade"), 11);
    dictionary *out = saved(b);
    EXPECT_EQ(sym_of(out, "level"), gensym("#1"));
    EXPECT_EQ(long_of(out, "shade"), 3);
    qlong n = 0;
    atom *names = nullptr;
    ASSERT_EQ(dictionary_getatoms(out, gensym("frozen_box_attributes"), &n, &names), QERR_NONE);
    // level is frozen too, by its "#1", so a count of one shows that it was kept off the list.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(names), gensym("shade"));
}

// Instance attributes go back into their own dictionary; a placeholder's
// kept entries into the box dictionary itself.
TEST_F(BoxSave, InstanceAttributesAndAPlaceholdersKeptEntriesSurvive) {
    dictionary *d = dict();
    dictionary *inst = dictionary_new();
    dictionary_appendlong(inst, gensym("extra"), 3);
    // inst is not put in dicts_, because d holds it from here on, without the reference flag that
    // "#P" has.
    dictionary_appenddictionary(d, gensym("instance_attributes"), &inst->d_ob);
    jbox *b = make(d);
    ASSERT_NE(b, nullptr);
    object_addattr_parse(b, gensym("mysetting"), gensym("atom"), 0, "3");
    // The "bogus" mark alone does not get the entry written. The box itself must also be a
    // placeholder, which b_bogus turns on below between the two saves.
    object_attr_addattr_parse(b, gensym("mysetting"), gensym("bogus"), gensym("char"), 0, "1");
    dictionary *plain = saved(b);
    EXPECT_FALSE(dictionary_hasentry(plain, gensym("mysetting"))) << "only a placeholder";
    b->b_bogus = 1;
    dictionary *out = saved(b);
    object *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(out, gensym("instance_attributes"), &sub), QERR_NONE);
    EXPECT_EQ(long_of(reinterpret_cast<dictionary *>(sub), "extra"), 3);
    EXPECT_EQ(long_of(out, "mysetting"), 3);
    // The kept entry follows the instance attributes and still comes before valueof and the
    // class's own entries.
    EXPECT_NE(joined(keys_of(out)).find("shade instance_attributes mysetting valueof mine"),
              std::string::npos)
        << joined(keys_of(out));
}

// Attribute-attributes marked "save" are written only where they differ
// from their defaults, under the attribute's name.
TEST_F(BoxSave, SavedAttributeAttributesLeaveOutTheirDefaults) {
    jbox *b = make(dict());
    ASSERT_NE(b, nullptr);
    // Gives this box its own copy of the level attribute. Otherwise priority would be added to the
    // one the class shares, and other boxes would see it.
    ASSERT_EQ(object_attr_enforcelocal(b, gensym("level")), QERR_NONE);
    object *level = object_attr_get(b, gensym("level"));
    object_addattr_parse(level, gensym("priority"), gensym("long"), 0, "0");
    object_attr_addattr_parse(level, gensym("priority"), gensym("save"), gensym("long"), 0, "1");
    object_attr_addattr_parse(level, gensym("priority"), gensym("default"), gensym("long"), 0,
                              "0");
    // With priority at its default of 0 the whole key is missing, not merely empty.
    EXPECT_FALSE(dictionary_hasentry(saved(b), gensym("saved_attribute_attributes")));
    object_attr_setlong(level, gensym("priority"), 4);
    object *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved(b), gensym("saved_attribute_attributes"), &sub),
              QERR_NONE);
    object *inner = nullptr;
    // The values sit two levels down: saved_attribute_attributes holds a dictionary for each
    // attribute name, here level, and that one holds priority.
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(sub), gensym("level"),
                                       &inner),
              QERR_NONE);
    EXPECT_EQ(long_of(reinterpret_cast<dictionary *>(inner), "priority"), 4);
}

// What a box writes makes the same box again, which writes the same.
TEST_F(BoxSave, AWrittenBoxReadsBackIntoTheSameDictionary) {
    dictionary *d = dict();
    dictionary_appendstring(d, gensym("text"), "abc 1");
    jbox *b = make(d);
    ASSERT_NE(b, nullptr);
    object_attr_setlong(b, gensym("level"), 2);
    jbox_set_varname(&b->b_ob, gensym("again"));
    dictionary *first = saved(b);
    // Freed before the second box is made, so that two boxes in one patcher never hold the same id
    // and varname.
    object_free(b);
    dictionary *copy = dictionary_clone(first);
    dicts_.push_back(copy);
    // A saved dictionary carries no "#P", as the key lists above show, so the patcher has to be
    // added before a box can be made from it. The clone takes the addition and leaves the first
    // result as written for the comparison.
    dictionary_appendobject_flags(copy, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
    jbox *again = make(copy);
    ASSERT_NE(again, nullptr);
    dictionary *second = saved(again);
    EXPECT_EQ(joined(keys_of(first)), joined(keys_of(second)));
    for (const char *key : {"id", "varname"})
        EXPECT_EQ(sym_of(first, key), sym_of(second, key)) << key;
    EXPECT_EQ(long_of(second, "level"), 2);
}

} // namespace
