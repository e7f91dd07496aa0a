// Stand-ins for the JSON reader and writer classes, registered under their
// names so that the code which drives them by message can be tested before
// the real ones exist. The writer writes a small JSON subset (longs,
// symbols, nested dictionaries and arrays); the reader answers whatever the
// test puts in FakeJson::parse.
#pragma once

#include "core/classes/class_record.h"

#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <functional>
#include <string>

namespace qor::test {

// A test installs two classes in the nobox name space and then drives them by message. Each write
// message builds its text in a local string, recursing through nested dictionaries and arrays, and
// appends the result to a handle the writer owns, which the output message hands out. The reader
// passes its text to the function the test has set and returns that function's result. Both static
// settings are shared by the whole program and keep their value until changed, so a test that sets
// one should put it back.
struct FakeJson {
    // What the reader's "parse" answers: fills the atom, returns the result.
    static inline std::function<qerr(const char *, atom *)> parse;
    // Set: no writer can be made.
    static inline bool refuse_writer = false;
    static void install();
};

namespace json_fake {

struct Writer {
    // The object header stays first, so a Writer pointer also serves as an object pointer.
    object ob;
    handle out;
};

// Declared ahead because containers write their values through it and it calls them back for
// nested ones.
inline void write_atom(std::string &text, const atom &a);

inline qlong write_entry(dictionary_entry *e, void *data) {
    auto &text = *static_cast<std::string *>(data);
    // Only the first entry finds the opening brace last in the text. With a and b, the text goes
    // from { to {"a":1, and b then sees the 1 and adds a comma. The text must never be empty here;
    // write_dictionary puts the brace in first.
    if (text.back() != '{')
        text += ",";
    text += "\"" + std::string(e->e_key->name) + "\":";
    write_atom(text, e->e_value);
    return 0;
}

inline void write_dictionary(std::string &text, dictionary *d) {
    text += "{";
    dictionary_funall(d, write_entry, &text);
    text += "}";
}

inline void write_array(std::string &text, atomarray *a) {
    text += "[";
    for (qlong i = 0; i < a->a_count; i++) {
        if (i)
            text += ",";
        write_atom(text, a->a_atoms[i]);
    }
    text += "]";
}

// Floats and objects of other classes fall through to null, so 2.5 is written as null.
inline void write_atom(std::string &text, const atom &a) {
    if (a.a_type == ATOM_LONG)
        text += std::to_string(a.a_w.w_long);
    else if (a.a_type == ATOM_SYM)
        text += "\"" + std::string(a.a_w.w_sym->name) + "\"";
    else if (a.a_type == ATOM_OBJ && object_classname_compare(a.a_w.w_obj, gensym("dictionary")))
        write_dictionary(text, reinterpret_cast<dictionary *>(a.a_w.w_obj));
    else if (a.a_type == ATOM_OBJ && object_classname_compare(a.a_w.w_obj, gensym("atomarray")))
        write_array(text, reinterpret_cast<atomarray *>(a.a_w.w_obj));
    else
        text += "null";
}

inline void append(Writer *w, const std::string &text) {
    // The handle is made at the first write and starts as one zero byte, an empty C string to
    // append to. Later writes add to the same text.
    if (!w->out)
        w->out = sysmem_newhandleclear(1);
    sysmem_appendtextptrtohand(text.c_str(), w->out);
}

inline void *writer_new() {
    if (FakeJson::refuse_writer)
        return nullptr;
    // The lookup runs once and its result is kept, so install() must come before the first writer
    // is made.
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("jsonwriter"));
    auto *w = static_cast<Writer *>(object_alloc(c));
    w->out = nullptr;
    return w;
}
inline void writer_free(Writer *w) {
    if (w->out)
        sysmem_freehandle(w->out);
}
inline void *writer_dictionary(Writer *w, dictionary *d) {
    std::string text;
    write_dictionary(text, d);
    append(w, text);
    return nullptr;
}
inline void *writer_array(Writer *w, atomarray *a) {
    std::string text;
    write_array(text, a);
    append(w, text);
    return nullptr;
}
// Hands out the writer's own handle, not a copy: it is null before the first write, and
// writer_free releases it.
inline void *writer_output(Writer *w, handle *out) {
    *out = w->out;
    return nullptr;
}

inline void *reader_new() {
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("jsonreader"));
    return object_alloc(c);
}
inline void *reader_parse(object *, const char *text, atom *value) {
    // With no function set the answer is -1 and the atom is left untouched.
    qerr r = FakeJson::parse ? FakeJson::parse(text, value) : -1;
    return reinterpret_cast<void *>(static_cast<intptr_t>(r));
}

} // namespace json_fake

inline void FakeJson::install() {
    // The static initialiser runs once, so every test may call install() without registering the
    // classes twice.
    static bool done = [] {
        using namespace json_fake;
        qorclass *w = class_new("jsonwriter", as_method(writer_new), as_method(writer_free),
                                sizeof(Writer), nullptr, 0);
        class_addmethod(w, as_method(writer_dictionary), "writedictionary", ATOM_CANT, 0);
        class_addmethod(w, as_method(writer_array), "writeatomarray", ATOM_CANT, 0);
        class_addmethod(w, as_method(writer_output), "getoutput", ATOM_CANT, 0);
        class_register(gensym("nobox"), w);
        qorclass *r =
            class_new("jsonreader", as_method(reader_new), nullptr, sizeof(object), nullptr, 0);
        class_addmethod(r, as_method(reader_parse), "parse", ATOM_CANT, 0);
        class_register(gensym("nobox"), r);
        return true;
    }();
    (void)done;
}

} // namespace qor::test
