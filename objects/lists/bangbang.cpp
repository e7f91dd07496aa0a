/*
** objects/lists/bangbang.cpp
** The "bangbang" object (also "b"): any message sends bang out of every
** outlet, rightmost first.
*/
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <mutex>

namespace {

// Turns each incoming message into bangs from all outlets. The int, float, list and other handlers
// drop their data and call the bang handler, which walks the outlet array from its end. The number
// of outlets is settled at creation and bounds both that walk and the assistance texts.
constexpr qlong kMostOutlets = 40;

struct Bangbang {
    object ob;
    // Between 1 and kMostOutlets.
    qlong count;
    outlet *outs[kMostOutlets]; // from the left
};

qorclass *s_bangbang_class = nullptr;

void bangbang_bang(Bangbang *x) {
    for (qlong i = x->count - 1; i >= 0; i--)
        outlet_bang(x->outs[i]);
}

void bangbang_int(Bangbang *x, qlong) { bangbang_bang(x); }

void bangbang_float(Bangbang *x, double) { bangbang_bang(x); }

void bangbang_anything(Bangbang *x, symbol *, qlong, atom *) { bangbang_bang(x); }

// The last outlet is tested before outlet 0, so a box with a single outlet describes it as the
// first bang.
void bangbang_assist(Bangbang *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == qor::objects::kAssistInlet && n == 0)
        std::snprintf(s, 512, "Any Message, Repeated as One or More bangs");
    else if (io == qor::objects::kAssistOutlet && n == x->count - 1)
        std::snprintf(s, 512, "First bang Output");
    else if (io == qor::objects::kAssistOutlet && n == 0)
        std::snprintf(s, 512, "Last bang Output");
    else if (io == qor::objects::kAssistOutlet && n > 0 && n < x->count)
        std::snprintf(s, 512, "bang Output After Right Outlet");
}

void *bangbang_new(qlong count) {
    auto *x = static_cast<Bangbang *>(object_alloc(s_bangbang_class));
    if (!x)
        return nullptr;
    // A count of 0 or less gives 2 outlets, and 100 is cut to 40, the size of the array.
    x->count = count <= 0 ? 2 : count > kMostOutlets ? kMostOutlets : count;
    // Made from the right, as each new outlet goes left of the earlier ones; outs[0] is thus the
    // leftmost.
    for (qlong i = x->count - 1; i >= 0; i--)
        x->outs[i] = bangout(x);
    return x;
}

void make_bangbang_class() {
    qorclass *c = class_new("bangbang", qor::as_method(bangbang_new), nullptr, sizeof(Bangbang),
                            nullptr, ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(bangbang_bang), "bang", 0);
    class_addmethod(c, qor::as_method(bangbang_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(bangbang_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(bangbang_anything), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(bangbang_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(bangbang_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("b"));
    s_bangbang_class = c;
}

} // namespace

// The class is made once, however many calls arrive.
void bangbang_initclass() {
    static std::once_flag once;
    std::call_once(once, make_bangbang_class);
}
