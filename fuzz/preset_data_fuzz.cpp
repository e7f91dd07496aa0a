// Preset slots from outside: a JSON dictionary whose "preset_data" entries
// load into a preset box among light boxes, and whose "append" list (split
// at "|") reaches an old document's slot carrier taken over by a second
// box. Every slot of both is recalled, saved and loaded again into a third
// box; nothing may crash, hang, read past the data or leak.
#include "tests/patcher/document/light_box.h"

#include "fuzz/fuzz_json.h"
#include "fuzz/fuzz_registry.h"
#include "parameters/presets/preset_box.h"
#include "parameters/presets/preset_record.h"
#include "parameters/presets/vpreset.h"
#include "support/boot.h"

#include "qor/attr.h"
#include "qor/legacy.h"
#include "qor/message.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds no preset box of its own: the harness adds those later through preset_in, so the input
// alone decides which slots exist.
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "boxes" : [
  { "box" : { "id" : "obj-1", "qorclass" : "qortest_lightbox", "patching_rect" : [ 0, 0, 20, 20 ] } },
  { "box" : { "id" : "obj-2", "qorclass" : "qortest_lightbox", "patching_rect" : [ 30, 0, 20, 20 ] } },
  { "box" : { "id" : "obj-3", "qorclass" : "newobj", "text" : "qortest_lightbox", "patching_rect" : [ 60, 0, 20, 20 ] } }
  ], "lines" : [ ] } })";

// Builds a fresh patcher for each input, which the caller must free; the parsed dictionary is
// released here once the constructor has used it.
object *make_patcher() {
    dictionary *d = qor::fuzz::json_dictionary(kDocument, qlong(std::strlen(kDocument)));
    if (!d)
        std::abort();
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    // The binding of "#P" is hidden during creation, so the constructor can't see an outer
    // patcher, and is put back before the result is checked.
    pound_p->thing = nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    pound_p->thing = loading;
    object_free(d);
    if (!p)
        std::abort();
    return p;
}

// Takes ownership of extra, which is freed here even when no box results; with null, a new
// dictionary is used instead.
object *preset_in(object *p, dictionary *extra) {
    dictionary *d = extra ? extra : dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym("preset"));
    atom a, rv;
    atom_setobj(&a, d);
    // Starting from a null object makes a "newobject" that leaves no answer come back as nullptr,
    // which callers test for.
    atom_setobj(&rv, nullptr);
    object_method_typed(p, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    return static_cast<object *>(atom_getobj(&rv));
}

// The carrier is neither returned nor freed here; the caller looks for it under "#X".
void append_lines(dictionary *input) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(input, gensym("append"), &count, &atoms) != QERR_NONE)
        return;
    object *carrier = static_cast<object *>(vpreset_new(nullptr, 0, nullptr));
    if (!carrier)
        return;
    qlong start = 0;
    // The extra pass at i == count sends the tail, which has no closing "|". For 1 2 | 3 the count
    // is 4: i = 2 sends two atoms from 0, then i = 4 sends one from 3. Adjacent bars send an empty
    // "append".
    for (qlong i = 0; i <= count; i++) {
        // Testing i < count first keeps the last pass from reading atoms[count].
        if (i < count && !(atoms[i].a_type == ATOM_SYM && atoms[i].a_w.w_sym == gensym("|")))
            continue;
        object_method_typed(carrier, gensym("append"), i - start, atoms + start, nullptr);
        start = i + 1;
    }
}

// Slots are recalled by number from 1, and the count is taken once beforehand; a box without a
// slot list recalls nothing.
void recall_all(object *box) {
    auto *x = reinterpret_cast<qor::PresetBox *>(box);
    const qlong slots = x->slots ? qlong(x->slots->size()) : 0;
    for (qlong n = 1; n <= slots; n++) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(box, gensym("int"), 1, &a, nullptr);
    }
}

std::string saved_text(object *box) {
    dictionary *d = dictionary_new();
    object_method(box, gensym("jsave"), d);
    std::string text = qor::fuzz::json_text(d);
    object_free(d);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jpatcher_initclass();
    qor::test::light_box_class();
    jpreset_initclass();
    qor::fuzz::warm_registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    dictionary *input = qor::fuzz::json_input(data, size);
    if (!input)
        return 0;
    object *p = make_patcher();
    object *loaded = preset_in(p, nullptr);
    qlong count = 0;
    atom *entries = nullptr;
    if (loaded && dictionary_getatoms(input, gensym("preset_data"), &count, &entries) == QERR_NONE)
        object_attr_setvalueof(loaded, gensym("preset_data"), count, entries);
    // Must come before the second box is made, since that box takes over the carrier left here.
    append_lines(input);
    object *converted = preset_in(p, nullptr);
    if (gensym("#X")->thing && object_classname(gensym("#X")->thing) == gensym("vpreset"))
        object_free(gensym("#X")->thing); // no box was made to take it
    for (object *box : {loaded, converted}) {
        if (!box)
            continue;
        object_method(box, gensym("loadbang"));
        recall_all(box);
        dictionary *saved = dictionary_new();
        object_method(box, gensym("jsave"), saved);
        // preset_in frees saved, so it must not be used or freed after this call.
        object *again = preset_in(p, saved); // the box takes the saved slots
        if (again) {
            recall_all(again);
            // The text is dropped; only the saving and writing matter.
            saved_text(again);
        }
    }
    object_free(input);
    // The preset boxes were made inside this patcher and go with it, so none is freed singly.
    object_free(p);
    return 0;
}
