/*
** runtime/events/eventcontext_notifier.cpp
** The global event notifier: one object, bound to "##eventnotifier##",
** through which subsystems announce events (a key press, incoming MIDI
** before mapping, ...) to whoever attached to it.
*/
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

object *g_notifier = nullptr;

void make_notifier() {
    qorclass *c =
        class_new("##global_eventnotifier##", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (!c || class_register(gensym("nobox"), c) != QERR_NONE) {
        error("global event notifier: class could not be made");
        return;
    }
    g_notifier = static_cast<object *>(object_alloc(c));
    if (!g_notifier) {
        error("global event notifier: object could not be made");
        return;
    }
    gensym("##eventnotifier##")->thing = g_notifier;
}

} // namespace

extern "C" {

qlong global_eventnotifier_init(void) {
    static std::once_flag once;
    std::call_once(once, make_notifier);
    return g_notifier != nullptr;
}

} // extern "C"
