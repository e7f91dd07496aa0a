/*
** files/watch/onecopy.cpp
** "onecopy": opening a document at most once. The class has no state of
** its own; the unique load answers an open document instead of loading a
** second copy, and whatever is answered is shown.
*/
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/watch/watch_hooks.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/onecopy.h"
#include "qor/symbol.h"

#include <mutex>

namespace qor {
namespace {

qorclass *s_onecopy_class;
std::once_flag s_onecopy_once;

void onecopy_free(object *) {}

void *onecopy_new() { return s_onecopy_class ? object_alloc(s_onecopy_class) : nullptr; }

void make_onecopy_class() {
    qorclass *c = class_new("onecopy", as_method(onecopy_new), as_method(onecopy_free),
                            sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("box"), c);
    s_onecopy_class = c;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void onecopy_init() { std::call_once(s_onecopy_once, make_onecopy_class); }

object *onecopy_fileload(const char *name, int16_t path) {
    if (!name || !name[0])
        return nullptr;
    auto load = watch_hooks().fileload_unique;
    if (!load)
        return nullptr;
    object *x = load(name, path, 0, 1);
    if (x)
        object_method_imp(x, gensym("vis"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
    return x;
}

} // extern "C"
