/*
** objects/events/freebang.cpp
** The "freebang" object: a bang when its patcher is being freed, while
** everything in it still stands; "bang" and a double-click bang too.
*/
#include "objects/events/event_bang.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

qorclass *g_class = nullptr;

void *freebang_new() { return qor::eventbang_new(g_class); }

void freebang_assist(qor::EventBang *, void *, qlong io, qlong index, char *s) {
    qor::eventbang_assist(io, index, s, " Sends bang When Patcher Is Freed");
}

void make_class() {
    qorclass *c = qor::eventbang_class("freebang", qor::as_method(freebang_new), "freebang",
                                       qor::as_method(qor::eventbang_bang), false,
                                       qor::as_method(freebang_assist));
    if (!c)
        return;
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void freebang_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
