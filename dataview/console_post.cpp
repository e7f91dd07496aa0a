/*
** dataview/console_post.cpp
** The console's posting entry in its least form: a row goes straight to the
** posting sink (core/posting/post_sink.h), the place the console's row queue takes
** later; the name a row shows for its object; the console window, which
** does not exist yet.
*/
#include "core/posting/post_sink.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

extern "C" {

uint8_t g_qor_mirrortoconsole = 0;

void object_poststring(void *x, qlong kind, qlong flags, const char *text) {
    (void)flags;
    if (!text)
        return;
    qor::post_emit(static_cast<int>(kind), static_cast<object *>(x), text);
    if (g_qor_mirrortoconsole)
        cpost("%s\n", text);
}

symbol *postrow_refname(void *x) {
    if (!x || object_isnogood(x))
        return gensym("");
    symbol *name = nullptr;
    object_method(x, gensym("postname"), &name);
    return name ? name : object_classname(x);
}

void qorwindowcontroller_showstandalone(void) {}

} // extern "C"
