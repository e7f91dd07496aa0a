/*
** tests/objects/dictionary/dictobj_text_test.cpp
** Key-colon text into JSON and dictionaries, with escapes for what JSON
** cannot hold bare; the "parse" forms; dictionaries back into key-colon
** atoms and round trips through them.
*/
#include "objects/dictionary/dictobj_test_support.h"

#include "qor/atom.h"
#include "qor/compression.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace qor::test::dictionaries;

// The dictionary as compact text: key=value; arrays as [..], nested {..}.
std::string shape(dictionary *d);

// Types are marked so that look-alikes differ: the integer 1 is i1, the float 2.5 is f2.5 and a
// symbol is quoted, so '1' would be text. Several values go into brackets, as in [i1,f2.5,'x'].
std::string value_shape(qlong n, atom *v) {
    // Only a value that is a single dictionary is opened up. One among several values falls
    // through to atom_text and shows as <dictionary>. The null check must stay ahead of the class
    // name look-up.
    if (n == 1 && v[0].a_type == ATOM_OBJ && v[0].a_w.w_obj &&
        object_classname(v[0].a_w.w_obj) == gensym("dictionary"))
        return shape(reinterpret_cast<dictionary *>(v[0].a_w.w_obj));
    std::string s;
    for (qlong i = 0; i < n; i++) {
        const atom &a = v[i];
        std::string t = atom_text(a);
        if (a.a_type == ATOM_LONG)
            t = "i" + t;
        else if (a.a_type == ATOM_FLOAT)
            t = "f" + t;
        else if (a.a_type == ATOM_SYM)
            t = "'" + t + "'";
        s += (i ? "," : "") + t;
    }
    return n > 1 || (n == 1 && false) ? "[" + s + "]" : s;
}

std::string shape(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    // The expected strings depend on key order. "name : Jo age : 42" must list name before age,
    // which a sort by letter would turn round.
    dictionary_getkeys_ordered(d, &n, &keys);
    std::string s = "{";
    for (qlong i = 0; i < n; i++) {
        qlong c = 0;
        atom *v = nullptr;
        dictionary_getatoms(d, keys[i], &c, &v);
        s += (i ? " " : "") + std::string(keys[i]->name) + "=" + value_shape(c, v);
    }
    // The key array goes back with the count it came with. The atoms read in the loop are borrowed
    // and are not freed.
    dictionary_freekeys(d, n, keys);
    return s + "}";
}

// The 0 passed along selects key-colon text, where the JSON tests below pass 1. A failure comes
// back as "error: " and the reader's reason, so one string comparison covers both outcomes.
std::string from_keycolon(const char *text, qerr *code = nullptr) {
    dictionary *d = nullptr;
    char error[JSONREADER_ERRORSTRING_MAX] = "";
    const qerr err = dictobj_dictionaryfromstring(&d, text, 0, error);
    // The code is stored before the early return, so a caller that asked for it also gets it on
    // failure.
    if (code)
        *code = err;
    // A clean code with no dictionary counts as an error too, which keeps shape from being given
    // null.
    if (err != QERR_NONE || !d)
        return std::string("error: ") + error;
    std::string s = shape(d);
    object_free(d);
    return s;
}

TEST(DictobjKeyColon, TextBecomesTheDictionaryItSays) {
    struct Case {
        const char *text;
        const char *shape;
    };
    // Some results are less obvious than they look. Quotes do not keep digits as text, so "123"
    // becomes i123, while 1.2.3 and 1.5abc are not whole numbers and stay symbols. A key with
    // nothing after its colon gets the symbol '*'.
    const Case cases[] = {
        {"name : Jo age : 42", "{name='Jo' age=i42}"},
        {"v : 1 2.5 x", "{v=[i1,f2.5,'x']}"},
        {"k :", "{k='*'}"},
        {"a : \"hello world\" b : \"123\"", "{a='hello world' b=i123}"},
        {"c : \":\"", "{c=':'}"},
        {"a : { b : 1 } c : 2", "{a={b=i1} c=i2}"},
        {"{ a : 1 }", "{a=i1}"},
        {"a : 1", "{a=i1}"},
        {"t : a b c", "{t=['a','b','c']}"},
        {"a : { b : { c : x y } } d : -3", "{a={b={c=['x','y']}} d=i-3}"},
        {"f : -1.25 g : 1.2.3", "{f=f-1.25 g='1.2.3'}"},
        {"arr : 1.5abc 2", "{arr=['1.5abc',i2]}"},
        // What JSON cannot hold bare is written with its escapes.
        {"q : \"a\\b\"", "{q='a\\b'}"},
        {"w : ab\"c", "{w='ab\"c'}"},
        {"k\\ey : 1", "{k\\ey=i1}"},
        {"tab : x\ty", "{tab='x\ty'}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(from_keycolon(c.text), c.shape) << c.text;
}

TEST(DictobjKeyColon, TheRewriteAsText) {
    qlong length = 0;
    char *json = nullptr;
    ASSERT_EQ(dictobj_jsonfromstring(&length, &json, "a : 1 b : x y"), QERR_NONE);
    EXPECT_STREQ(json, "{\n\t\"a\" : 1,\n\t\"b\" : [ \t\"x\", \t\"y\" ]\n}\n");
    // The length leaves out the closing null, and the block is the caller's to free with
    // sysmem_freeptr.
    EXPECT_EQ(length, qlong(std::strlen(json)));
    sysmem_freeptr(json);
    // No colon: the reader refuses what the rewrite gives, with its reason.
    qerr code = QERR_NONE;
    const std::string s = from_keycolon("just words", &code);
    EXPECT_NE(code, QERR_NONE);
    EXPECT_NE(s.find("error: "), std::string::npos);
    // The string must be longer than its prefix, which proves that the reader gave a reason.
    EXPECT_GT(s.size(), std::strlen("error: "));
}

TEST(DictobjKeyColon, FromStringCodes) {
    // Without a place to put the result the call answers -2, a code of its own that differs from
    // the one for text of the wrong form.
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "{}", 1, nullptr), qerr(-2));
    dictionary *d = dictionary_new(); // freed first, as the caller's old one
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, R"({"a": 1})", 1, nullptr), QERR_NONE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shape(d), "{a=i1}");
    // The text is valid JSON but its root is an array, not a dictionary. The call frees the
    // dictionary from the step before and leaves null behind, so nothing remains to be freed at
    // the end.
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, "[1, 2]", 1, nullptr), QERR_GENERIC);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(dictobj_dictionaryfromstring(&d, "{", 1, nullptr), QERR_NONE);
    EXPECT_EQ(d, nullptr);
}

atom sym_atom(const char *s) {
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

TEST(DictobjKeyColon, ParseFormsOfAtoms) {
    dictionary *d = nullptr;
    // Key-colon atoms as a message brings them.
    atom words[5] = {sym_atom("name"), sym_atom(":"), sym_atom("Jo"), sym_atom("age"), sym_atom(":")};
    atom more[6];
    // Five atoms are copied and the sixth slot is filled with the number, so 42 arrives as an
    // integer atom and not as a word.
    std::memcpy(more, words, sizeof words);
    atom_setlong(more + 5, 42);
    ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d, gensym("parse"), 6, more), QERR_NONE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shape(d), "{name='Jo' age=i42}");
    object_free(d);
    // The pointer is cleared after each free so that the next call is not handed one to a
    // dictionary already gone.
    d = nullptr;
    // Outer braces as separate atoms.
    atom braced[5] = {sym_atom("{"), sym_atom("a"), sym_atom(":"), {}, sym_atom("}")};
    // The blank fourth slot gets its number here, since an initializer list of symbols cannot hold
    // it. The selector is null this time, and the atoms are read as they were with "parse".
    atom_setlong(braced + 3, 1);
    ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 5, braced), QERR_NONE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shape(d), "{a=i1}");
    object_free(d);
    d = nullptr;
    // One atom of JSON, one of key-colon text, one "string".
    atom one = sym_atom(R"({"j": [1, 2]})");
    dictobj_dictionaryfromatoms_extended(&d, nullptr, 1, &one);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shape(d), "{j=[i1,i2]}");
    object_free(d);
    d = nullptr;
    stringobj *s = string_new("k : v");
    atom so;
    atom_setobj(&so, s);
    dictobj_dictionaryfromatoms_extended(&d, nullptr, 1, &so);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shape(d), "{k='v'}");
    object_free(d);
    d = nullptr;
    // The string object still belongs to the test after it has been read, so it is freed here.
    object_free(s);
    // Compressed JSON without its markers.
    handle h = sysmem_newhandle(0);
    const char *json = R"({"z": 9})";
    ASSERT_EQ(compression_compressjson_headless(json, qlong(std::strlen(json)), h), QERR_NONE);
    // The packed text is copied out because the handle is freed on the next line.
    std::string packed(*h);
    sysmem_freehandle(h);
    // The step runs only when the packed text starts with a digit, and the emptiness test guards
    // the look at its first character.
    if (!packed.empty() && std::isdigit(static_cast<unsigned char>(packed[0]))) {
        atom p = sym_atom(packed.c_str());
        dictobj_dictionaryfromatoms_extended(&d, nullptr, 1, &p);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(shape(d), "{z=i9}");
        object_free(d);
        d = nullptr;
    }
    // Refused: no atoms, a number first; nothing read quietly.
    atom n;
    atom_setlong(&n, 3);
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 1, &n), QERR_GENERIC);
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 0, nullptr), QERR_GENERIC);
    atom bad = sym_atom("no colon here");
    // Here the code is QERR_NONE although no dictionary was made. A caller must check the pointer
    // and not rely on the code alone.
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 1, &bad), QERR_NONE);
    EXPECT_EQ(d, nullptr);
}

TEST(DictobjKeyColon, ToAtomsAndBack) {
    // The strings "}" and ":" are data that look like syntax. They come out in quotes, which lets
    // the way back tell them from real braces and colons.
    dictionary *d = dictionary_fromjson(R"({"a": {"b": 1}, "c": "}", "e": {}, "l": [1, ":", 2.5]})");
    ASSERT_NE(d, nullptr);
    qlong n = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &n, &atoms), QERR_NONE);
    EXPECT_EQ(atoms_text(n, atoms), "a : { b : 1 } c : \"}\" e : { } l : 1 \":\" 2.5");
    // A small block given is reused and grown.
    qlong m = 1;
    atom *block = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
    // Count and block are passed by address because both may change: m goes in as 1 and comes out
    // equal to n, and the block may move as it grows. It must therefore come from sysmem_newptr.
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &m, &block), QERR_NONE);
    EXPECT_EQ(m, n);
    EXPECT_EQ(atoms_text(m, block), atoms_text(n, atoms));
    sysmem_freeptr(block);
    // Back through "parse": the nested dictionary and the quoted brace.
    dictionary *back = nullptr;
    dictobj_dictionaryfromatoms_extended(&back, nullptr, n, atoms);
    ASSERT_NE(back, nullptr);
    // The round trip is not exact for an empty dictionary: "e : { }" comes back as the symbol
    // '(dictionary)'. The nested a and the mixed list l keep their types.
    EXPECT_EQ(shape(back), "{a={b=i1} c='}' e='(dictionary)' l=[i1,':',f2.5]}");
    object_free(back);
    sysmem_freeptr(atoms);
    dictionary *empty = dictionary_new();
    n = 0;
    atoms = nullptr;
    // An empty dictionary is reported by the code as well as by a count of zero.
    EXPECT_EQ(dictobj_dictionarytoatoms(empty, &n, &atoms), QERR_GENERIC);
    EXPECT_EQ(n, 0);
    sysmem_freeptr(atoms);
    object_free(empty);
    object_free(d);
}

} // namespace
