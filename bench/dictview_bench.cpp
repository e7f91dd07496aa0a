// The dictionary viewer's rebuild, 10,000 keys against 1,000 in the same
// run: every row made again from the dictionary and laid out by the tree,
// at most 12 times as long for ten times the keys. The keys mix values,
// arrays and nested dictionaries, as a dictionary read from a file does.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"
#include "support/window_settle.h"

#include "objects/dictionary/dictionary_view_component.h"
#include "objects/dictionary/dictview.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

dictionary *keys_dictionary(int count) {
    dictionary *d = dictionary_new();
    for (int i = 0; i < count; ++i) {
        symbol *key = gensym(("key" + std::to_string(i)).c_str());
        switch (i % 4) {
        case 0:
            dictionary_appendlong(d, key, i);
            break;
        case 1:
            dictionary_appendsym(d, key, gensym("word"));
            break;
        case 2: {
            atom list[3];
            atom_setlong(list, 1);
            atom_setfloat(list + 1, 2.5);
            atom_setsym(list + 2, gensym("x"));
            dictionary_appendatoms(d, key, 3, list);
            break;
        }
        default: {
            dictionary *inner = dictionary_new();
            dictionary_appendlong(inner, gensym("inner"), i);
            dictionary_appenddictionary(d, key, reinterpret_cast<object *>(inner));
        }
        }
    }
    return d;
}

// Rows made and laid out: what the message loop holds afterwards is the
// tree's own layout of them.
double rebuild_seconds(DictionaryViewComponent &c) {
    return qor::bench::seconds([&] {
        c.regenerateTree();
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
    });
}

void BM_DictViewRebuild10kVs1k(benchmark::State &state) {
    qor::bench::ViewScene scene;
    scene.patcher = qor::bench::new_patcher();
    dictview_initclass();
    auto *box = reinterpret_cast<qor::dictview::DictView *>(
        scene.patcher ? qor::test::make_class_box(scene.patcher, "dict.view") : nullptr);
    if (!box) {
        state.SkipWithError("no dict.view box");
        return;
    }
    const int small = qor::bench::sized(1000, 20);
    dictionary *few = keys_dictionary(small);
    dictionary *many = keys_dictionary(small * 10);
    auto view = std::make_unique<DictionaryViewComponent>(box);
    view->setSize(300, 400);
    qor::bench::RatioTimer pair(state, 1, "rebuild", "thousand_keys");
    for (auto _ : state) {
        object_method(box, gensym("setdictionary"), many);
        const double ten = rebuild_seconds(*view);
        object_method(box, gensym("setdictionary"), few);
        const double one = rebuild_seconds(*view);
        pair.add(ten, one);
    }
    view.reset();
    object_method(box, gensym("setdictionary"), nullptr);
    object_free(few);
    object_free(many);
}
BENCHMARK(BM_DictViewRebuild10kVs1k)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
