// Helpers shared by the inlet, outlet, proxy and legacy-class tests: a
// receiver class that logs what reaches it, with a choice of methods.
#pragma once

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qor::test {

// Any handler signature fits, because the casts drop the types. The argument types given to
// class_addmethod must therefore match the handler's real parameters; the compiler no longer
// checks them.
template <class F> method wM(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// Everything a Receiver gets, as "name:selector args".
inline std::vector<std::string> &wiring_log() {
    // As a static inside an inline function this is one log for the whole program. Nothing here
    // empties it, so entries from an earlier test remain until a caller clears it.
    static std::vector<std::string> log;
    return log;
}

// ob has to stay the first member, because the object that object_alloc returns is cast to a
// Receiver. name is stored as a bare pointer, so the caller's text must outlive the receiver.
struct Receiver {
    object ob;
    const char *name;
    outlet *out;
    qlong number; // a proxy's number field
    // Written by the bang, int, float, list and anything handlers; in1, in2 and ft1 leave the
    // earlier value in place.
    qlong seen;   // proxy_getinlet during the last call
};

inline void wlog(Receiver *x, const std::string &what) {
    wiring_log().push_back(std::string(x->name) + ":" + what);
}

inline std::string atoms_text(qlong argc, atom *argv) {
    std::string text;
    for (qlong i = 0; i < argc; i++) {
        // Each atom brings its own leading space, so an empty list adds nothing to the selector.
        // With %g a float of 2.0 reads "2", just like an integer 2.
        text += ' ';
        switch (argv[i].a_type) {
        case ATOM_LONG:
            text += std::to_string(argv[i].a_w.w_long);
            break;
        case ATOM_FLOAT: {
            char buf[32];
            snprintf(buf, sizeof buf, "%g", argv[i].a_w.w_float);
            text += buf;
            break;
        }
        case ATOM_SYM:
            text += argv[i].a_w.w_sym->name;
            break;
        default:
            text += '?';
        }
    }
    return text;
}

inline void r_bang(Receiver *x) {
    x->seen = proxy_getinlet(&x->ob);
    wlog(x, "bang");
}
inline void r_int(Receiver *x, qlong v) {
    x->seen = proxy_getinlet(&x->ob);
    wlog(x, "int " + std::to_string(v));
}
inline void r_float(Receiver *x, double v) {
    x->seen = proxy_getinlet(&x->ob);
    char buf[32];
    snprintf(buf, sizeof buf, "%g", v);
    wlog(x, std::string("float ") + buf);
}
// The inlet number comes from the wrapper that was called, r_in1 or r_in2, so 5 through r_in2 logs
// "in2 5".
inline void r_in(Receiver *x, qlong v, int n) {
    wlog(x, "in" + std::to_string(n) + " " + std::to_string(v));
}
inline void r_in1(Receiver *x, qlong v) { r_in(x, v, 1); }
inline void r_in2(Receiver *x, qlong v) { r_in(x, v, 2); }
inline void r_ft1(Receiver *x, double v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%g", v);
    wlog(x, std::string("ft1 ") + buf);
}
inline void r_list(Receiver *x, symbol *s, qlong argc, atom *argv) {
    x->seen = proxy_getinlet(&x->ob);
    wlog(x, std::string("list") + atoms_text(argc, argv));
}
inline void r_anything(Receiver *x, symbol *s, qlong argc, atom *argv) {
    x->seen = proxy_getinlet(&x->ob);
    wlog(x, std::string(s->name) + atoms_text(argc, argv));
}

// A receiver class with the named methods among "bang", "int", "float",
// "list", "anything", "in1", "in2", "ft1"; registered in "nobox" under a
// name of its own, where it lives as long as the process.
inline qorclass *receiver_class(std::initializer_list<const char *> methods) {
    static int serial = 0;
    std::string name = "wiring_receiver_" + std::to_string(++serial);
    qorclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    // A name outside the known set matches no branch and is skipped without a message, so a
    // misspelt one gives a class that lacks the method.
    for (std::string m : methods) {
        if (m == "bang")
            class_addmethod(c, wM(r_bang), "bang", 0);
        else if (m == "int")
            class_addmethod(c, wM(r_int), "int", ATOM_LONG, 0);
        else if (m == "float")
            class_addmethod(c, wM(r_float), "float", ATOM_FLOAT, 0);
        else if (m == "list")
            class_addmethod(c, wM(r_list), "list", ATOM_GIMME, 0);
        else if (m == "anything")
            class_addmethod(c, wM(r_anything), "anything", ATOM_GIMME, 0);
        else if (m == "in1")
            class_addmethod(c, wM(r_in1), "in1", ATOM_LONG, 0);
        else if (m == "in2")
            class_addmethod(c, wM(r_in2), "in2", ATOM_LONG, 0);
        else if (m == "ft1")
            class_addmethod(c, wM(r_ft1), "ft1", ATOM_FLOAT, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

inline Receiver *make_receiver(qorclass *c, const char *name) {
    auto *x = static_cast<Receiver *>(object_alloc(c));
    x->name = name;
    return x;
}

// Built on the first call and shared by later ones.
inline qorclass *full_receiver_class() {
    static qorclass *c = receiver_class({"bang", "int", "float", "list", "anything"});
    return c;
}

} // namespace qor::test
