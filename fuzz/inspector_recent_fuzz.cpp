// Arbitrary JSON text as the inspector's recent-attributes file: reading
// it into the recent lists never crashes or leaks, whatever the keys and
// values, and the lists never pass their capacities.
#include "dataview/inspector/fifo.h"
#include "dataview/inspector/jinspector_views.h"
#include "fuzz/fuzz_json.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jinspector_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        jinspector_recentfromdictionary(d);
        if (fifo_getitemcount(jinspector_recentboxattrs()) > JINSPECTOR_RECENT_BOXATTRS)
            std::abort();
        object_free(d);
    }
    jinspector_clearrecent();
    return 0;
}
