/*
** tests/objects/dictionary/dictwrap_test.cpp
** "dictwrap" called method by method: answers in the result atom, copies
** that leave the stored dictionary alone, the one "string" stringify
** keeps, exports that follow the file's name, and -1 where a call fails.
*/
#include "objects/dictionary/dictobj_record.h"
#include "objects/dictionary/dictobj_test_support.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qor::test::dictionaries;

// Drives a wrapper object through typed messages, checking the returned error code and the result
// atom separately. Each test gets a fresh wrapper from SetUp, so no dictionary carries over
// between tests. Within a test the calls build on each other: what one stores, the next reads, so
// their order matters. Arrays and wrapped copies that come back in the result atom are freed by
// the test, while the string from "stringify" is not.
class Dictwrap : public ::testing::Test {
protected:
    void SetUp() override {
        atom a;
        atom_setsym(&a, gensym("dictwrap_test"));
        w = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("dictwrap"), 1, &a));
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override { object_free(w); }

    // The method's answer and its result atom.
    qerr call(const char *selector, std::vector<atom> args, atom *rv) {
        // The arguments arrive by value because the call wants a writable atom pointer; an empty
        // list goes in as a count of 0.
        return object_method_typed(w, gensym(selector), qlong(args.size()), args.data(), rv);
    }
    static atom s(const char *t) {
        atom a;
        atom_setsym(&a, gensym(t));
        return a;
    }
    static atom l(qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    }
    object *w = nullptr;
};

TEST_F(Dictwrap, MethodsAnswerInTheResultAtom) {
    atom rv;
    EXPECT_EQ(call("set", {s("n"), l(1), l(2), l(3)}, &rv), QERR_NONE);
    // The path creates what it lacks: no "a" exists yet, and "gettype" further down finds a
    // dictionary under it.
    EXPECT_EQ(call("replace", {s("a::b"), l(7)}, &rv), QERR_NONE);
    EXPECT_EQ(call("get", {s("a::b")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "7");
    // Indices count from 0, so with 1 2 3 stored, n[2] is the 3 and n[3] is already out of range.
    EXPECT_EQ(call("get", {s("n[2]")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "3");
    EXPECT_EQ(call("get", {s("n[3]")}, &rv), QERR_GENERIC) << "the index equals the count";
    EXPECT_EQ(call("get", {s("nothing")}, &rv), QERR_GENERIC);
    EXPECT_EQ(call("get", {s("zz::b")}, &rv), QERR_GENERIC);

    EXPECT_EQ(call("get", {s("n")}, &rv), QERR_NONE);
    ASSERT_EQ(atom_text(rv), "<atomarray>");
    // Several atoms under one key come back as an array object that the caller must free. The
    // stored value survives that: "getsize" still answers 3 afterwards.
    auto *array = reinterpret_cast<atomarray *>(rv.a_w.w_obj);
    EXPECT_EQ(atomarray_getsize(array), 3);
    object_free(array);

    EXPECT_EQ(call("getsize", {s("n")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "3");
    EXPECT_EQ(call("gettype", {s("a")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "dictionary");
    // Unlike "get", asking the type of a missing key is no error: the call succeeds and the answer
    // is 0.
    EXPECT_EQ(call("gettype", {s("missing")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "0");
    EXPECT_EQ(call("contains", {s("a::b")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "1");
    EXPECT_EQ(call("contains", {s("q::b")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "0");

    EXPECT_EQ(call("append", {s("n"), l(4)}, &rv), QERR_NONE);
    // "n" was stored before "a", yet "a n" is expected, so with this argument the keys do not come
    // in the order they were stored.
    EXPECT_EQ(call("getkeys", {l(1)}, &rv), QERR_NONE);
    ASSERT_EQ(atom_text(rv), "<atomarray>");
    array = reinterpret_cast<atomarray *>(rv.a_w.w_obj);
    qlong n = 0;
    atom *keys = nullptr;
    atomarray_getatoms(array, &n, &keys);
    EXPECT_EQ(atoms_text(n, keys), "a n");
    object_free(array);

    // "parse" replaces the contents instead of adding to them: "a" and "n" are gone from the keys
    // read next.
    EXPECT_EQ(call("parse", {s("x"), s(":"), l(1)}, &rv), QERR_NONE);
    EXPECT_EQ(call("getkeys", {}, &rv), QERR_NONE);
    array = reinterpret_cast<atomarray *>(rv.a_w.w_obj);
    atomarray_getatoms(array, &n, &keys);
    EXPECT_EQ(atoms_text(n, keys), "x");
    object_free(array);
    EXPECT_EQ(call("remove", {s("x")}, &rv), QERR_NONE);
    EXPECT_EQ(call("getkeys", {}, &rv), QERR_GENERIC) << "an empty dictionary";
    // Clearing succeeds even though "remove" has just taken the last key.
    EXPECT_EQ(call("clear", {}, &rv), QERR_NONE);
}

TEST_F(Dictwrap, ANestedDictionaryComesBackAsAWrappedCopy) {
    atom rv;
    call("replace", {s("inner::k"), l(1)}, &rv);
    ASSERT_EQ(call("get", {s("inner")}, &rv), QERR_NONE);
    ASSERT_EQ(atom_text(rv), "<dictwrap>");
    object *copy = rv.a_w.w_obj;
    atom rv2;
    // The temporary vector lives until the end of the full expression, so its data stays valid for
    // the whole call.
    EXPECT_EQ(object_method_typed(copy, gensym("set"), 2, std::vector<atom>{s("k"), l(99)}.data(), &rv2),
              QERR_NONE);
    ASSERT_EQ(call("get", {s("inner::k")}, &rv), QERR_NONE);
    EXPECT_EQ(atom_text(rv), "1") << "the stored dictionary is untouched";
    object_free(copy);

    // Stored into a dictionary, a wrapper is a copy of its dictionary.
    atom self;
    // The wrapper itself still belongs to the fixture; only the dictionary made from it is freed
    // here.
    atom_setobj(&self, w);
    atom out;
    dictobj_convertatoms(1, &self, 0, &out);
    ASSERT_EQ(atom_text(out), "<dictionary>");
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(out.a_w.w_obj), gensym("inner")));
    object_free(out.a_w.w_obj);
}

TEST_F(Dictwrap, StringifyReusesOneString) {
    atom rv;
    call("set", {s("a"), l(1)}, &rv);
    ASSERT_EQ(call("stringify", {}, &rv), QERR_NONE);
    ASSERT_EQ(atom_text(rv), "<string>");
    // This pointer is kept across the second "stringify". The same object then holds the new text,
    // so a caller that wants the old text must copy it first.
    object *first = rv.a_w.w_obj;
    EXPECT_NE(std::string(string_getptr(reinterpret_cast<stringobj *>(first))).find("\"a\""),
              std::string::npos);
    call("set", {s("b"), l(2)}, &rv);
    ASSERT_EQ(call("stringify", {}, &rv), QERR_NONE);
    EXPECT_EQ(rv.a_w.w_obj, first);
    EXPECT_NE(std::string(string_getptr(reinterpret_cast<stringobj *>(first))).find("\"b\""),
              std::string::npos);
}

TEST_F(Dictwrap, ExportsFollowTheNameNotTheSelector) {
    qor::test::TempFolder temp("qor_dictwrap");
    atom rv;
    call("set", {s("a"), l(1)}, &rv);
    // A name without an extension gets ".json" even from "export_yaml"; below, "other.yaml" is
    // written as YAML even by "export_json".
    ASSERT_EQ(call("export_yaml", {s(temp.full("data").c_str())}, &rv), QERR_NONE);
    ASSERT_EQ(call("export_json", {s(temp.full("other.yaml").c_str())}, &rv), QERR_NONE);
    // The file may be written from the deferred queue, so the queue is run until the later export
    // appears. The limit of ten rounds makes a missing file fail the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 10 && !std::filesystem::exists(temp.full("other.yaml")); i++)
        defer_exec(nullptr);
    EXPECT_TRUE(std::filesystem::exists(temp.full("data.json")));
    EXPECT_NE(temp.text("data.json").find('{'), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(temp.full("other.yaml")));
    // A brace tells the formats apart here: JSON puts one around the dictionary, while block-style
    // YAML writes a plain key and value.
    EXPECT_EQ(temp.text("other.yaml").find('{'), std::string::npos);
}

TEST_F(Dictwrap, MethodsThatStoreCarryAtomex) {
    qorclass *c = object_class(w);
    for (const char *m : {"set", "replace", "append", "parse", "setparse"}) {
        method_object *mo = class_getmethod_object(c, gensym(m));
        ASSERT_NE(mo, nullptr) << m;
        EXPECT_EQ(object_attr_getlong(mo, gensym("atomex")), 1) << m;
    }
    // The counter-check: without it the loop above would also pass if the attribute were set on
    // every method.
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, gensym("get")), gensym("atomex")), 0);
}

} // namespace
