/*
** objects/events/active.cpp
** The "active" object: 1 when its patcher's window becomes the active
** window, 0 when it stops being it. The view tells it with "int".
*/
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>

namespace {

// Turns the "int" message into a clean 1 or 0 at a single outlet. active_initclass must have run
// before an object is made, since active_new allocates from g_class.
struct Active {
    object ob;
    outlet *out;
};

qorclass *g_class = nullptr;

void *active_new() {
    auto *x = static_cast<Active *>(object_alloc(g_class));
    if (x)
        x->out = intout(x);
    return x;
}

// Any nonzero number counts as active, so -3 sends 1 as well.
void active_int(Active *x, qlong n) { outlet_int(x->out, n ? 1 : 0); }

void active_assist(Active *, void *, qlong io, qlong index, char *s) {
    // Inlet and outlet share one text. A null buffer is skipped, and the copy stops at 512 bytes,
    // including the final zero.
    if (s && (io == 1 || io == 2) && index == 0)
        std::snprintf(s, 512, "%s", " 1 When Window Active, O When Window Inactive");
}

void make_class() {
    qorclass *c =
        class_new("active", qor::as_method(active_new), nullptr, sizeof(Active), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(active_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(active_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void active_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}
