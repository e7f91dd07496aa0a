/*
** boxes/text/textfield_text.cpp
** The text field's text buffer: setting, appending and prepending text
** (growing the buffer to exactly what the text needs), and the text
** handed to callers and views.
*/
#include "boxes/text/textfield.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

// A new buffer for length bytes of text and the zero, holding the old
// text, or null. The old buffer is freed only once the new one exists, so
// a field that cannot grow keeps its text whole.
bool grow(t_textfield *x, qlong length) {
    auto *fresh = static_cast<char *>(sysmem_newptr(length + 1));
    if (!fresh)
        return false;
    std::strcpy(fresh, x->text);
    sysmem_freeptr(x->text);
    x->text = fresh;
    x->capacity = length;
    return true;
}

// The text beside the field's own, copied when it lies in the buffer that
// growing frees.
std::string own_copy(const char *text) { return std::string(text); }

// The owner's text as written, when a "frozen_text" string holds one.
const char *frozen_text(object *owner) {
    static symbol *const frozen = gensym("frozen_text");
    if (!owner || !object_attr_get(owner, frozen))
        return nullptr;
    auto *s = static_cast<stringobj *>(object_attr_getobj(owner, frozen));
    return s ? string_getptr(s) : nullptr;
}

bool view_locked(object *view) {
    static symbol *const locked = gensym("locked");
    return object_attr_get(view, locked) && object_attr_getchar(view, locked);
}

} // namespace

extern "C" {

qerr textfield_settext(t_textfield *x, const char *text) {
    if (!x || !text)
        return QERR_GENERIC;
    if (std::strcmp(text, x->text) == 0)
        return QERR_NONE;
    const qlong length = qlong(std::strlen(text));
    if (length > x->capacity) {
        auto *fresh = static_cast<char *>(sysmem_newptr(length + 1));
        if (!fresh) {
            object_error(&x->ob, "textfield_settext: out of memory\n");
            return QERR_OUTOFMEM;
        }
        sysmem_freeptr(x->text);
        x->text = fresh;
        x->capacity = length;
    }
    std::memmove(x->text, text, size_t(length) + 1); // text may lie in the buffer
    textfield_notifytextchanged(x);
    return QERR_NONE;
}

qerr textfield_appendtext(t_textfield *x, const char *text) {
    if (!x || !text)
        return QERR_GENERIC;
    const std::string added = own_copy(text);
    const qlong length = qlong(std::strlen(x->text) + added.size());
    if (length > x->capacity && !grow(x, length))
        return QERR_GENERIC;
    std::strcat(x->text, added.c_str());
    textfield_notifytextchanged(x);
    return QERR_NONE;
}

qerr textfield_prependtext(t_textfield *x, const char *text) {
    if (!x || !text)
        return QERR_GENERIC;
    const std::string added = own_copy(text);
    const size_t old = std::strlen(x->text);
    const qlong length = qlong(old + added.size());
    if (length > x->capacity && !grow(x, length))
        return QERR_GENERIC;
    std::memmove(x->text + added.size(), x->text, old + 1);
    std::memcpy(x->text, added.data(), added.size());
    textfield_notifytextchanged(x);
    return QERR_NONE;
}

qerr textfield_gettextptr(t_textfield *x, char **text, qlong *capacity) {
    if (!x || !text)
        return QERR_GENERIC;
    *text = x->text;
    if (capacity)
        *capacity = x->capacity;
    textfield_invalidatecache(x);
    return QERR_NONE;
}

const char *textfield_getptr(t_textfield *x) {
    if (!x)
        return nullptr;
    textfield_invalidatecache(x);
    return x->text;
}

const char *textfield_getptr_forview(t_textfield *x, object *view) {
    if (!x)
        return nullptr;
    if (view && !view_locked(view))
        if (const char *frozen = frozen_text(x->owner))
            return frozen;
    textfield_invalidatecache(x);
    return x->text;
}

} // extern "C"
