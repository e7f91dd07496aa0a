/*
** objects/events/closebang.cpp
** The "closebang" object: a bang when its patcher's window closes; "bang"
** and a double-click bang too.
*/
#include "objects/events/event_bang.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Builds its class from the shared event_bang parts, adding only the name, the event message and
// the assistance text. closebang_new depends on g_class, which make_class sets once.
qorclass *g_class = nullptr;

void *closebang_new() { return qor::eventbang_new(g_class); }

void closebang_assist(qor::EventBang *, void *, qlong io, qlong index, char *s) {
    qor::eventbang_assist(io, index, s, " Sends bang When Patcher Window Is Closed");
}

void make_class() {
    // The event calls eventbang_bang directly, with no condition in between. Passing true lets a
    // user type "closebang" as a message too.
    qorclass *c = qor::eventbang_class("closebang", qor::as_method(closebang_new), "closebang",
                                       qor::as_method(qor::eventbang_bang), true,
                                       qor::as_method(closebang_assist));
    if (!c)
        return;
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void closebang_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
