// Writing a patcher-like document of about 10 MB back as JSON text (its
// dictionaries as the reader leaves them), against RapidJSON's pretty
// writer writing the same document from its own DOM.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string>
#include <vector>

namespace {

using qor::bench::seconds;

const int kBoxes = qor::bench::sized(26000, 260);

symbol *S(const char *s) { return gensym(s); }

// A dictionary as the reader makes them: read-only mode, no locking.
dictionary *fresh() {
    dictionary *d = dictionary_new();
    dictionary_readonly(d, 1);
    return d;
}

atomarray *numbers(std::initializer_list<double> values) {
    atomarray *a = atomarray_new(0, nullptr);
    for (double v : values) {
        atom x;
        atom_setfloat(&x, v);
        atomarray_appendatom(a, &x);
    }
    return a;
}

dictionary *make_box(int i) {
    dictionary *box = fresh();
    std::string id = "obj-" + std::to_string(i);
    dictionary_appendstring(box, S("id"), id.c_str());
    dictionary_appendstring(box, S("maxclass"), i % 3 ? "newobj" : "message");
    dictionary_appendlong(box, S("numinlets"), 2);
    dictionary_appendlong(box, S("numoutlets"), 1);
    atom type;
    atom_setobj(&type, string_new("bang"));
    atomarray *types = atomarray_new(1, &type);
    // Puts the string made above in the array's ownership; nothing here keeps another pointer to
    // free it by.
    atomarray_flags(types, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(box, S("outlettype"), &types->a_ob);
    // Box 1000 lands at 330, 179.5 (1000 % 700 is 300, 1000 % 311 is 67). As 700 and 311 share no
    // factor, a position repeats only after 217,700 boxes.
    dictionary_appendatomarray(box, S("patching_rect"),
                               &numbers({30.0 + i % 700, 112.5 + i % 311, 63.0, 22.0})->a_ob);
    // The quotes inside the text must be escaped in JSON, so each box makes both writers do that
    // work.
    dictionary_appendstring(box, S("text"), "metro 100 @active 1 \"quoted\"");
    dictionary_appendfloat(box, S("fontsize"), 12.0);
    dictionary *wrapper = fresh();
    dictionary_appenddictionary(wrapper, S("box"), &box->d_ob);
    return wrapper;
}

dictionary *make_line(int i) {
    // Makes one end of the line as a two-atom array: for box 5 and port 0, [ "obj-5", 0 ]. The id
    // has to match the one make_box builds.
    auto end = [](int box, qlong port) {
        atom parts[2];
        atom_setobj(parts, string_new(("obj-" + std::to_string(box)).c_str()));
        atom_setlong(parts + 1, port);
        atomarray *a = atomarray_new(2, parts);
        atomarray_flags(a, ATOMARRAY_OWNS_OBJECTS);
        return &a->a_ob;
    };
    dictionary *line = fresh();
    dictionary_appendatomarray(line, S("destination"), end(i + 1, 0));
    dictionary_appendatomarray(line, S("source"), end(i, 0));
    dictionary *wrapper = fresh();
    dictionary_appenddictionary(wrapper, S("patchline"), &line->d_ob);
    return wrapper;
}

atomarray *objects(int count, dictionary *(*make)(int)) {
    std::vector<atom> all(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        atom_setobj(&all[static_cast<size_t>(i)], make(i));
    atomarray *a = atomarray_new(count, all.data());
    atomarray_flags(a, ATOMARRAY_OWNS_OBJECTS);
    return a;
}

dictionary *make_document() {
    dictionary *patcher = fresh();
    dictionary_appendlong(patcher, S("fileversion"), 1);
    dictionary_appendatomarray(patcher, S("rect"), &numbers({34.0, 87.0, 1200.0, 780.0})->a_ob);
    dictionary_appendatomarray(patcher, S("boxes"), &objects(kBoxes, make_box)->a_ob);
    // One fewer than the boxes: line i runs from box i to box i + 1, so the last, i = kBoxes - 2,
    // ends at the last box.
    dictionary_appendatomarray(patcher, S("lines"), &objects(kBoxes - 1, make_line)->a_ob);
    dictionary *top = fresh();
    dictionary_appenddictionary(top, S("patcher"), &patcher->d_ob);
    return top;
}

// The same document as a RapidJSON DOM.
using Alloc = rapidjson::Document::AllocatorType;
// Declared ahead because the two overloads call each other: a dictionary converts its values as
// atoms, and an atom may hold a dictionary.
rapidjson::Value to_rapid(const atom &a, Alloc &alloc);

rapidjson::Value to_rapid(dictionary *d, Alloc &alloc) {
    rapidjson::Value v(rapidjson::kObjectType);
    // The callback captures nothing, so the object being filled and the allocator reach it through
    // the data pointer.
    struct Walk {
        rapidjson::Value *v;
        Alloc *alloc;
    } walk{&v, &alloc};
    dictionary_funall(
        d,
        [](dictionary_entry *e, void *data) -> qlong {
            auto *w = static_cast<Walk *>(data);
            // Given an allocator, RapidJSON copies the characters, so the DOM does not lean on the
            // symbol's name. AddMember then moves key and value in.
            rapidjson::Value key(e->e_key->name, *w->alloc);
            w->v->AddMember(key, to_rapid(e->e_value, *w->alloc), *w->alloc);
            return 0;
        },
        &walk);
    return v;
}

rapidjson::Value to_rapid(const atom &a, Alloc &alloc) {
    switch (a.a_type) {
    case ATOM_LONG:
        return rapidjson::Value(static_cast<int64_t>(a.a_w.w_long));
    case ATOM_FLOAT:
        return rapidjson::Value(a.a_w.w_float);
    case ATOM_SYM:
        return rapidjson::Value(a.a_w.w_sym->name, alloc);
    case ATOM_OBJ: {
        symbol *cls = object_classname(a.a_w.w_obj);
        if (cls == S("dictionary"))
            return to_rapid(reinterpret_cast<dictionary *>(a.a_w.w_obj), alloc);
        if (cls == S("string"))
            return rapidjson::Value(string_getptr(reinterpret_cast<stringobj *>(a.a_w.w_obj)), alloc);
        // What is neither dictionary nor string is taken as an atomarray unchecked. That holds for
        // make_document, which stores no other class of object; a new class there needs its own
        // case here first.
        auto *array = reinterpret_cast<atomarray *>(a.a_w.w_obj);
        rapidjson::Value v(rapidjson::kArrayType);
        for (qlong i = 0; i < array->a_count; i++)
            v.PushBack(to_rapid(array->a_atoms[i], alloc), alloc);
        return v;
    }
    default:
        return rapidjson::Value();
    }
}

struct Shared {
    dictionary *document = make_document();
    rapidjson::Document dom;
    Shared() {
        atom a;
        atom_setobj(&a, document);
        // Converted with dom's own allocator, so the nodes and copied strings live as long as dom.
        dom.CopyFrom(to_rapid(a, dom.GetAllocator()), dom.GetAllocator());
    }
};
Shared &shared() {
    // Built at the first call, not at program start, and kept, so that Google Benchmark's repeated
    // entries into the benchmark do not build the document again.
    static Shared s;
    return s;
}

void BM_JsonWritePatcherDocument(benchmark::State &state) {
    Shared &s = shared();
    double bytes = 0;
    {
        // One untimed write finds the output size, which the rate needs before timing begins. The
        // size is read before the writer is freed.
        object *w = jsonwriter_new();
        jsonwriter_writedictionary(w, s.document);
        handle out = nullptr;
        jsonwriter_getoutput(w, &out);
        bytes = static_cast<double>(sysmem_handlesize(out));
        object_free(w);
    }
    qor::bench::RatioTimer pair(state, bytes / 1e6, "MB", "rapidjson");
    for (auto _ : state) {
        // The writer's making and freeing are timed too, as are the buffer's on the RapidJSON
        // side.
        double ours = seconds([&] {
            object *w = jsonwriter_new();
            jsonwriter_writedictionary(w, s.document);
            handle out = nullptr;
            jsonwriter_getoutput(w, &out);
            benchmark::DoNotOptimize(out);
            object_free(w);
        });
        double theirs = seconds([&] {
            rapidjson::StringBuffer buffer;
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            // One tab per level in place of PrettyWriter's default of four spaces, which would
            // make its text longer.
            writer.SetIndent('\t', 1);
            s.dom.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        });
        pair.add(ours, theirs);
    }
    state.counters["document_MB"] = bytes / 1e6;
}
// Manual time, because each iteration runs both writers and the loop's own clock would count them
// together.
BENCHMARK(BM_JsonWritePatcherDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
