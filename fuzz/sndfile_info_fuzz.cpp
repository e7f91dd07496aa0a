// Any bytes as a sound file's header, read through a memory file handle:
// the readers stay inside the bytes, never allocate more than the bytes
// and the chunk minimums, and a header they accept describes whole frames
// starting inside the file. The first byte picks the reader.
#include "midiaudio/soundfiles/sndfile_readers.h"
#include "qor/sndfile.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kTypes[] = {FOURCC('A', 'I', 'F', 'F'), FOURCC('A', 'I', 'F', 'C'),
                               FOURCC('W', 'A', 'V', 'E'), FOURCC('.', 'W', 'A', 'V'),
                               FOURCC('N', 'x', 'T', 'S'), FOURCC('U', 'L', 'A', 'W')};

void check_copy(void *block, qlong least, size_t size) {
    if (block && (sysmem_ptrsize(block) < least ||
                  sysmem_ptrsize(block) > std::max<qlong>(least, qlong(size) + 8)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const uint32_t type = kTypes[data[0] % std::size(kTypes)];
    std::vector<char> bytes(data + 1, data + size);
    filehandle fh = nullptr;
    if (sysfile_openptrsize(bytes.data(), qlong(bytes.size()), 0, &fh) != 0)
        return 0;
    t_sndfileinfo info = {};
    const qerr err = qor::sndfile::readheader(fh, type, &info);
    sysfile_close(fh);
    check_copy(info.inst, SNDFILE_INST_MIN, bytes.size());
    check_copy(info.mark, SNDFILE_MARK_MIN, bytes.size());
    sysmem_freeptr(info.inst);
    sysmem_freeptr(info.mark);
    if (err)
        return 0;
    if (info.sampsize <= 0 || info.channels == 0 ||
        info.bytesperframe != info.sampsize * int64_t(info.channels) ||
        info.frames * info.bytesperframe > info.length || info.length < 0 ||
        info.dataoffset < 0 || info.dataoffset > qlong(bytes.size()))
        std::abort();
    return 0;
}
