/*
** core/messaging/dispatch.h
** Shared by the dispatch files: lines attributed to the receiver, and the
** entry points of the video module.
*/
#pragma once

#include "core/classes/class_registry.h"
#include "qor/post.h"

#include <cstdarg>

namespace qor {

/* Old-style variadic entries hand their callee eight words, however many
   the caller passed; reads past those run into the caller's frame, which
   is why this one function is kept out of the address checker's sight. */
void read_eight_words(va_list ap, void *words[8]);

/* A method as the function type it really has. */
template <typename F> inline F function_cast(method f) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(f));
}

/* Posts a line of the kind (enum postkind) attributed to the object. */
void dispatch_post(int kind, void *x, const char *fmt, ...) QOR_PRINTF(3, 4);

/* A float as a long, truncated toward zero; beyond the range of a long it
   saturates and NaN gives 0, where a plain cast would be undefined. Every
   float that reaches an int method goes through it. */
qlong truncate_float(double v);

/* The text of a selector for messages; "(null)" for none. */
inline const char *selector_text(const symbol *s) { return s && s->name ? s->name : "(null)"; }

/* The video module's entry points that dispatch calls, valid once
   obex_wug_init has answered 1. */
using WugObjectMethod = void *(*)(void *x, symbol *s, void *, void *, void *, void *, void *,
                                  void *, void *, void *);
using WugObjectGetmethod = method (*)(void *x, symbol *s);
WugObjectMethod wug_object_method();
WugObjectGetmethod wug_object_getmethod();
/* The object registered under the name in the module's namespace, and
   the module's own object inside one of its boxes; null for none. */
using WugFindRegistered = void *(*)(symbol *name);
using WugObexWugobGet = void *(*)(void *box);
WugFindRegistered wug_findregistered();
/* The names of the module's entry points, in their order. */
const char *const *wug_entry_names(size_t *count);
WugObexWugobGet wug_obex_wugob_get();

/* What a message to an object reaches, told by its list's mark. */
enum class Receiver { Invalid, Class, Wug, OldStyle };
inline Receiver receiver_kind(const void *p) {
    if (!object_isvalid(p))
        return Receiver::Invalid;
    int64_t mark = object_listmark(static_cast<const object *>(p));
    if (mark == CLASS_MESSLIST_MAGIC)
        return Receiver::Class;
    return mark == CLASS_MESSLIST_WUG ? Receiver::Wug : Receiver::OldStyle;
}

} // namespace qor
