/*
** objects/events/loadbang.cpp
** The "loadbang" object: a bang when its patcher's document has loaded,
** innermost patchers first. Holding command and shift while a document
** loads keeps these bangs back (a way to open a document whose load
** bangs would do harm) unless the application's "noloadbangdisable"
** option is on; "bang" and a double-click bang whatever keys are held.
*/
#include "objects/events/event_bang.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/application.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Command, or control, which stands for it where the keyboard has no
// command key; and shift.
constexpr qlong kCommandKeys = 1 | 4;
constexpr qlong kShiftKey = 2;

qorclass *g_class = nullptr;

bool held_back() {
    if (noloadbangdisable_get())
        return false;
    const qlong keys = jkeyboard_getcurrentmodifiers();
    return (keys & kCommandKeys) && (keys & kShiftKey);
}

void *loadbang_new() { return qor::eventbang_new(g_class); }

void loadbang_loadbang(qor::EventBang *x) {
    if (!held_back())
        qor::eventbang_bang(x);
}

void loadbang_assist(qor::EventBang *, void *, qlong io, qlong index, char *s) {
    qor::eventbang_assist(io, index, s, " Outputs bang When Patcher Window is Loaded");
}

void make_class() {
    qorclass *c = qor::eventbang_class("loadbang", qor::as_method(loadbang_new), "loadbang",
                                       qor::as_method(loadbang_loadbang), true,
                                       qor::as_method(loadbang_assist));
    if (!c)
        return;
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void loadbang_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
