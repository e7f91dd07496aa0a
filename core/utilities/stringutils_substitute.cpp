/*
** core/utilities/stringutils_substitute.cpp — replacing every occurrence of one
** text in another, optionally without regard to letter case.
*/
#include "core/utilities/stringutils.h"

#include "qor/sysmem.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool matches_at(const char *at, const char *find, size_t n, bool ignorecase) {
    if (!ignorecase)
        return std::strncmp(at, find, n) == 0;
    // The first n bytes of find hold no zero, so the end of the text mismatches and the loop stops
    // before reading past it.
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(at[i])) !=
            std::tolower(static_cast<unsigned char>(find[i])))
            return false;
    return true;
}

} // namespace

extern "C" char *stringutils_substitute(const char *text, const char *find, const char *replacement,
                                        qlong ignorecase) {
    if (!text)
        return nullptr;
    std::string out;
    size_t n = find ? std::strlen(find) : 0;
    if (!replacement)
        replacement = "";
    for (const char *at = text; *at;) {
        // Matches are taken from left to right and skipped whole, and a replacement is not
        // searched again: "aaa" with "aa" replaced by "b" gives "ba". An empty find makes n 0, so
        // each byte is copied.
        if (n && matches_at(at, find, n, ignorecase != 0)) {
            out += replacement;
            at += n;
        } else {
            out += *at++;
        }
    }
    // The extra byte stays zero from the allocation and serves as terminator, since memcpy copies
    // only the characters.
    auto *result = static_cast<char *>(sysmem_newptrclear(static_cast<qlong>(out.size()) + 1));
    if (result)
        std::memcpy(result, out.data(), out.size());
    return result;
}
