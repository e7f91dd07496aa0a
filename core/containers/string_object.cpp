/*
** core/containers/string_object.cpp — the string object's text: a terminated text in
** a buffer the object owns, grown by the appended length plus 512 bytes so
** that a run of appends does not reallocate each time.
*/
#include "core/dictionaries/dictionary_internal.h"
#include "core/utilities/c_edge.h"
#include "core/utilities/stringutils.h"

#include "qor/object.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// Creates, edits and hands out the text of a string object: s_text points to the buffer and
// s_capacity counts its bytes, terminator included. The two fields change together, so a string
// without a buffer has capacity 0, and its first append therefore has to allocate. Reserve and
// append enlarge the buffer through grow, while replace and substitute empty the text and then
// append the new one, which reuses the buffer when it is large enough.
constexpr qlong kAppendSlack = 512;

qlong length_of(const stringobj *x) {
    return x->s_text ? static_cast<qlong>(std::strlen(x->s_text)) : 0;
}

// A copy of text in a new buffer of exactly its length + 1.
char *copy_text(const char *text, qlong *capacity) {
    qlong size = static_cast<qlong>(std::strlen(text)) + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(size));
    *capacity = size;
    return copy;
}

// Gives the string a buffer of `size` bytes, keeping its text (an empty
// text when it had none). False when memory runs out.
bool grow(stringobj *x, qlong size) {
    void *grown = x->s_text ? sysmem_resizeptr(x->s_text, size) : sysmem_newptrclear(size);
    // Both fields are written after this check, so a failed allocation leaves the old buffer and
    // capacity in place.
    if (!grown)
        return false;
    x->s_text = static_cast<char *>(grown);
    x->s_capacity = size;
    return true;
}

bool inside(const stringobj *x, const char *p) {
    // The bound is the capacity, not the text length, so a pointer to the terminator or to the
    // spare bytes behind it counts as inside too.
    return x->s_text && p >= x->s_text && p < x->s_text + x->s_capacity;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

stringobj *string_new(const char *text) {
    auto *x = static_cast<stringobj *>(object_alloc(string_class()));
    if (!x)
        return nullptr;
    x->s_text = nullptr;
    x->s_capacity = 0;
    // If the copy fails the object is still returned, with no text and capacity 0, the same state
    // as for a null text.
    if (text)
        x->s_text = copy_text(text, &x->s_capacity);
    return x;
}

void string_free(stringobj *x) {
    if (!x)
        return;
    sysmem_freeptr(x->s_text);
    x->s_text = nullptr;
    x->s_capacity = 0;
}

const char *string_getptr(stringobj *x) { return x ? x->s_text : nullptr; }

void string_reserve(stringobj *x, qlong size) {
    // The size includes the terminator: reserving 10 bytes leaves room for 9 characters. A smaller
    // size than the present capacity changes nothing.
    if (x && size > 0 && x->s_capacity < size)
        grow(x, size);
}

void string_append(stringobj *x, const char *text) {
    if (!x || !text)
        return;
    qor::edge([&] {
        // Text of the string itself stays readable across the move.
        std::string own;
        if (inside(x, text))
            text = (own = text).c_str();
        qlong added = static_cast<qlong>(std::strlen(text));
        // Equality must grow too, because the terminator needs a byte. Appending "abc" to a string
        // without a buffer gives 0 + 3 >= 0, so 0 + 3 + 512 = 515 bytes are made; appending "de"
        // next gives 5 < 515 and keeps the buffer.
        if (length_of(x) + added >= x->s_capacity && !grow(x, x->s_capacity + added + kAppendSlack))
            return;
        strncat_zero(x->s_text, text, x->s_capacity);
    });
}

void string_clear(stringobj *x) {
    if (x && x->s_text)
        x->s_text[0] = 0;
}

void string_replace(stringobj *x, const char *text) {
    if (!x)
        return;
    qor::edge([&] {
        std::string own;
        // The copy has to be taken before string_clear writes its terminator; the same check in
        // string_append would come too late and copy the cut text.
        if (text && inside(x, text))
            text = (own = text).c_str();
        string_clear(x);
        string_append(x, text);
    });
}

void string_substitute(stringobj *x, const char *find, const char *replacement, qlong ignorecase) {
    if (!x || !x->s_text)
        return;
    char *result = stringutils_substitute(x->s_text, find, replacement, ignorecase);
    if (!result)
        return;
    string_clear(x);
    string_append(x, result);
    sysmem_freeptr(result);
}

qlong string_chop(stringobj *x, qlong n) {
    if (!x)
        return 0;
    qlong length = length_of(x);
    if (n <= 0)
        return length;
    // Chopping 2 from "hello" writes the terminator at index 3 and leaves "hel"; an n of the whole
    // length or more empties the text. The capacity stays.
    if (x->s_text)
        x->s_text[n >= length ? 0 : length - n] = 0;
    return length - n;
}

qerr string_getvaluetext(stringobj *x, qlong *size, char **text) {
    if (!x || !size || !text)
        return QERR_GENERIC;
    const char *own = x->s_text ? x->s_text : "";
    // Without a usable caller buffer a new one is made, which the caller then owns; *size becomes
    // its byte count, 4 for "abc". Otherwise *size is the room in the caller's buffer and is left
    // unchanged.
    if (*size <= 0 || !*text) {
        qlong capacity = 0;
        char *copy = copy_text(own, &capacity);
        if (!copy)
            return QERR_GENERIC;
        *text = copy;
        *size = capacity;
        return 0;
    }
    strncpy_zero(*text, own, *size);
    return 0;
}

qerr string_setvaluetext(stringobj *x, const char *text) {
    if (!x)
        return QERR_GENERIC;
    qlong capacity = 0;
    char *copy = nullptr;
    // Copying before the old buffer is freed lets text point into the string itself, and keeps the
    // old text when memory runs out. A null text leaves the string with no buffer.
    if (text && !(copy = copy_text(text, &capacity)))
        return QERR_GENERIC;
    sysmem_freeptr(x->s_text);
    x->s_text = copy;
    x->s_capacity = capacity;
    return 0;
}

void string_setptr(stringobj *x, char *text) {
    if (!x)
        return;
    // The string takes over the caller's buffer, which must come from sysmem because it is later
    // freed or resized there. Handing back the pointer it already holds must not free it; that
    // just measures the text again.
    if (text != x->s_text)
        sysmem_freeptr(x->s_text);
    x->s_text = text;
    x->s_capacity = text ? static_cast<qlong>(std::strlen(text)) + 1 : 0;
}

} // extern "C"
