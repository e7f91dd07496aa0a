// Reading a patcher-like JSON document of about 10 MB into dictionaries
// (interned keys, "string" objects, atom arrays), against RapidJSON parsing
// the same text into its DOM.
#include "bench_floor.h"
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/json.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::bench::seconds;

// Builds a patcher text once and times three pairings on it: the reader against RapidJSON, the
// reader against building the same tree through the dictionary, atom-array and string calls, and a
// bare record-making walk over a RapidJSON DOM against RapidJSON alone. Each benchmark fetches the
// text from document and calls warm_up before its timed loop. box, line and document write as text
// what made_box, made_line and made_document build as values, so a change to one side needs the
// same change on the other for the comparison to hold.
const int kBoxes = qor::bench::sized(24000, 240);

// The text as the writer lays it out: tabs, " : ", arrays on one line.
void box(std::string &t, int i) {
    std::string id = std::to_string(i);
    t += "\t\t\t{\n\t\t\t\t\"box\" : \t\t\t\t{\n";
    t += "\t\t\t\t\t\"id\" : \"obj-" + id + "\",\n";
    t += std::string("\t\t\t\t\t\"maxclass\" : \"") + (i % 3 ? "newobj" : "message") + "\",\n";
    t += "\t\t\t\t\t\"numinlets\" : 2,\n\t\t\t\t\t\"numoutlets\" : 1,\n";
    t += "\t\t\t\t\t\"outlettype\" : [ \"bang\" ],\n";
    // Box 700 gets x 30.0, since 700 % 700 is 0, and y 190.5, since 700 % 311 is 78. The fractions
    // are written out, so both numbers reach the readers as floating point.
    t += "\t\t\t\t\t\"patching_rect\" : [ " + std::to_string(30 + i % 700) + ".0, " +
         std::to_string(112 + i % 311) + ".5, 63.0, 22.0 ],\n";
    t += "\t\t\t\t\t\"text\" : \"metro 100 @active 1 \\\"quoted\\\"\",\n";
    t += "\t\t\t\t\t\"fontsize\" : 12.0\n\t\t\t\t}\n\n\t\t\t}";
}

// Joins box i to box i + 1, so the caller must stop one short of the last box.
void line(std::string &t, int i) {
    t += "\t\t\t{\n\t\t\t\t\"patchline\" : \t\t\t\t{\n";
    t += "\t\t\t\t\t\"destination\" : [ \"obj-" + std::to_string(i + 1) + "\", 0 ],\n";
    t += "\t\t\t\t\t\"source\" : [ \"obj-" + std::to_string(i) + "\", 0 ]\n";
    t += "\t\t\t\t}\n\n\t\t\t}";
}

// The text is made on the first call and kept, so later callers get the same bytes by reference
// and pay nothing for making it.
const std::string &document() {
    static const std::string text = [] {
        std::string t = "{\n\t\"patcher\" : \t{\n\t\t\"fileversion\" : 1,\n";
        t += "\t\t\"rect\" : [ 34.0, 87.0, 1200.0, 780.0 ],\n\t\t\"boxes\" : [ ";
        for (int i = 0; i < kBoxes; i++) {
            if (i)
                t += ", ";
            box(t, i);
        }
        t += " ],\n\t\t\"lines\" : [ ";
        for (int i = 0; i + 1 < kBoxes; i++) {
            if (i)
                t += ", ";
            line(t, i);
        }
        t += " ]\n\t}\n\n}\n";
        return t;
    }();
    return text;
}

// Parses the document once, so that the memory of the first run's pages
// is not what the timed runs measure.
void warm_up(const std::string &text) {
    static bool done = false;
    if (done)
        return;
    done = true;
    object *reader = jsonreader_new();
    atom value{};
    if (jsonreader_parse(reader, text.c_str(), &value) != 0)
        std::abort();
    object_free(value.a_w.w_obj);
    object_free(reader);
}

void BM_JsonReadPatcher(benchmark::State &state) {
    const std::string &text = document();
    warm_up(text);
    qor::bench::RatioTimer timer(state, static_cast<double>(text.size()) / 1e6, "MB", "rapidjson");
    for (auto _ : state) {
        atom value{};
        qerr r = 0;
        object *reader = jsonreader_new();
        double ours = seconds([&] { r = jsonreader_parse(reader, text.c_str(), &value); });
        object_free(reader);
        if (r != 0)
            std::abort();
        object_free(value.a_w.w_obj);
        // The DOM sits on the heap so that taking it down happens at the delete, after the timing,
        // like the freeing of the reader and its result.
        auto *doc = new rapidjson::Document;
        double theirs = seconds([&] { doc->Parse(text.c_str()); });
        if (doc->HasParseError())
            std::abort();
        delete doc;
        timer.add(ours, theirs);
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_JsonReadPatcher)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(3, 1));

// The least any reader pays: the same values made straight through the
// dictionary, atom-array and string entries, with no text to read.
dictionary *read_only_dictionary() {
    dictionary *d = dictionary_new();
    // Set while the dictionary is still empty, so that the entries put in later go in without
    // locks, as they do for dictionaries the reader makes.
    dictionary_readonly(d, 1);
    return d;
}

// An object inside the atom belongs to the dictionary from here on, and nothing else in the
// building code frees it.
void put(dictionary *d, const char *key, atom a) { dictionary_appendatom(d, gensym(key), &a); }

atom object_atom(void *o) {
    atom a;
    atom_setobj(&a, o);
    return a;
}

atom text_atom(const std::string &text) { return object_atom(string_new(text.c_str())); }

// The ownership flag makes the array free the strings it holds. Without it, freeing the tree would
// leave them behind.
atom array_atom(std::initializer_list<atom> atoms) {
    atomarray *a = atomarray_new(static_cast<qlong>(atoms.size()), atoms.begin());
    atomarray_flags(a, ATOMARRAY_OWNS_OBJECTS);
    return object_atom(a);
}

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom float_atom(double v) {
    atom a;
    atom_setfloat(&a, v);
    return a;
}

atom made_box(int i) {
    dictionary *b = read_only_dictionary();
    put(b, "id", text_atom("obj-" + std::to_string(i)));
    put(b, "maxclass", text_atom(i % 3 ? "newobj" : "message"));
    put(b, "numinlets", long_atom(2));
    put(b, "numoutlets", long_atom(1));
    put(b, "outlettype", array_atom({text_atom("bang")}));
    // % binds before +, so box 312 gives 112.5 + 1 = 113.5, the number its text spells as 113
    // followed by .5.
    put(b, "patching_rect", array_atom({float_atom(30 + i % 700), float_atom(112.5 + i % 311),
                                        float_atom(63), float_atom(22)}));
    put(b, "text", text_atom("metro 100 @active 1 \"quoted\""));
    put(b, "fontsize", float_atom(12));
    dictionary *w = read_only_dictionary();
    put(w, "box", object_atom(b));
    return object_atom(w);
}

atom made_line(int i) {
    dictionary *l = read_only_dictionary();
    put(l, "destination", array_atom({text_atom("obj-" + std::to_string(i + 1)), long_atom(0)}));
    put(l, "source", array_atom({text_atom("obj-" + std::to_string(i)), long_atom(0)}));
    dictionary *w = read_only_dictionary();
    put(w, "patchline", object_atom(l));
    return object_atom(w);
}

// Works from the leaves up: the boxes and lines are finished before the arrays and dictionaries
// that take them. Only the top dictionary is returned, and freeing it has to release the whole
// tree, which is why both long arrays get the ownership flag too.
dictionary *made_document() {
    std::vector<atom> boxes, lines;
    for (int i = 0; i < kBoxes; i++)
        boxes.push_back(made_box(i));
    for (int i = 0; i + 1 < kBoxes; i++)
        lines.push_back(made_line(i));
    dictionary *p = read_only_dictionary();
    put(p, "fileversion", long_atom(1));
    put(p, "rect", array_atom({float_atom(34), float_atom(87), float_atom(1200), float_atom(780)}));
    atomarray *b = atomarray_new(static_cast<qlong>(boxes.size()), boxes.data());
    atomarray_flags(b, ATOMARRAY_OWNS_OBJECTS);
    put(p, "boxes", object_atom(b));
    atomarray *l = atomarray_new(static_cast<qlong>(lines.size()), lines.data());
    atomarray_flags(l, ATOMARRAY_OWNS_OBJECTS);
    put(p, "lines", object_atom(l));
    dictionary *top = read_only_dictionary();
    put(top, "patcher", object_atom(p));
    return top;
}

void BM_JsonReadPatcherOverBuilding(benchmark::State &state) {
    const std::string &text = document();
    warm_up(text);
    qor::bench::RatioTimer timer(state, static_cast<double>(text.size()) / 1e6, "MB", "building");
    for (auto _ : state) {
        atom value{};
        object *reader = jsonreader_new();
        double ours = seconds([&] { jsonreader_parse(reader, text.c_str(), &value); });
        object_free(reader);
        object_free(value.a_w.w_obj);
        dictionary *made = nullptr;
        // The time includes turning numbers into id strings and growing the two vectors, besides
        // the dictionary work.
        double theirs = seconds([&] { made = made_document(); });
        object_free(made);
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_JsonReadPatcherOverBuilding)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(3, 1));

// The floor under any reader that keeps the published records: RapidJSON's
// own parse, then a walk of its DOM that only allocates and links what the
// records of one read need (for each object a dictionary, its table with
// the default 59 zeroed slots and its order list; for each key the interned
// symbol, the entry, the table's entry, the bucket list the first time a
// slot is used, and two list elements; a string object and its text for
// each string; an atom array and its atoms for each array), with plain
// malloc, no locks (read dictionaries are read-only) and no checks. Its
// ratio to RapidJSON alone is the best such a reader can reach here.
struct FloorRecords {
    // Holds each block handed out, so the destructor can free them in one flat pass without
    // following the links between records.
    std::vector<void *> blocks;
    void *take(size_t bytes) {
        void *b = std::malloc(bytes);
        blocks.push_back(b);
        return b;
    }
    void *take_zeroed(size_t bytes) {
        void *b = std::calloc(1, bytes);
        blocks.push_back(b);
        return b;
    }
    ~FloorRecords() {
        for (void *b : blocks)
            std::free(b);
    }
};

constexpr qlong kDefaultSlots = 59;

void floor_append(linklist *list, void *item, FloorRecords &r) {
    qor::bench::floor_link(list, static_cast<linklist_element *>(r.take(sizeof(linklist_element))),
                           item);
}

// Declared ahead because objects and values call each other, one level deeper for each level of
// nesting in the document.
atom floor_value(const rapidjson::Value &v, FloorRecords &r);

atom floor_object(const rapidjson::Value &v, FloorRecords &r) {
    auto *d = static_cast<dictionary *>(r.take_zeroed(sizeof(dictionary)));
    auto *table = static_cast<hashtab *>(r.take_zeroed(sizeof(hashtab)));
    table->t_slotcount = kDefaultSlots;
    table->t_slots = static_cast<linklist **>(r.take_zeroed(kDefaultSlots * sizeof(linklist *)));
    d->d_table = table;
    d->d_order = static_cast<linklist *>(r.take_zeroed(sizeof(linklist)));
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        symbol *key = gensym(m->name.GetString());
        auto *entry = static_cast<dictionary_entry *>(r.take(sizeof(dictionary_entry)));
        entry->e_key = key;
        // The value, with everything nested in it, is made before the entry is linked. A repeated
        // key is not looked for and would get an entry of its own.
        entry->e_value = floor_value(m->value, r);
        entry->e_flags = 0;
        // The interned symbol's address picks the slot: an address of 1000 gives 1000 % 59 = 56.
        // Being a reference, bucket writes a new list straight into the table, and null marks a
        // slot not used yet.
        linklist *&bucket = table->t_slots[reinterpret_cast<uintptr_t>(key) % kDefaultSlots];
        if (!bucket)
            bucket = static_cast<linklist *>(r.take_zeroed(sizeof(linklist)));
        auto *hentry = static_cast<hashtab_entry *>(r.take(sizeof(hashtab_entry)));
        hentry->e_key = key;
        hentry->e_value = entry;
        hentry->e_flags = 0;
        hentry->e_owner = table;
        floor_append(bucket, hentry, r);
        floor_append(d->d_order, entry, r);
    }
    atom a;
    atom_setobj(&a, d);
    return a;
}

atom floor_value(const rapidjson::Value &v, FloorRecords &r) {
    // A JSON null, true or false matches none of the branches and comes back as this zeroed atom.
    atom a{};
    if (v.IsObject())
        return floor_object(v, r);
    if (v.IsArray()) {
        auto *array = static_cast<atomarray *>(r.take(sizeof(atomarray)));
        array->a_count = static_cast<qlong>(v.Size());
        array->a_atoms = static_cast<atom *>(r.take(v.Size() * sizeof(atom)));
        array->a_flags = ATOMARRAY_OWNS_OBJECTS;
        for (rapidjson::SizeType i = 0; i < v.Size(); i++)
            array->a_atoms[i] = floor_value(v[i], r);
        atom_setobj(&a, array);
    } else if (v.IsString()) {
        auto *s = static_cast<stringobj *>(r.take(sizeof(stringobj)));
        // The capacity counts the ending zero byte, so "bang" takes 5, and the copy below brings
        // that byte over from RapidJSON's own text.
        s->s_capacity = static_cast<qlong>(v.GetStringLength()) + 1;
        s->s_text = static_cast<char *>(r.take(static_cast<size_t>(s->s_capacity)));
        std::memcpy(s->s_text, v.GetString(), static_cast<size_t>(s->s_capacity));
        atom_setobj(&a, s);
    } else if (v.IsInt64()) {
        // Tested before IsNumber, which holds for integers as well. So 2 becomes a long, while
        // 63.0, which RapidJSON keeps as a double, becomes a float, as does an integer too large
        // for 64 signed bits.
        atom_setlong(&a, v.GetInt64());
    } else if (v.IsNumber()) {
        atom_setfloat(&a, v.GetDouble());
    }
    return a;
}

void BM_JsonReadFloor(benchmark::State &state) {
    const std::string &text = document();
    warm_up(text);
    qor::bench::RatioTimer timer(state, static_cast<double>(text.size()) / 1e6, "MB", "rapidjson");
    for (auto _ : state) {
        // Made anew in each round and destroyed at its end, so freeing the blocks stays outside
        // both timings.
        FloorRecords records;
        records.blocks.reserve(2000000);
        auto *floor_doc = new rapidjson::Document;
        double floor = seconds([&] {
            // The walk needs the DOM, so this side pays for a full parse first. With a parse of 10
            // ms and a walk of 5 ms the ratio would be 1.5.
            floor_doc->Parse(text.c_str());
            benchmark::DoNotOptimize(floor_value(*floor_doc, records));
        });
        delete floor_doc;
        auto *doc = new rapidjson::Document;
        double theirs = seconds([&] { doc->Parse(text.c_str()); });
        delete doc;
        timer.add(floor, theirs);
    }
}
BENCHMARK(BM_JsonReadFloor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(3, 1));

} // namespace
