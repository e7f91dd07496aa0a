// Feeds arbitrary bytes to the collective directory reader, as a file
// opened from disk would give them, and opens every entry it lists
// through the path layer as a collective made from those bytes would.
// Lengths and offsets beyond the bytes must be refused before any read.
#include "fuzz/fuzz_collective.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_directory.h"

#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> bytes(data, data + size);
    filehandle f = nullptr;
    if (sysfile_openptrsize(bytes.data(), qlong(bytes.size()), 0, &f) != 0)
        return 0;
    std::vector<qor::CollectiveEntry> entries;
    qor::collective_loaddirectory(f, entries, nullptr, "fuzz.wqf", false);
    sysfile_close(f);

    object *c = qor::fuzz::collective_from_bytes(data, size);
    if (!c)
        return 0;
    for (const qor::CollectiveEntry &e : entries) {
        filehandle entry = nullptr;
        if (e.lookup.empty() ||
            xpcoll_openfile(e.filename.c_str(), xpcoll_getvol(c), &entry, PATH_READ_PERM) != 0)
            continue;
        char buffer[64];
        qlong n = sizeof buffer;
        sysfile_read(entry, &n, buffer);
        sysfile_close(entry);
    }
    xpcoll_dereference(c);
    return 0;
}
