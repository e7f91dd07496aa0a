/*
** runtime/startup/startup_appobject.cpp
** The application object "qor" in the least form start-up needs: the
** attributes "eventinterval" (ms between passes of one kind) and
** "overdrive" (scheduler work on the timer thread), and "quit". It is
** bound to the symbol "qor" and never freed.
*/
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/eventpump.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/symbol.h"

#include <cstddef>

namespace {

struct ApplicationObject {
    object ob;
    void *obex;
    qlong eventinterval;
    qlong overdrive;
};

qorclass *app_class = nullptr;

void *app_new(symbol *, short, atom *) {
    auto *x = static_cast<ApplicationObject *>(object_alloc(app_class));
    if (!x)
        return nullptr;
    x->eventinterval = 2;
    x->overdrive = g_qor_preempt;
    return x;
}

qerr set_overdrive(ApplicationObject *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_BADARG;
    const qlong was = g_qor_preempt;
    x->overdrive = atom_getlong(argv) ? 1 : 0;
    g_qor_preempt = static_cast<uint8_t>(x->overdrive);
    sched_preempt(was, x->overdrive);
    return QERR_NONE;
}

// A quit asked of the application leaves every nested loop, then the
// application itself.
void app_quit(ApplicationObject *) {
    if (object *loop = gensym("qorapplication")->thing)
        qorapplication_quit(loop, 1);
}

void add_attribute(qorclass *c, const char *name, method setter, size_t offset) {
    object *attr = attr_offset_new(gensym(name), gensym("long"), 0, nullptr, setter,
                                   static_cast<qlong>(offset));
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

void make_class() {
    qorclass *c = class_new("qor", qor::as_method(app_new), nullptr, sizeof(ApplicationObject),
                            nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(ApplicationObject, obex));
    class_addmethod(c, qor::as_method(app_quit), "quit", 0);
    add_attribute(c, "eventinterval", nullptr, offsetof(ApplicationObject, eventinterval));
    add_attribute(c, "overdrive", qor::as_method(set_overdrive),
                  offsetof(ApplicationObject, overdrive));
    if (auto add = qor::startup_hooks().path_addappmessages)
        add(c);
    class_register(gensym("nobox"), c);
    app_class = c;
}

} // namespace

namespace qor {

object *application_object_init() {
    symbol *name = gensym("qor");
    if (name->thing)
        return name->thing;
    if (!app_class)
        make_class();
    auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym("qor")));
    name->thing = x;
    return x;
}

} // namespace qor
