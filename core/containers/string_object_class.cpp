/*
** core/containers/string_object_class.cpp — the class "string": its messages, the
** string as a value of atoms (parsed from and written to its text),
** cloning, and its serialised form (the text in a handle).
*/
#include "core/classes/class_record.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/utilities/run_once.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>

namespace {

// Builds and registers the string class, and converts a string's text to and from atoms, handles
// and clones. string_class runs string_initclass before it reads the pointer, so the first string
// made also brings the class into being. The converters replace the text in one order: the new
// buffer is made first, then the old one is freed and s_text and s_capacity are set together.
qorclass *s_string_class;

void make_class() {
    using qor::as_method;
    qorclass *c = class_new("string", as_method(string_new), as_method(string_free),
                            sizeof(stringobj), nullptr, ATOM_CANT, 0);
    // On failure the class pointer stays null, and string_class hands that null to its callers.
    if (!c)
        return;
    // Each row binds a function to the selector it answers to, and the names can differ:
    // string_clone answers to "object_clone". A new message needs just a new row.
    const struct {
        method fn;
        const char *selector;
    } messages[] = {
        {as_method(string_getptr), "getptr"},
        {as_method(string_reserve), "reserve"},
        {as_method(string_append), "append"},
        {as_method(string_clear), "clear"},
        {as_method(string_replace), "replace"},
        {as_method(string_substitute), "substitute"},
        {as_method(string_chop), "chop"},
        {as_method(string_getvalueof), "getvalueof"},
        {as_method(string_setvalueof), "setvalueof"},
        {as_method(string_getvaluetext), "getvaluetext"},
        {as_method(string_setvaluetext), "setvaluetext"},
        {as_method(string_clone), "object_clone"},
        {as_method(string_setptr), "setptr"},
        {as_method(string_serializeblob), "serializeblob"},
        {as_method(string_deserializeblob), "deserializeblob"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.selector, ATOM_CANT, 0);
    class_register(qor::dictionary_symbols().nobox, c);
    // The pointer is set last, after the methods are added and the class is registered.
    s_string_class = c;
}

} // namespace

namespace qor {

qorclass *string_class() {
    string_initclass();
    return s_string_class;
}

} // namespace qor

extern "C" {

void string_initclass(void) {
    static qor::RunOnce once; // asked at every instance made
    once(make_class);
}

qerr string_getvalueof(stringobj *x, qlong *count, atom **atoms) {
    if (!x || !count || !atoms)
        return QERR_GENERIC;
    return atom_setparse(count, atoms, x->s_text ? x->s_text : "");
}

qerr string_setvalueof(stringobj *x, qlong count, atom *atoms) {
    if (!x || count < 0 || (count > 0 && !atoms))
        return QERR_GENERIC;
    // No atoms give an empty text in a buffer of one byte, not a string without a buffer.
    if (count == 0)
        return string_setvaluetext(x, "");
    qlong size = 0;
    char *text = nullptr;
    // Null text and size 0 leave it to atom_gettext to supply the buffer, which the string then
    // adopts. The old text is freed after this has succeeded, so a failure leaves the string
    // unchanged.
    if (atom_gettext(count, atoms, &size, &text, 0) != 0 || !text)
        return QERR_GENERIC;
    sysmem_freeptr(x->s_text);
    x->s_text = text;
    // The capacity is taken from the text itself, not from the size atom_gettext reported.
    x->s_capacity = static_cast<qlong>(std::strlen(text)) + 1;
    return 0;
}

// The generic clone copies the text pointer with the rest of the body: the
// copy lets go of it before anything can free it, then takes its own text.
stringobj *string_clone(stringobj *x) {
    if (!x)
        return nullptr;
    auto *copy = static_cast<stringobj *>(object_clone_generic(x));
    if (!copy)
        return nullptr;
    copy->s_text = nullptr;
    copy->s_capacity = 0;
    // A source without a buffer gives a clone without one. If the copy fails, the clone can be
    // freed without touching the source's text, because its pointer was already cleared.
    if (x->s_text && string_setvaluetext(copy, x->s_text) != 0) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

qerr string_serializeblob(stringobj *x, handle *out) {
    if (!x || !out)
        return QERR_GENERIC;
    const char *text = x->s_text ? x->s_text : "";
    // The terminator is part of the serialised form: "abc" takes 4 bytes and a string without text
    // takes 1. The caller owns the handle, and *out is written on success alone.
    qlong size = static_cast<qlong>(std::strlen(text)) + 1;
    handle h = sysmem_newhandle(size);
    if (!h)
        return QERR_GENERIC;
    std::memcpy(*h, text, static_cast<size_t>(size));
    *out = h;
    return 0;
}

qerr string_deserializeblob(stringobj *x, qlong size, const char *text) {
    // The size counts the terminator, as string_serializeblob writes it, so even an empty text
    // needs 1 byte.
    if (!x || !text || size < 1)
        return QERR_GENERIC;
    auto *buffer = static_cast<char *>(sysmem_newptr(size));
    if (!buffer)
        return QERR_GENERIC;
    strncpy_zero(buffer, text, size);
    // Freed after the copy is made, so the old text survives a failed allocation and may itself be
    // the source.
    sysmem_freeptr(x->s_text);
    x->s_text = buffer;
    x->s_capacity = size;
    return 0;
}

} // extern "C"
