// Named dictionaries against the work they stand on. "get a::b::c" sent to
// a "dict" object, its answer out of the value outlet to a receiver, is
// timed against two dictionary_getdictionary calls and a
// dictionary_getatoms on the same dictionary (at most 2 times as long).
// Key-colon text of 1,000 entries read into a dictionary is timed against
// the JSON reader on the same content written as JSON (at most 1.5 times:
// the rewrite must cost less than half the reading).
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/inout.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Runs two comparisons around named dictionaries. For the first, a "dict" object sends its answers
// to a Receiver, which adds them up, while the baseline walks the same registered dictionary by
// direct calls. For the second, one loop writes the same entries as key-colon text and as JSON,
// and each text goes to its own reader. Both benchmarks pass their paired durations to a
// RatioTimer.
struct Receiver {
    object ob;
    qlong got;
};

// Kept out of line and ended with a compiler memory barrier, so the delivery stays a real call and
// the write to got is not optimized away. An empty message adds 0.
__attribute__((noinline)) void receiver_anything(Receiver *x, symbol *, qlong argc, atom *argv) {
    x->got += argc > 0 ? argv[0].a_w.w_long : 0;
    __asm__ __volatile__("" ::: "memory");
}

// The "anything" method takes the answer whatever its selector is, so the receiver does not depend
// on how the dict object labels it.
qorclass *receiver_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dictobj_bench_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, qor::as_method(receiver_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_DictGetPathVsLookups(benchmark::State &state) {
    atom name;
    atom_setsym(&name, gensym("dictobj_bench_get"));
    auto *x = static_cast<object *>(object_new_typed(gensym("box"), gensym("dict"), 1, &name));
    auto *r = static_cast<Receiver *>(object_alloc(receiver_class()));
    if (!x || !r) {
        state.SkipWithError("no dict object");
        return;
    }
    // Connecting the receiver makes the answer's trip through the outlet part of the timed "get".
    outlet_add(outlet_nth(x, 1), r);
    atom set[2];
    // One array serves two messages: "replace" takes both atoms, a::b::c and 1, while "get" passes
    // a count of 1 and so sends only the path.
    atom_setsym(set, gensym("a::b::c"));
    atom_setlong(set + 1, 1);
    typedmess(x, gensym("replace"), 2, set);
    // Finds the dictionary by the name given to the dict object above, so both sides read the same
    // data. The reference is retained and must be released after the loop.
    dictionary *d = dictobj_findregistered_retain(gensym("dictobj_bench_get"));
    symbol *get = gensym("get"), *a = gensym("a"), *b = gensym("b"), *c = gensym("c");
    const int batch = qor::bench::sized(1000, 10);
    qor::bench::RatioTimer pair(state, batch, "get", "lookups");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < batch; i++)
                typedmess(x, get, 1, set);
        });
        const double lookups = qor::bench::seconds([&] {
            for (int i = 0; i < batch; i++) {
                object *da = nullptr, *db = nullptr;
                qlong n = 0;
                atom *v = nullptr;
                // Spells out the path by hand: a yields a dictionary, b yields the one inside it,
                // and c yields the atoms. It relies on "replace" having created both levels.
                dictionary_getdictionary(d, a, &da);
                dictionary_getdictionary(reinterpret_cast<dictionary *>(da), b, &db);
                dictionary_getatoms(reinterpret_cast<dictionary *>(db), c, &n, &v);
                benchmark::DoNotOptimize(v);
            }
        });
        pair.add(ours, lookups);
    }
    benchmark::DoNotOptimize(r->got);
    dictobj_release(d);
    // The dict object is freed before the receiver, so its outlet is not left connected to a freed
    // object.
    object_free(x);
    object_free(r);
}
BENCHMARK(BM_DictGetPathVsLookups)->UseManualTime();

// Both texts are built once before timing starts, so only reading them is measured.
void BM_KeyColonVsJsonReader(benchmark::State &state) {
    const int entries = qor::bench::sized(1000, 20);
    std::string keycolon, json = "{";
    for (int i = 0; i < entries; i++) {
        const std::string k = "key" + std::to_string(i);
        // Entries rotate through an integer, a word, a mixed list and a nested dictionary. For i =
        // 5 the remainder is 1, giving key5 : word5 in one text and "key5": "word5" in the other.
        // A change to one form needs the same change in its twin.
        switch (i % 4) {
        case 0:
            keycolon += k + " : " + std::to_string(i) + " ";
            json += "\"" + k + "\": " + std::to_string(i);
            break;
        case 1:
            keycolon += k + " : word" + std::to_string(i) + " ";
            json += "\"" + k + "\": \"word" + std::to_string(i) + "\"";
            break;
        case 2:
            keycolon += k + " : 1 2.5 x ";
            json += "\"" + k + "\": [1, 2.5, \"x\"]";
            break;
        default:
            keycolon += k + " : { inner : 3 } ";
            json += "\"" + k + "\": {\"inner\": 3}";
        }
        // JSON needs a comma between entries and a closing brace after the last: with 1,000
        // entries, i = 999 adds the brace. The key-colon text gets by with spaces.
        json += i + 1 < entries ? ", " : "}";
    }
    object *reader = jsonreader_new();
    qor::bench::RatioTimer pair(state, entries, "entry", "json");
    for (auto _ : state) {
        dictionary *d = nullptr;
        const double ours = qor::bench::seconds([&] {
            dictobj_dictionaryfromstring(&d, keycolon.c_str(), 0, nullptr);
        });
        // The pointer starts as null on each pass, so null here means nothing was read. Leaving
        // the loop still reaches the freeing of the reader.
        if (!d) {
            state.SkipWithError("key-colon text did not read");
            break;
        }
        object_free(d);
        atom v;
        const double theirs = qor::bench::seconds([&] { jsonreader_parse(reader, json.c_str(), &v); });
        // The JSON text is one object at its top level, so the parsed atom holds an object, which
        // the caller must free on each pass.
        object_free(v.a_w.w_obj);
        pair.add(ours, theirs);
    }
    object_free(reader);
}
BENCHMARK(BM_KeyColonVsJsonReader)->UseManualTime();

} // namespace
