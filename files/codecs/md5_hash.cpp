/*
** files/codecs/md5_hash.cpp
** MD5 digests as 32 lower-case hexadecimal digits, the text form that
** signed text signs.
*/
#include "core/utilities/c_edge.h"
#include "files/codecs/codecs_internal.h"
#include "qor/crypto.h"
#include "qor/sysmem.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace qor {

// Produces MD5 digests as text for callers in C++ and C. The C entry md5_hash checks its
// arguments, takes the digits from md5_hex and copies them into a block from sysmem_newptr, which
// passes to the caller through *text.
std::string md5_hex(const void *bytes, size_t length) {
    return juce::MD5(bytes, length).toHexString().toStdString();
}

} // namespace qor

extern "C" qerr md5_hash(const char *bytes, qlong length, char **text) {
    // An empty input is refused here, though md5_hex itself takes any length. *text is written
    // only on success.
    if (!bytes || !text || length <= 0)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] {
        const std::string digest = qor::md5_hex(bytes, size_t(length));
        char *block = static_cast<char *>(sysmem_newptr(qlong(digest.size()) + 1));
        if (!block)
            return QERR_GENERIC;
        // The extra byte copied is the closing zero of c_str(), so 32 digits fill a 33-byte block.
        std::memcpy(block, digest.c_str(), digest.size() + 1);
        *text = block;
        return QERR_NONE;
    });
}
