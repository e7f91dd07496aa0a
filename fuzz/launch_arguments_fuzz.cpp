// Launch argument text as scripts and plug-ins pass it: split into at
// most twelve words, none empty, each shorter than the text, whatever the
// quotes and backslashes.
#include "runtime/ipc/ipc_internal.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    bool overflow = false;
    const std::vector<std::string> words = qor::launch_split(text.c_str(), overflow);
    if (words.size() > qor::kLaunchMaxArguments)
        std::abort();
    for (const std::string &w : words)
        if (w.empty() || w.size() > text.size())
            std::abort();
    return 0;
}
