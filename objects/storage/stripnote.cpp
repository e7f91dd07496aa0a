/*
** objects/storage/stripnote.cpp
** The "stripnote" object: lets note-ons through and drops note-offs. The
** right inlet keeps the velocity; a pitch at the left goes on, velocity
** first, only while that velocity is not zero. Old documents also reach
** it through the "#N" receiver's "stripnote" row.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/operators/int_math.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Filters pitches by a stored velocity. The right inlet's handlers only store a number; the left
// inlet's decide whether anything goes out, so a velocity has to arrive before its pitch. The
// stored velocity is not used up: it applies to each later pitch until another replaces it.
struct Stripnote {
    object ob;
    outlet *pitch_out;
    outlet *velocity_out;
    qlong velocity;
};

qorclass *s_stripnote_class = nullptr;

// With 64 stored, pitch 60 sends 64 and then 60; with 0 stored, the same pitch sends nothing.
void stripnote_int(Stripnote *x, qlong pitch) {
    if (x->velocity == 0)
        return;
    outlet_int(x->velocity_out, x->velocity);
    outlet_int(x->pitch_out, pitch);
}

void stripnote_float(Stripnote *x, double pitch) {
    stripnote_int(x, qor::truncate_float(pitch));
}

void stripnote_in1(Stripnote *x, qlong velocity) { x->velocity = velocity; }

// Converted when stored, so the zero test in stripnote_int compares whole numbers.
void stripnote_ft1(Stripnote *x, double velocity) {
    x->velocity = qor::truncate_float(velocity);
}

void stripnote_assist(Stripnote *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(
        s, io, n,
        {" Pitch (from notein Left Outlet)", " Velocity (from notein Velocity Outlet)"},
        {" Pitch", " Velocity if Note-on Message"});
}

void *stripnote_new() {
    auto *x = static_cast<Stripnote *>(object_alloc(s_stripnote_class));
    if (!x)
        return nullptr;
    intin(x, 1);
    // The order of creation places the outlets: velocity, made first, lies to the right of pitch,
    // as the assist text numbers them.
    x->velocity_out = intout(x);
    x->pitch_out = intout(x);
    return x;
}

void make_stripnote_class() {
    qorclass *c = class_new("stripnote", qor::as_method(stripnote_new), nullptr,
                            sizeof(Stripnote), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(stripnote_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(stripnote_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(stripnote_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(stripnote_ft1), "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(stripnote_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_stripnote_class = c;
}

} // namespace

void stripnote_initclass() {
    static std::once_flag once;
    std::call_once(once, make_stripnote_class);
}

// May be called before the class is set up, so it does that first; if setup failed, the class
// pointer is still null and no object is made.
void *stripnote_qnew() {
    stripnote_initclass();
    return s_stripnote_class ? stripnote_new() : nullptr;
}
