/*
** files/json/json_reader_prescan.cpp
** The hash-table size of a dictionary about to be read from a large text:
** its keys are counted ahead so that a dictionary of thousands of entries
** starts with a table that fits them instead of the default.
*/
#include "files/json/json_reader_record.h"

namespace qor {
namespace {

constexpr qlong kPrescanFrom = 250000; // smaller texts keep the default size
constexpr qlong kDeepNesting = 10;

qlong size_for(qlong keys) {
    if (keys >= 50000)
        return 1997;
    if (keys >= 10000)
        return 557;
    if (keys >= 500)
        return 113;
    return 0;
}

} // namespace

// Quotes are not honoured: the count is a size hint, never a result.
qlong jsonreader_hashsize(jsonreader *r) {
    if (r->r_length < kPrescanFrom || r->r_deep)
        return 0;
    const char *t = r->r_text;
    qlong n = r->r_length;
    qlong pos = r->r_pos;
    while (pos < n && t[pos] != '{')
        pos++;
    if (pos >= n)
        return 0;
    qlong depth = 1;
    qlong keys = 0;
    for (pos++; pos < n && depth > 0; pos++) {
        char c = t[pos];
        if (c == '{') {
            if (++depth > kDeepNesting)
                r->r_deep = 1;
        } else if (c == '}') {
            depth--;
        } else if (c == ':' && depth == 1) {
            keys++;
        }
    }
    return size_for(keys);
}

} // namespace qor
