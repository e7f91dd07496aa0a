// Arbitrary JSON as "parameter_window.json": applying it to the
// Parameters window's table never crashes, reads no value past its end and
// leaks nothing; the saved rectangle stays of a size a window can take, and
// the state written afterwards is always a dictionary.
#include "fuzz/fuzz_json.h"
#include "parameters/windows/param_hub_window.h"
#include "patcher/patchers/patcher_object.h"
#include "support/boot.h"
#include "support/nobox_patcher.h"

#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

t_param_hub_windata *g_table = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jpatcher_initclass();
    param_hub_window_initclass();
    object *window = qor::test::nobox_patcher(0, 0, 600, 300);
    object *box = window ? newobject_sprintf(window, "@qorclass param_hub_windata @patching_rect 0 1 600 299")
                         : nullptr;
    if (!box || object_classname(box) != gensym("param_hub_windata"))
        std::abort();
    g_table = reinterpret_cast<t_param_hub_windata *>(box);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_table)
        LLVMFuzzerInitialize(nullptr, nullptr);
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        qor::paramwin::window_applyfile(d, g_table);
        object_free(d);
        double r[4];
        qor::paramwin::window_savedrect(r);
        for (double v : r)
            if (!std::isfinite(v))
                std::abort();
        if (r[2] < 1 || r[3] < 1)
            std::abort();
        dictionary *saved = qor::paramwin::windata_getstate(g_table);
        if (!saved)
            std::abort();
        object_free(saved);
    }
    return 0;
}
