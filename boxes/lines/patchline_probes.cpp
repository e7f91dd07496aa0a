/*
** boxes/lines/patchline_probes.cpp
** What a patch line asks of its source object about what travels along
** it ("<type>_startprobe", "_endprobe", "_probevalue", "_probechannels"),
** the probe phase of a sounding signal line, and the event probe: the
** last message its outlet sent, cached only while the line watches.
*/
#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_types.h"

#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "patcher/notify/patcher_notify.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdio>

namespace {

using qor::line_rec;

outlet *line_outlet(jpatchline *x) { return static_cast<outlet *>(x->l_outlet); }

// Type "signal" and name "startprobe" give "signal_startprobe". Text beyond 255 characters is cut
// off.
symbol *joined(symbol *type, const char *name) {
    char text[256];
    std::snprintf(text, sizeof text, "%s_%s", type->name, name);
    return gensym(text);
}

// Widens an integer to pointer size so that it can travel as an argument of an untyped method
// call.
void *word(qlong n) { return reinterpret_cast<void *>(intptr_t(n)); }

// Walks the source chains n = 0, 1, ... of the line's outlet and answers
// the first whose object has a method named from the chain's type and
// name; null when none has.
method find_probe(jpatchline *x, const char *name, object **target, qlong *ordinal) {
    if (!x->l_box1 || !x->l_outlet)
        return nullptr;
    for (qlong n = 0;; n++) {
        symbol *type = nullptr;
        object *owner = nullptr;
        // The walk has no fixed length; it ends when the outlet reports no further chain or a
        // chain without a type.
        if (!outlet_gets2_nth(line_outlet(x), n, &owner, &type, ordinal, 0) || !type)
            return nullptr;
        // A chain without an owner, or whose owner lacks the method, is passed over. On success
        // ordinal belongs to the chain that answered, and callers hand it to the method.
        if (method m = owner ? zgetfn(owner, joined(type, name)) : nullptr) {
            *target = owner;
            return m;
        }
    }
}

// The line is marked as probing whether or not a source answers, so a later endprobe is always
// passed on.
void line_startprobe(jpatchline *x, qlong *result) {
    x->l_probing = 1;
    jpatchline_probemessage(&x->l_ob, gensym("startprobe"), result);
}

void line_endprobe(jpatchline *x) {
    // Without a preceding startprobe nothing is sent, so a repeated endprobe reaches the source
    // once.
    if (!x->l_probing)
        return;
    qlong ignored = 0;
    jpatchline_probemessage(&x->l_ob, gensym("endprobe"), &ignored);
    x->l_probing = 0;
}

using ProbeValueFn = void *(*)(object *, qlong, qlong, qlong *, qlong *, atom **);

void line_getprobevalue(jpatchline *x, void *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return;
    object *target = nullptr;
    // Status starts as a failure and only a source that sets it to 0 gets its atoms through. No
    // source, or one that leaves status alone, yields a count of zero.
    qlong ordinal = 0, status = -1;
    if (method m = find_probe(x, "probevalue", &target, &ordinal))
        reinterpret_cast<ProbeValueFn>(m)(target, -1, ordinal, &status, argc, argv);
    if (status != 0)
        *argc = 0;
}

bool paints_signal(jpatchline *x) { return jpatchline_issignaltype(&x->l_ob) != 0; }

void line_showprobe(jpatchline *x, qlong value, char *changed) {
    if (!paints_signal(x) || !changed)
        return;
    // The phase runs from 0 to 31 and wraps, so 31 is followed by 0. A zero value leaves the phase
    // where it is and reports a change only at phase 0. The changed flag is never cleared here, so
    // the caller must preset it.
    if (value != 0) {
        x->l_probephase = static_cast<int8_t>(x->l_probephase >= 31 ? 0 : x->l_probephase + 1);
        *changed = 1;
    } else if (x->l_probephase == 0) {
        *changed = 1;
    }
}

void line_exitprobe(jpatchline *x, char *changed) {
    if (!paints_signal(x) || !changed)
        return;
    x->l_probephase = 0;
    *changed = 1;
}

void line_eventprobe_start(jpatchline *x) {
    if (x->l_outlet)
        qor::outlet_cache_setclient(line_outlet(x), &x->l_ob);
}

void line_eventprobe_stop(jpatchline *x) {
    // The outlet records a single client. Checking that it is still this line keeps a late stop
    // from cutting off another line that has since taken over.
    if (x->l_outlet && line_outlet(x)->o_probeclient == &x->l_ob)
        qor::outlet_cache_setclient(line_outlet(x), nullptr);
}

// Told by the outlet on the sending thread; the notice reaches the views
// on the main thread.
void line_setdata(jpatchline *x, void *) {
    // The notice carries no message content; that is fetched separately through
    // eventprobe_getdata.
    if (x->l_patcher)
        jpatcher_linenotify(x->l_patcher, &x->l_ob, gensym("watchpoint_gotmessage"));
}

// The caller's count is the capacity of its array when it passes one;
// without an array the atoms are allocated for it.
qlong line_eventprobe_getdata(jpatchline *x, symbol **selector, qlong *argc, atom **argv) {
    if (!selector || !argc || !argv)
        return 0;
    qlong serial = 0;
    symbol *s = nullptr;
    qlong flag = 0;
    if (x->l_outlet) {
        // The count is read as a capacity, so without an array it must be zero rather than
        // whatever the caller left in it.
        if (!*argv)
            *argc = 0;
        // Remembered so that an array allocated during the call can be told from the caller's own.
        atom *given = *argv;
        flag = outlet_cache_getdata(line_outlet(x), &s, argc, argv, &serial);
        // Only a message newer than l_outletserial counts: with 7 recorded, serial 7 is ignored
        // and 8 is answered. The recorded serial is not advanced here, so asking again can return
        // the same message.
        if (serial > x->l_outletserial) {
            *selector = s;
            return flag;
        }
        // A stale message may still have caused an allocation, which is released here; the
        // caller's own array is never freed.
        if (*argv && *argv != given)
            sysmem_freeptr(*argv);
    }
    *selector = nullptr;
    *argc = 0;
    // The caller's pointer is cleared even if it named its own array, so a caller that must reuse
    // or free that array needs another copy of the pointer.
    if (argv)
        *argv = nullptr;
    return 0;
}

using ChannelsFn = void *(*)(object *, qlong, qlong *);
using OutputsFn = void *(*)(object *, qlong);

} // namespace

extern "C" {

void jpatchline_probemessage(object *line, symbol *name, qlong *result) {
    jpatchline *x = line_rec(line);
    // Cleared before any early return, so the caller reads 0 when no source answers.
    if (result)
        *result = 0;
    if (!x || !name)
        return;
    object *target = nullptr;
    qlong ordinal = 0;
    if (method m = find_probe(x, name->name, &target, &ordinal)) {
        void *answer = m(target, word(ordinal));
        if (result)
            *result = static_cast<qlong>(reinterpret_cast<intptr_t>(answer));
    }
}

} // extern "C"

namespace qor {

qerr patchline_get_channels(object *line, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    jpatchline *x = line_rec(line);
    qlong count = 1;
    object *target = nullptr;
    qlong ordinal = 0;
    if (method m = find_probe(x, "probechannels", &target, &ordinal)) {
        // Zeroed so that a method which leaves the count alone can be noticed. The same object's
        // multichanneloutputs is then asked, and if that also gives 0 the line reports one
        // channel, as it does with no source method at all.
        count = 0;
        reinterpret_cast<ChannelsFn>(m)(target, ordinal, &count);
        if (count == 0)
            if (method outputs = zgetfn(target, gensym("multichanneloutputs")))
                count = static_cast<qlong>(
                    reinterpret_cast<intptr_t>(reinterpret_cast<OutputsFn>(outputs)(target, ordinal)));
        if (count == 0)
            count = 1;
    }
    atom_setlong(*argv, count);
    return QERR_NONE;
}

void patchline_probe_methods(qorclass *c) {
    // The handlers take raw pointers and are registered as ATOM_CANT, so they are meant for calls
    // from C code and not for typed messages.
    class_addmethod(c, as_method(line_startprobe), "startprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_getprobevalue), "getprobevalue", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_endprobe), "endprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_showprobe), "showprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_exitprobe), "exitprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_eventprobe_start), "eventprobe_start", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_eventprobe_stop), "eventprobe_stop", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_setdata), "setdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_eventprobe_getdata), "eventprobe_getdata", ATOM_CANT, 0);
}

} // namespace qor
