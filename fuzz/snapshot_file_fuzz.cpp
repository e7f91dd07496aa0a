// Snapshot files from outside: the bytes read as a snapshot file's text,
// then every question a list asks of what was read (deep and shallow
// fits, payload, list, the whole dictionary, a writer made from it and
// built again). Nothing may crash, hang, read past the data or leak.
#include "fuzz/fuzz_json.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"
#include "support/boot.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void free_dict(dictionary *d) {
    if (d)
        object_free(d);
}

void read_snapshot_text(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (!bytes)
        std::abort();
    std::memcpy(bytes, data, size);
    object *reader = snapshotreader_from_text(bytes, qlong(size));
    std::free(bytes);
    if (!reader)
        return;
    symbol *types[] = {gensym("patcher"), gensym("list")};
    snapshotreader_fitstype(reader, 2, types, 1);
    snapshotreader_fitstype(reader, 1, types, 1);
    snapshotreader_fitstype(reader, 0, nullptr, 0);
    dictionary *d = nullptr;
    snapshotreader_getpayload(reader, &d);
    free_dict(d);
    snapshotreader_getlist(reader, &d);
    free_dict(d);
    snapshotreader_getfileid(reader);
    if (snapshotreader_getsnapshot(reader, &d) == 0) {
        snapshot_getembed(d);
        snapshot_getfileid(d);
        if (object *w = snapshotwriter_fromsnapshot(d)) {
            dictionary *again = nullptr;
            snapshotwriter_buildtodictionary(w, &again);
            free_dict(again);
            object_free(w);
        }
        free_dict(d);
    }
    object_free(reader);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_snapshot_text(data, size);
    return 0;
}
