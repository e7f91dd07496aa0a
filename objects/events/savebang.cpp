/*
** objects/events/savebang.cpp
** The "savebang" object: a bang each time its patcher is saved, with its
** own document or the one holding it; "bang" and a double-click bang
** too.
*/
#include "objects/events/event_bang.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

qorclass *g_class = nullptr;

void *savebang_new() { return qor::eventbang_new(g_class); }

void savebang_assist(qor::EventBang *, void *, qlong io, qlong index, char *s) {
    qor::eventbang_assist(io, index, s, " Sends bang When Patcher Is Saved");
}

void make_class() {
    qorclass *c = qor::eventbang_class("savebang", qor::as_method(savebang_new), "savebang",
                                       qor::as_method(qor::eventbang_bang), false,
                                       qor::as_method(savebang_assist));
    if (!c)
        return;
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void savebang_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
