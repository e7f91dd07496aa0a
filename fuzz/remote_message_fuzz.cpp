// Bytes a peer sends to the remote-object server or client, read as
// messages until the stream gives out. A content length over the cap must
// be refused before anything is allocated for it, and every message read
// must hold what its header said.
#include "runtime/ipc/ipc_internal.h"
#include "support/boot.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr qlong kCap = 1 << 16;
    size_t at = 0;
    qor::RemoteSource source{
        [&](char **line, qlong *length) {
            return qor::line_read(
                [&](char &c) {
                    if (at == size)
                        return -1;
                    c = static_cast<char>(data[at++]);
                    return 1;
                },
                line, length);
        },
        [&](char *buffer, qlong length) {
            qlong n = qlong(std::min(size - at, size_t(length)));
            std::memcpy(buffer, data + at, size_t(n));
            at += size_t(n);
            return n;
        }};
    for (int i = 0; i < 64 && at < size; i++) {
        qor::RemoteMessage m;
        if (qor::remote_message_read(source, m, kCap) == QERR_NONE) {
            if (!m.selector || m.argc < 0 || (m.argc > 0) != (m.argv != nullptr) ||
                m.content_length < 0 || m.content_length > kCap ||
                (m.content_length > 0) != (m.content != nullptr))
                std::abort();
        }
        qor::remote_message_clear(m);
    }
    return 0;
}
