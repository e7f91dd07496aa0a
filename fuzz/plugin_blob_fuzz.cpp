// Arbitrary text as a plug-in state blob: refused, or decoded to no more
// bytes than its characters carry (a declared count never allocates more).
#include "midiaudio/plugins/plugin_messages.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    juce::MemoryBlock out;
    if (qor::plugins::decode_blob(text.c_str(), out)) {
        const char *dot = std::strchr(text.c_str(), '.');
        if (!dot || out.getSize() > std::strlen(dot + 1) * 6 / 8)
            std::abort();
    }
    return 0;
}
