// Parameter-enabled boxes made from their box dictionaries, as a document
// makes them, with parameter mode on (each gets its record from saved
// settings, a "valueof" attribute and its own shown mirrors) against the
// same boxes with the mode off. "ratio": on over off, per box.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "boxes/base/box_from_dictionary.h"
#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times making a batch of boxes through the object factory, once with parameter mode on and once
// with it off. Each batch gets a new patcher and one dictionary per box, all built before the
// clock starts, so the seconds cover only the construction calls. The dictionaries of both batches
// differ in a single flag. The box struct starts with its jbox so that one pointer serves as box
// and object.
struct Knob {
    jbox b;
    double value;
};

// Hands the value out as one float atom; a failed atom_alloc returns before argv is written.
qerr knob_getvalueof(Knob *x, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}

// An empty or null list leaves the value as it was and still reports success.
qerr knob_setvalueof(Knob *x, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        x->value = atom_getfloat(argv);
    return QERR_NONE;
}

// Declared ahead because the constructor and the class setup refer to each other.
qorclass *knob_class();

void *knob_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(knob_class(), 0, argc, argv, nullptr);
}

// The static local builds and registers the class once, on the first call; later calls return the
// same pointer.
qorclass *knob_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("parameter_mode_bench_knob", qor::as_method(knob_new),
                                qor::as_method(jbox_free), sizeof(Knob), nullptr, ATOM_GIMME, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, qor::as_method(knob_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(knob_setvalueof), "setvalueof", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Box i = 250 gets the rect 500 20 40 40, the long name "Knob 250" and the saved value 50. The
// settings are written even with the mode off, so both sides carry the same load.
dictionary *box_dictionary(object *p, size_t i, bool on) {
    dictionary *d = dictionary_new();
    // Held as a reference because make_knobs frees the patcher before the dictionaries.
    dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
    dictionary_appendsym(d, gensym("qorclass"), gensym("parameter_mode_bench_knob"));
    dictionary_appendsym(d, gensym("id"), gensym(("obj-" + std::to_string(i)).c_str()));
    atom r[4];
    atom_setfloat(r, double(i % 100) * 10);
    // The integer division comes before the cast, so each run of 100 boxes shares one row.
    atom_setfloat(r + 1, double(i / 100) * 10);
    atom_setfloat(r + 2, 40);
    atom_setfloat(r + 3, 40);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    // Saved parameter boxes carry the scripting name parameter mode gave them.
    dictionary_appendsym(d, gensym("varname"), gensym(("knob[" + std::to_string(i) + "]").c_str()));
    dictionary_appendlong(d, gensym("parameter_enable"), on ? 1 : 0);
    dictionary *settings = dictionary_new();
    dictionary_appendlong(settings, gensym("parameter_type"), 0);
    dictionary_appendfloat(settings, gensym("parameter_mmax"), 100.0);
    dictionary_appendsym(settings, gensym("parameter_longname"),
                         gensym(("Knob " + std::to_string(i)).c_str()));
    dictionary_appendfloat(settings, gensym("parameter_qorval"), double(i % 100));
    dictionary *saved = dictionary_new();
    // The settings nest two deep, under "valueof" inside "saved_attribute_attributes"; make_knobs
    // frees just the outermost dictionary.
    dictionary_appenddictionary(saved, gensym("valueof"), &settings->d_ob);
    dictionary_appenddictionary(d, gensym("saved_attribute_attributes"), &saved->d_ob);
    return d;
}

double make_knobs(size_t count, bool on) {
    object *p = qor::bench::new_patcher();
    std::vector<dictionary *> ds;
    for (size_t i = 0; i < count; i++)
        ds.push_back(box_dictionary(p, i, on));
    std::vector<object *> made;
    const double t = qor::bench::seconds([&] {
        for (dictionary *d : ds) {
            // The constructor's whole argument list is this one atom holding the box dictionary.
            atom a;
            atom_setobj(&a, d);
            made.push_back(static_cast<object *>(
                object_new_typed(gensym("box"), gensym("parameter_mode_bench_knob"), 1, &a)));
        }
    });
    object_free(p);
    for (dictionary *d : ds)
        object_free(d);
    return t;
}

void BM_ParameterModeBoxesFromDictionaries(benchmark::State &state) {
    // Registers the class before any timing, since the boxes are made by class name.
    knob_class();
    const size_t count = qor::bench::sized<size_t>(1000, 20);
    qor::bench::RatioTimer timer(state, double(count), "box", "mode_off");
    for (auto _ : state) {
        const double off = make_knobs(count, false);
        const double on = make_knobs(count, true);
        timer.add(on, off);
    }
}
// The iteration count is fixed, as each round also builds and frees two full batches outside the
// measured time.
BENCHMARK(BM_ParameterModeBoxesFromDictionaries)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized<int>(5, 1));

} // namespace
