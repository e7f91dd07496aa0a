/*
** tests/objects/dictionary/dictobj_test_support.h
** What the dictionary tests share: a recorder that notes what reaches it
** as text, outlets joined to it, and atoms written as text.
*/
#pragma once

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qor::test::dictionaries {

// Text longer than 255 characters is cut to fit the buffer. %g drops a zero fraction, so the float
// 3.0 and the integer 3 both read "3", and a test that must tell them apart has to look at the
// atom's type.
inline std::string atom_text(const atom &a) {
    char word[256];
    switch (a.a_type) {
    case ATOM_LONG:
        std::snprintf(word, sizeof word, "%lld", static_cast<long long>(a.a_w.w_long));
        break;
    case ATOM_FLOAT:
        std::snprintf(word, sizeof word, "%g", a.a_w.w_float);
        break;
    case ATOM_SYM:
        std::snprintf(word, sizeof word, "%s", a.a_w.w_sym->name);
        break;
    case ATOM_OBJ:
        // A null object is written as <null>, and the check keeps object_classname from being
        // asked about it.
        std::snprintf(word, sizeof word, "<%s>",
                      a.a_w.w_obj ? object_classname(a.a_w.w_obj)->name : "null");
        break;
    default:
        std::snprintf(word, sizeof word, "<type %d>", int(a.a_type));
    }
    return word;
}

// A count of zero or less gives an empty string, and argv is then not read.
inline std::string atoms_text(qlong argc, const atom *argv) {
    std::string s;
    for (qlong i = 0; i < argc; i++)
        s += (i ? " " : "") + atom_text(argv[i]);
    return s;
}

// The object header comes first so that a pointer to the record also serves as an object pointer.
// The log is borrowed and shared by the recorders of one Listeners, which keeps their lines in
// order of arrival.
struct Recorder {
    object ob;
    qlong outlet;
    std::vector<std::string> *log;
};

// An integer 5 from the first outlet becomes "1: int 5", and a bang becomes "1: bang" with no
// trailing blank. The log pointer is used unchecked, so it must be set before a message arrives.
inline void recorder_note(Recorder *x, symbol *s, qlong argc, const atom *argv) {
    std::string line = std::to_string(x->outlet) + ": " + s->name;
    if (argc > 0)
        line += " " + atoms_text(argc, argv);
    x->log->push_back(line);
}
inline void recorder_bang(Recorder *x) { recorder_note(x, gensym("bang"), 0, nullptr); }
inline void recorder_int(Recorder *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    recorder_note(x, gensym("int"), 1, &a);
}
inline void recorder_float(Recorder *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    recorder_note(x, gensym("float"), 1, &a);
}
inline void recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    recorder_note(x, s, argc, argv);
}

// The static local makes and registers the class on the first call, and later calls return the
// same one.
inline qorclass *recorder_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dictionary_test_recorder", nullptr, nullptr, sizeof(Recorder),
                                nullptr, 0);
        class_addmethod(k, qor::as_method(recorder_bang), "bang", 0);
        class_addmethod(k, qor::as_method(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(k, qor::as_method(recorder_float), "float", ATOM_FLOAT, 0);
        // Both selectors share a handler because it is given the selector and notes it, so a list
        // still reads as "list" in the log.
        class_addmethod(k, qor::as_method(recorder_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, qor::as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Recorders joined to outlets; freed with it.
class Listeners {
public:
    // The log must outlive the recorders, since they write into it through this pointer.
    explicit Listeners(std::vector<std::string> *log) : log_(log) {}
    ~Listeners() {
        for (object *r : recorders_)
            object_free(r);
    }
    // A copy would hold the same recorder pointers, and the second destructor would free them
    // again.
    Listeners(const Listeners &) = delete;
    Listeners &operator=(const Listeners &) = delete;
    object *make(qlong number) {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        r->outlet = number;
        r->log = log_;
        recorders_.push_back(&r->ob);
        return &r->ob;
    }
    // Outlets are counted from zero but logged from one, so an object with two outlets yields
    // lines starting "1: " and "2: ".
    void listen(object *x) {
        const qlong n = outlet_count(x);
        for (qlong i = 0; i < n; i++)
            outlet_add(outlet_nth(x, i), make(i + 1));
    }

private:
    std::vector<std::string> *log_;
    std::vector<object *> recorders_;
};

} // namespace qor::test::dictionaries
