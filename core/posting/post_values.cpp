/*
** core/posting/post_values.cpp
** Posting values rather than lines: one atom as its text, a dictionary as
** its text in one console row.
*/
#include "qor/atom.h"
#include "qor/post.h"
#include "qor/sysmem.h"

namespace {

// An atom's text is posted from a buffer of this size.
constexpr qlong kAtomTextMax = 2056;

} // namespace

extern "C" {

void postatom(const atom *a) {
    if (!a)
        return;
    char buffer[kAtomTextMax];
    char *text = buffer;
    qlong size = sizeof buffer;
    buffer[0] = 0;
    if (atom_gettext(1, a, &size, &text, 0) == QERR_NONE && text[0])
        post("%s", text);
}

void object_postdictionary(void *x, struct _dictionary *d) {
    char *text = nullptr;
    if (dictionary_stringify(d, &text) != QERR_NONE || !text)
        return;
    if (text[0])
        object_poststring(x, POST_KIND_POST, POST_FLAGS_DICTIONARY, text);
    sysmem_freeptr(text);
}

} // extern "C"
