/*
** files/json/json_skipsection.cpp
** Skipping a bracketed section of JSON text without parsing it, to count
** the objects of a text cheaply. Quotes are honoured, backslashes are not.
*/
#include "qor/json.h"

#include <cstring>

extern "C" {

const char *json_skipsection(const char *text, char open, char close) {
    if (!text || !open || !close || open == '"' || close == '"' || *text != open)
        return nullptr;
    const char marks[] = {open, close, '"', 0};
    const char *p = text + 1;
    bool quoted = false;
    for (qlong depth = 1; depth > 0; p++) {
        p = quoted ? std::strchr(p, '"') : p + std::strcspn(p, marks);
        if (!p || !*p)
            return nullptr;
        if (*p == '"')
            quoted = !quoted;
        else if (*p == open)
            depth++;
        else
            depth--;
    }
    return p;
}

const char *json_skipobject(const char *text) { return json_skipsection(text, '{', '}'); }

} // extern "C"
