/*
** core/utilities/string_sql.cpp
** Escaping of the LIKE wildcards in text that a search pattern must match
** literally. Values reach the database as bound parameters; this escaping
** is about pattern meaning, not about keeping text out of the SQL.
*/
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>

extern "C" {

char *sqlstring_escape(const char *text) {
    if (!text)
        return nullptr;
    size_t len = std::strlen(text);
    if (len > (INT64_MAX - 1) / 3)
        return nullptr;
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<qlong>(len * 3 + 1)));
    if (!out)
        return nullptr;
    char *w = out;
    for (const char *p = text; *p; ++p) {
        if (*p == '_' || *p == '%' || *p == '[') {
            *w++ = '[';
            *w++ = *p;
            *w++ = ']';
        } else {
            *w++ = *p;
        }
    }
    *w = 0;
    return out;
}

} // extern "C"
