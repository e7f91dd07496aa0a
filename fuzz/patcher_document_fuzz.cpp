// JSON text as a patcher document: read into a dictionary, applied to a
// patcher whose boxes are of a light class, object boxes, placeholders
// for missing classes and inlet and outlet boxes (inside light boxes'
// subpatchers too), written back to a dictionary and to text, and read
// again. Only the harness's classes exist: the search path is empty. The
// first writing settles the document (ids made unique, duplicate and
// broken lines dropped, a number that is not finite written as "0."), so
// every round after it must give the same text. The settled patcher is
// also opened in a view without a window, whose canvas paints it unlocked
// and locked. Nothing may crash or leak on the way.
#include "tests/patcher/document/light_box.h"

#include "qor/json.h"
#include "qor/legacy.h"
#include "fuzz/fuzz_json.h"
#include "fuzz/fuzz_registry.h"
#include "fuzz/fuzz_toolkit.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "support/boot.h"

#include "qor/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The patcher drawn as its canvas would show it in a small window.
void paint_in_view(object *p) {
    object *view = qor::patcherview_make(p, nullptr, 1);
    if (!view)
        return;
    if (PatcherComponent *canvas = reinterpret_cast<patcherview *>(view)->v_component) {
        canvas->setBounds(0, 0, 320, 240);
        juce::Image image(juce::Image::ARGB, 320, 240, true);
        for (char locked : {0, 1}) {
            patcherview_set_locked(view, locked);
            juce::Graphics g(image);
            canvas->paintEntireComponent(g, true);
        }
    }
    object_free(view);
}

// The document's text after one pass through a patcher, which is painted
// on the first pass.
std::string round_trip(dictionary *document, bool paint = false) {
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    atom a;
    atom_setobj(&a, document);
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    pound_p->thing = loading;
    if (!p)
        return "";
    if (paint)
        paint_in_view(p);
    dictionary *out = dictionary_new();
    jpatcher_appendtodictionary(p, out);
    std::string text = qor::fuzz::json_text(out);
    object_free(out);
    object_free(p);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    // The canvas is made and painted on this thread, the toolkit's own;
    // the toolkit's shared objects go before the program's statics do.
    qor::fuzz::start_toolkit_until_exit();
    patcherview_initclass();
    jpatcher_initclass(); // also the box classes: object, placeholders, inlets, outlets
    qor::test::light_box_class();
    g_qor_version = 0x0812;
    qor::fuzz::warm_registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    dictionary *document = qor::fuzz::json_dictionary(bytes, qlong(size));
    std::free(bytes);
    if (!document)
        return 0;
    std::string settling = round_trip(document, true);
    object_free(document);
    if (settling.empty())
        return 0;
    // The writer puts "0." for a number that is not finite, which reads
    // back as 0.0: the text is settled from the second writing on.
    dictionary *read = qor::fuzz::json_dictionary(settling.c_str(), qlong(settling.size()));
    if (!read)
        std::abort(); // the writer's own text must read
    std::string first = round_trip(read);
    object_free(read);
    dictionary *again = qor::fuzz::json_dictionary(first.c_str(), qlong(first.size()));
    if (!again)
        std::abort();
    std::string second = round_trip(again);
    object_free(again);
    if (second != first) {
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", first.c_str(), second.c_str());
        std::abort();
    }
    return 0;
}
