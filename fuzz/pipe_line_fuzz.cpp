// Bytes another process writes into a named pipe, read line by line as
// the pipe object's "readline" reads them; the source reports "nothing
// yet" now and then, as a pipe that times out does. Every line must come
// back whole, without carriage returns, and the last one as the failure
// that ends the source.
#include "runtime/ipc/ipc_internal.h"
#include "support/boot.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t at = 0;
    unsigned tick = 0;
    auto next = [&](char &c) {
        if (++tick % 7 == 0)
            return 0;
        if (at == size)
            return -1;
        c = static_cast<char>(data[at++]);
        return 1;
    };
    for (;;) {
        char *text = nullptr;
        qlong length = -1;
        qerr r = qor::line_read(next, &text, &length);
        if (!text || length < 0 || text[length] != '\0' || std::strlen(text) != size_t(length) ||
            std::memchr(text, '\r', size_t(length)) || std::memchr(text, '\n', size_t(length)))
            std::abort();
        sysmem_freeptr(text);
        if (r != 0)
            break;
    }
    if (at != size)
        std::abort();
    return 0;
}
