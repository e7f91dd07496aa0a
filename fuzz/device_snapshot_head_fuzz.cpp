// Feeds arbitrary bytes to the device snapshot's check of a device
// document's head, as the first bytes of a file of that size and of a
// larger one: no header outside the bytes, the 128-byte head or the file
// may be read.
#include "projects/project/project_internal.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the given bytes, so that a read past them is seen.
    std::vector<uint8_t> bytes(data, data + size);
    qor::project::device_head_reaches_patcher(bytes.data(), bytes.size(), bytes.size());
    const size_t head = bytes.size() < 128 ? bytes.size() : 128;
    qor::project::device_head_reaches_patcher(bytes.data(), head, uint64_t(size) + 4096);
    return 0;
}
