/*
** docs/markup/markup_escape.cpp
** Escaping plain text for markup: the three characters the markup
** parser would read as its own. "&" goes first, so that the references
** written for "<" and ">" are not escaped again.
*/
#include "docs/markup/markup_escape.h"

#include "qor/sysmem.h"

#include <cstring>

namespace {

const char *reference_for(char c) {
    switch (c) {
    case '&': return "&#0038;";
    case '<': return "&#0060;";
    case '>': return "&#0062;";
    default: return nullptr;
    }
}

} // namespace

extern "C" void markup_escapedtext_util(const char *text, char **result) {
    if (!result)
        return;
    if (!text)
        text = "";
    size_t size = 1;
    for (const char *p = text; *p; ++p)
        size += reference_for(*p) ? 7 : 1;
    auto *out = static_cast<char *>(sysmem_newptr(qlong(size)));
    *result = out;
    if (!out)
        return;
    for (const char *p = text; *p; ++p) {
        if (const char *ref = reference_for(*p)) {
            std::memcpy(out, ref, 7);
            out += 7;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
}
