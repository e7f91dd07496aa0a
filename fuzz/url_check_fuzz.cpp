// Addresses handed to the desktop's opener: whatever the bytes, the check
// answers one of its verdicts, and an address it allows starts with a web
// or file scheme and holds no blank or control character.
#include "platform/processes/url_launcher.h"
#include "support/boot.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

namespace {

bool starts_nocase(const std::string &s, const char *prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string url(reinterpret_cast<const char *>(data), size);
    const qor::platform::UrlRefusal verdict = qor::platform::url_check(url);
    if (verdict < qor::platform::URL_SPAWN_FAILED || verdict > qor::platform::URL_ALLOWED)
        std::abort();
    if (verdict != qor::platform::URL_ALLOWED)
        return 0;
    if (!starts_nocase(url, "http://") && !starts_nocase(url, "https://") &&
        !starts_nocase(url, "file://"))
        std::abort();
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            std::abort();
    return 0;
}
