/*
** core/posting/post_obtrusive.cpp
** Errors that interrupt: shown in the message bar of the patcher that
** holds the object instead of the console, when there is such a patcher.
*/
#include "core/objects/obex_record.h"
#include "core/objects/patcher_hooks.h"
#include "qor/post.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The patcher of the object's box, or of the box its extension names.
object *patcher_of(void *x) {
    object *(*box_patcher)(object *) = qor::patcher_hooks().box_patcher;
    if (!x || !box_patcher)
        return nullptr;
    if (object *p = box_patcher(static_cast<object *>(x)))
        return p;
    mobex *record = qor::mobex_of(x);
    return record && record->box ? box_patcher(record->box) : nullptr;
}

} // namespace

extern "C" {

void object_error_obtrusive(void *x, const char *fmt, ...) {
    char line[POST_LINE_MAX];
    line[0] = 0;
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
    }
    object *patcher = patcher_of(x);
    if (patcher && qor::patcher_hooks().error_obtrusive)
        qor::patcher_hooks().error_obtrusive(patcher, static_cast<object *>(x), line, nullptr,
                                             nullptr, nullptr);
    else
        object_error(x, "%s", line);
}

} // extern "C"
