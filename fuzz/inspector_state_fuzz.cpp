// Arbitrary JSON as the view state a document kept for an inspected
// object: restoring it never crashes, reads no value past its end and
// leaks nothing, and the state saved afterwards is always a dictionary.
#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector.h"
#include "fuzz/fuzz_json.h"
#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "support/boot.h"
#include "support/nobox_patcher.h"

#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>

namespace {

jinspector *g_inspector = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jpatcher_initclass();
    jinspector_initclass();
    live_line_initclass();
    object *home = qor::test::nobox_patcher(0, 0, 300, 300);
    object *window = qor::test::nobox_patcher(0, 0, 300, 300);
    object *line = home ? newobject_sprintf(home, "@qorclass live.line @patching_rect 0 0 100 2") : nullptr;
    if (!line || !window)
        std::abort();
    atom a;
    atom_setobj(&a, line);
    const jrgba white = {1, 1, 1, 1};
    g_inspector = inspector_makeinspector(nullptr, window, 1, &a, &white, &white, 30, 0, 0, 0, 1);
    if (!g_inspector || !g_inspector->dv)
        std::abort();
    g_inspector->viewname = gensym("All");
    jdataview_newsection(g_inspector->dv, "Color", nullptr, nullptr, 1, 1);
    jdataview_newsection(g_inspector->dv, "Behavior", nullptr, nullptr, 1, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_inspector)
        LLVMFuzzerInitialize(nullptr, nullptr);
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        jinspector_restorecachestate(g_inspector, d);
        object_free(d);
        dictionary *saved = jinspector_getcachestate(g_inspector);
        if (!saved)
            std::abort();
        object_free(saved);
    }
    return 0;
}
