// Arbitrary bytes as a scan-cache file, read and searched as the wrapper's
// creation does: an empty list or some types, and a lookup that answers a
// copy of one of them or none.
#include "midiaudio/plugins/scan_cache.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const juce::String text = juce::String::fromUTF8(reinterpret_cast<const char *>(data), int(size));
    juce::KnownPluginList list;
    qor::plugins::scan_cache_read(text, list);
    const juce::String path = list.getNumTypes() ? list.getTypes()[0].fileOrIdentifier : "/x.vst3";
    const int uid = list.getNumTypes() ? list.getTypes()[0].uniqueId : 1;
    auto found = qor::plugins::scan_cache_find(list, path, "x.vst3", uid);
    if (list.getNumTypes() == 0 && found)
        std::abort();
    return 0;
}
