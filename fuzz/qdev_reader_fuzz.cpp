// Feeds arbitrary bytes to the device-document chunk reader: every chunk
// in turn, then the header and the patcher chunk as the loader asks for
// them. Lengths beyond the data must be refused before any allocation.
#include "qor/loader.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <vector>

namespace {

void walk(std::vector<char> &bytes, std::vector<uint32_t> wanted) {
    filehandle f = nullptr;
    if (sysfile_openptrsize(bytes.data(), qlong(bytes.size()), 0, &f) != 0)
        return;
    for (size_t i = 0; i < 64; i++) {
        uint32_t tag = i < wanted.size() ? wanted[i] : 0;
        qlong length = 0;
        char **payload = nullptr;
        if (loader_loadqdev_nextblock_oftype(f, &tag, &length, &payload) != 0)
            break;
        if (payload)
            sysmem_freehandle(payload);
    }
    sysfile_close(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> bytes(data, data + size);
    walk(bytes, {});
    walk(bytes, {FOURCC('q', 'd', 'p', 'f'), FOURCC('p', 't', 'c', 'h')});
    return 0;
}
