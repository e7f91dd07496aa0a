/*
** tests/patcher/document/document_fixture.h
** Documents for the document tests: JSON text in and out, the keys of a
** dictionary in order, patchers made from a document, and the program
** version pinned so that "appversion" is known.
*/
#pragma once

#include "tests/patcher/document/light_box.h"
#include "tests/patcher/patcher_fixture.h"

#include "qor/atomarray.h"
#include "qor/json.h"
#include "qor/legacy.h"

#include <fstream>
#include <sstream>

namespace qor::test {

inline dictionary *parse_json(const std::string &text) {
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    qerr r = jsonreader_parse(reader, text.c_str(), &value);
    object_free(reader);
    if (r != QERR_NONE || value.a_type != ATOM_OBJ)
        return nullptr;
    return reinterpret_cast<dictionary *>(value.a_w.w_obj);
}

inline std::string to_json(dictionary *d) {
    object *writer = jsonwriter_new();
    jsonwriter_writedictionary(writer, d);
    handle out = nullptr;
    std::string text;
    if (jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out)
        text = *out;
    object_free(writer);
    return text;
}

inline std::vector<std::string> keys_of(dictionary *d) {
    std::vector<std::string> out;
    for (qlong i = 0; symbol *k = dictionary_getorderedkey(d, i); i++)
        out.push_back(k->name);
    return out;
}

inline dictionary *sub(dictionary *d, const char *key) {
    object *o = nullptr;
    dictionary_getdictionary(d, gensym(key), &o);
    return reinterpret_cast<dictionary *>(o);
}

// The dictionaries of an array entry, each unwrapped from its one key.
inline std::vector<dictionary *> items(dictionary *d, const char *key, const char *inner) {
    std::vector<dictionary *> out;
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) == QERR_NONE)
        for (qlong i = 0; i < n; i++)
            out.push_back(sub(static_cast<dictionary *>(atom_getobj(v + i)), inner));
    return out;
}

inline std::string sym_of(dictionary *d, const char *key) {
    symbol *s = nullptr;
    dictionary_getsym(d, gensym(key), &s);
    return s ? s->name : "";
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DocumentTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        saved_version_ = g_qor_version;
        g_qor_version = 0x0812;
        light_box_class();
        light_log().clear();
    }
    void TearDown() override {
        PatcherTest::TearDown();
        for (dictionary *d : dictionaries_)
            object_free(d);
        g_qor_version = saved_version_;
    }
    // A dictionary freed at the end.
    dictionary *keep(dictionary *d) {
        if (d)
            dictionaries_.push_back(d);
        return d;
    }
    dictionary *json(const std::string &text) { return keep(parse_json(text)); }
    // A top-level patcher made from the document.
    object *load(dictionary *document) {
        atom a;
        atom_setobj(&a, document);
        return patcher(1, &a);
    }
    // The patcher's document as the writer gives it.
    dictionary *write(object *p) {
        dictionary *d = keep(dictionary_new());
        jpatcher_appendtodictionary(p, d);
        return d;
    }

private:
    int16_t saved_version_ = 0;
    std::vector<dictionary *> dictionaries_;
};

} // namespace qor::test
