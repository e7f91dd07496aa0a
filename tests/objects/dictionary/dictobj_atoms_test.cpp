/*
** tests/objects/dictionary/dictobj_atoms_test.cpp
** Atoms that carry dictionaries: copies for storing, type names, the
** symbols objects become for sending, the four ways atoms leave an
** outlet, and the template check.
*/
#include "objects/dictionary/dictobj_test_support.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test::dictionaries;

// Exercises the functions that carry dictionaries and other objects in atoms: copying them for
// storage, naming their type, turning them into symbols and sending them through an outlet. The
// tests wrap their objects with obj_atom and clean up after themselves, using dictobj_release for
// dictionaries that got a registered name and object_free for the rest. Some of the calls register
// an unnamed dictionary as a side effect, and the tests read that name back with
// dictobj_namefromptr. The last test uses no atoms and checks dictionaries against templates.
atom obj_atom(void *o) {
    atom a;
    atom_setobj(&a, o);
    return a;
}

TEST(DictobjAtoms, StoringCopiesDictionariesStringsAndNamedDictionaries) {
    dictionary *named = dictionary_fromjson(R"({"k": 1})");
    symbol *name = gensym("dictobj_atoms_named");
    // The name was free, so registering returns the same dictionary and leaves name as it was.
    ASSERT_EQ(dictobj_register(named, &name), named);
    dictionary *plain = dictionary_fromjson(R"({"p": 2})");
    stringobj *text = string_new("hello");
    atom in[5] = {obj_atom(plain), obj_atom(text), {}, {}, {}};
    // This symbol has the form "obj:dictionary:<name>". Because the name is registered it is
    // looked up and copied like an object, while the next atom names no dictionary and has to stay
    // a symbol.
    atom_setsym(in + 2, reg_object_singlesym(gensym("dictionary"), name));
    atom_setsym(in + 3, gensym("obj:dictionary:nobody_has_this"));
    atom_setlong(in + 4, 7);
    atom out[5];
    dictobj_convertatoms(5, in, 0, out);
    for (int i : {0, 1, 2}) {
        ASSERT_EQ(out[i].a_type, ATOM_OBJ) << i;
        EXPECT_NE(out[i].a_w.w_obj, in[i].a_w.w_obj) << "a copy, not the original";
    }
    // The third output came from a symbol, so finding k in it shows that the contents of the named
    // dictionary were copied.
    qlong v = 0;
    dictionary_getlong(reinterpret_cast<dictionary *>(out[2].a_w.w_obj), gensym("k"), &v);
    EXPECT_EQ(v, 1);
    EXPECT_STREQ(string_getptr(reinterpret_cast<stringobj *>(out[1].a_w.w_obj)), "hello");
    EXPECT_EQ(out[3].a_w.w_sym, in[3].a_w.w_sym);
    EXPECT_EQ(out[4].a_w.w_long, 7);
    // The copies belong to the caller and are freed apart from the originals. The other two
    // outputs hold a symbol and a number and own nothing.
    for (int i : {0, 1, 2})
        object_free(out[i].a_w.w_obj);
    object_free(plain);
    object_free(text);
    dictobj_release(named);
}

TEST(DictobjAtoms, TypeNamesAndSafeSymbols) {
    dictionary *d = dictionary_new();
    atomarray *arr = atomarray_new(0, nullptr);
    stringobj *s = string_new("x");
    atom a;
    struct Case {
        atom value;
        const char *type;
    };
    // A zeroed atom has no type and is reported as "null". That differs from a null pointer, which
    // gives the empty symbol.
    atom none{};
    atom l, f, y;
    atom_setlong(&l, 1);
    atom_setfloat(&f, 1.5);
    atom_setsym(&y, gensym("s"));
    const Case cases[] = {{none, "null"}, {l, "int"}, {f, "float"}, {y, "symbol"},
                          {obj_atom(arr), "array"}, {obj_atom(d), "dictionary"},
                          {obj_atom(s), "string"}};
    for (const Case &c : cases)
        EXPECT_EQ(dictobj_atomtotype(&c.value), gensym(c.type)) << c.type;
    EXPECT_EQ(dictobj_atomtotype(nullptr), gensym(""));

    a = obj_atom(d);
    // The result is 1 when the atom was replaced by a symbol and 0 when it could stay. The atom is
    // overwritten, so it is set again before each call.
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.a_w.w_sym, gensym("<dictionary-object>"));
    EXPECT_EQ(dictobj_namefromptr(d), nullptr) << "flags 0 registers nothing";
    a = obj_atom(arr);
    dictobj_atom_safety(&a);
    EXPECT_EQ(a.a_w.w_sym, gensym("<atomarray-object>"));
    a = obj_atom(s);
    dictobj_atom_safety(&a);
    EXPECT_EQ(a.a_w.w_sym, gensym("<string-object>"));
    a = l;
    EXPECT_EQ(dictobj_atom_safety(&a), 0);

    // Flags 1: registered under a unique name, retained once for the trip.
    a = obj_atom(d);
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
    symbol *name = dictobj_namefromptr(d);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(a.a_w.w_sym, gensym((std::string("obj:dictionary:") + name->name).c_str()));
    // The atom held the symbol after the call above, so it is pointed at the dictionary again for
    // the retain to be given back.
    a = obj_atom(d);
    EXPECT_EQ(dictobj_atom_release(&a), QERR_NONE);
    EXPECT_EQ(dictobj_namefromptr(d), name) << "the retain is given back, the dictionary lives";
    object_free(arr);
    object_free(s);
    // The dictionary was registered along the way, so it is released and not freed directly.
    dictobj_release(d);
}

// Sends through a real outlet wired to one recorder with the number 1, which is why each line
// heard starts with "1: ".
class DictobjSending : public ::testing::Test {
protected:
    void SetUp() override {
        out = outlet_new(nullptr, nullptr);
        outlet_add(out, listeners.make(1));
    }
    // Runs before the members are destroyed, so the outlet is gone before the recorder it points
    // to.
    void TearDown() override { outlet_delete(out); }
    std::vector<std::string> heard;
    Listeners listeners{&heard};
    outlet *out = nullptr;
};

TEST_F(DictobjSending, TheFourCases) {
    // One unnamed dictionary: named now, sent as "dictionary <name>".
    dictionary *d = dictionary_new();
    atom a = obj_atom(d);
    dictobj_outlet_atoms(out, 1, &a);
    symbol *name = dictobj_namefromptr(d);
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::string("1: dictionary ") + name->name);
    heard.clear();
    // The prefix becomes the selector and "dictionary" moves into the arguments. The name is the
    // one given by the first send, so a dictionary is not named twice.
    dictobj_outlet_atoms_prefix(out, gensym("key"), 1, &a);
    EXPECT_EQ(heard[0], std::string("1: key dictionary ") + name->name);

    // One other object: its placeholder.
    heard.clear();
    stringobj *s = string_new("t");
    atom so = obj_atom(s);
    dictobj_outlet_atoms_prefix(out, gensym("k"), 1, &so);
    EXPECT_EQ(heard[0], "1: k <string-object>");

    // Several led by an object: named symbols, the retains given back.
    heard.clear();
    dictionary *other = dictionary_new();
    // Within a longer list each object becomes one symbol: the dictionary by its new name, the
    // string as a placeholder because it has none, and the number unchanged.
    atom many[3] = {obj_atom(other), obj_atom(s), {}};
    atom_setlong(many + 2, 3);
    dictobj_outlet_atoms(out, 3, many);
    symbol *other_name = dictobj_namefromptr(other);
    ASSERT_NE(other_name, nullptr);
    EXPECT_EQ(heard[0], std::string("1: obj:dictionary:") + other_name->name + " <string-object> 3");

    // Anything else as it is.
    heard.clear();
    atom plain[2];
    atom_setlong(plain, 1);
    atom_setlong(plain + 1, 2);
    // Plain numbers have no selector of their own and leave as a "list".
    dictobj_outlet_atoms(out, 2, plain);
    EXPECT_EQ(heard[0], "1: list 1 2");
    object_free(s);
    dictobj_release(other); // AddressSanitizer tells a retain left over
    dictobj_release(d);
}

// Each key of the template must be in the candidate, while extra keys and another order do not
// matter. "*" accepts any value but still needs the key. Values must agree in type, so 1 does not
// match 1.0, and only the first atom counts, so [1, 2] matches [1, 5].
TEST(DictobjValidate, TemplatesCompareTheFirstAtom) {
    struct Case {
        const char *templ;
        const char *candidate;
        qlong valid;
    };
    const Case cases[] = {
        {R"({})", R"({"a": 1})", 1},
        {R"({"k": "*"})", R"({"k": [1, 2]})", 1},
        {R"({"k": "*"})", R"({"j": 1})", 0},
        {R"({"k": 1})", R"({"k": 1})", 1},
        {R"({"k": 1})", R"({"k": 2})", 0},
        {R"({"k": 1})", R"({"k": 1.0})", 0},
        {R"({"k": "s", "m": 2})", R"({"m": 2, "k": "s"})", 1},
        {R"({"k": [1, 2]})", R"({"k": [1, 5]})", 1},
    };
    for (const Case &c : cases) {
        dictionary *t = dictionary_fromjson(c.templ);
        dictionary *d = dictionary_fromjson(c.candidate);
        EXPECT_EQ(dictobj_validate(t, d), c.valid) << c.templ << " against " << c.candidate;
        object_free(t);
        object_free(d);
    }
    // Without dictionaries to compare the answer is "not valid" and not an error.
    EXPECT_EQ(dictobj_validate(nullptr, nullptr), 0);
}

} // namespace
