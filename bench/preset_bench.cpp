// Painting: a 600 x 600 box of slot size 4 (5,476 squares) against filling
// the same rectangles with the fast fill.
// The preset box over a patcher of 2,000 boxes, 1,000 of them taking part:
// a recall of its slot against sending the same objects the same messages
// with object_method_typed, and a store with nothing connected against
// calling every "preset" method into one message buffer. "heap_bytes" is
// what the heap grew by over the timed stores after a first one: the slot's
// atoms are the only allocation a store keeps.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "parameters/presets/preset_box.h"
#include "parameters/presets/preset_collect.h"
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preset.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <vector>

namespace {

// Builds patchers of small test boxes and times a preset's recall, store and painting against
// hand-written loops doing comparable work. A Part answers "preset" by handing its value to
// preset_int and takes a value back through "int", so store and recall each touch one field. Scene
// registers the classes, makes the boxes and keeps those taking part for the baseline loops;
// painting uses a ViewScene instead, with no such boxes. The jbox stands first in Part so that a
// pointer to the one is also a pointer to the other.
struct Part {
    jbox b;
    qlong value;
};

void part_preset(Part *x) { preset_int(&x->b.b_ob, x->value); }
void part_int(Part *x, qlong v) { x->value = v; }
void *part_new(symbol *, qlong argc, atom *argv);
void *other_new(symbol *, qlong argc, atom *argv);

qorclass *box_class(const char *name, method make, bool takes_part) {
    qorclass *c = class_new(name, make, qor::as_method(jbox_free), sizeof(Part), nullptr, ATOM_GIMME, 0);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // Apart from name and constructor, this is all that separates the two classes: the other one
    // still answers "int" but has no "preset" method through which to add anything to a store.
    if (takes_part)
        class_addmethod(c, qor::as_method(part_preset), "preset", 0);
    class_addmethod(c, qor::as_method(part_int), "int", ATOM_LONG, 0);
    class_register(gensym("box"), c);
    return c;
}

// The static makes registration happen once, on the first call. Scene calls this before it creates
// any boxes, because make_box asks for the class by name and the name has to be registered by
// then.
qorclass *part_class() {
    static qorclass *c = box_class("bench_preset_part", qor::as_method(part_new), true);
    return c;
}
qorclass *other_class() {
    static qorclass *c = box_class("bench_preset_other", qor::as_method(other_new), false);
    return c;
}
void *part_new(symbol *, qlong argc, atom *argv) { return qor::box_from_dictionary(part_class(), 0, argc, argv, nullptr); }
void *other_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(other_class(), 0, argc, argv, nullptr);
}

object *make_box(object *p, const char *cls) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym(cls));
    atom a, rv;
    atom_setobj(&a, d);
    // Stays null if the patcher puts no box in the answer, so make_box then returns null rather
    // than an unset pointer.
    atom_setobj(&rv, nullptr);
    object_method_typed(p, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    return static_cast<object *>(atom_getobj(&rv));
}

struct Scene {
    object *p = nullptr;
    qor::PresetBox *preset = nullptr;
    std::vector<object *> parts;

    explicit Scene(size_t taking_part) {
        jpreset_initclass();
        part_class();
        other_class();
        p = qor::bench::new_patcher();
        // Boxes of the two classes alternate, so with 1,000 taking part the patcher holds 2,000
        // plus the preset, and parts lists only the first kind.
        for (size_t i = 0; i < taking_part; i++) {
            parts.push_back(make_box(p, "bench_preset_part"));
            make_box(p, "bench_preset_other");
        }
        preset = reinterpret_cast<qor::PresetBox *>(make_box(p, "preset"));
    }
    ~Scene() { object_free(p); }
};

void send(void *x, const char *selector, qlong n) {
    atom a;
    atom_setlong(&a, n);
    object_method_typed(x, gensym(selector), 1, &a, nullptr);
}

void BM_PresetRecall(benchmark::State &state) {
    Scene scene(size_t(state.range(0)));
    send(scene.preset, "store", 1);
    qor::bench::RatioTimer timer(state, double(scene.parts.size()), "message", "typed_call");
    // Looked up once outside the timing, so the baseline measures only the typed calls. The preset
    // side does one gensym per recall inside send, spread over all the messages.
    symbol *s_int = gensym("int");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { send(scene.preset, "int", 1); });
        const double theirs = qor::bench::seconds([&] {
            for (object *o : scene.parts) {
                atom a;
                atom_setlong(&a, 1);
                object_method_typed(o, s_int, 1, &a, nullptr);
            }
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_PresetRecall)->Arg(qor::bench::sized(1000, 10))->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PresetStore(benchmark::State &state) {
    Scene scene(size_t(state.range(0)));
    send(scene.preset, "store", 1);
    binbuf *one = binbuf_new();
    qor::bench::RatioTimer timer(state, double(scene.parts.size()), "object", "preset_calls");
    symbol *s_preset = gensym("preset");
    int64_t growth = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        const double ours = qor::bench::seconds([&] { send(scene.preset, "store", 1); });
        // Signed, because a store may leave less in use than before: 4,096 bytes falling to 4,000
        // adds -96, where an unsigned subtraction would wrap round. Only the preset's own store
        // lies between the two readings, and the counter is the sum over all passes, not a figure
        // per store.
        growth += int64_t(mallinfo2().uordblks) - int64_t(before);
        const double theirs = qor::bench::seconds([&] {
            // Makes this the buffer that the boxes' preset_int calls write to, and keeps the
            // former one to put back after the loop. Clearing it at the end of each pass stops it
            // growing from one pass to the next.
            binbuf *outer = qor::preset_set_collecting(one);
            for (object *o : scene.parts)
                object_method(o, s_preset);
            qor::preset_set_collecting(outer);
            binbuf_clear(one);
        });
        timer.add(ours, theirs);
    }
    state.counters["heap_bytes"] = double(growth);
    freeobject(one);
}
BENCHMARK(BM_PresetStore)->Arg(qor::bench::sized(1000, 10))->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PresetPaint(benchmark::State &state) {
    qor::bench::ViewScene scene;
    if (!scene.make_view()) {
        state.SkipWithError("no view");
        return;
    }
    jpreset_initclass();
    const double side = double(state.range(0));
    auto *x = reinterpret_cast<qor::PresetBox *>(make_box(scene.patcher, "preset"));
    qrect r{10, 10, side, side};
    jbox_set_patching_rect(&x->b.b_ob, &r);
    object_attr_setlong(x, gensym("bubblesize"), 4);
    for (qlong k = 1; k <= 40; k += 3)
        send(x, "store", k);
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(side), int(side));
    t_jgraphics *g = jgraphics_create(surface);
    patcherview_set_jgraphics(scene.view, g);
    qlong columns = 1, rows = 1;
    qor::preset_grid(x, side, side, &columns, &rows);
    qor::bench::RatioTimer timer(state, double(columns * rows), "square", "fill_fast");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { qor::jpreset_paint(x, scene.view); });
        const double theirs = qor::bench::seconds([&] {
            jgraphics_set_source_jrgba(g, &x->bgcolor);
            jgraphics_rectangle_fill_fast(g, 0, 0, side, side);
            for (qlong k = 0; k < columns * rows; k++) {
                jgraphics_set_source_jrgba(g, k % 3 ? &x->emptycolor : &x->stored1);
                // The pitch is 8: a square of 4 and a gap of 4. With 74 columns, k = 75 falls in
                // column 1 of row 1 and is drawn at 12, 12; the last column starts at 588 and ends
                // at 592, inside the 600.
                jgraphics_rectangle_fill_fast(g, 4 + double(k % columns) * 8, 4 + double(k / columns) * 8, 4, 4);
            }
        });
        timer.add(ours, theirs);
    }
    // Detached before the context is destroyed, as the scene and its view live on until the
    // function returns.
    patcherview_set_jgraphics(scene.view, nullptr);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}
BENCHMARK(BM_PresetPaint)->Arg(qor::bench::sized(600, 60))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
