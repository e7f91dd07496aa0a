/*
** objects/storage/change.cpp
** The "change" object: passes a number on only when it differs from the
** one before, and tells apart the moments the stream leaves and returns to
** zero. Its mode "+" or "-" reports only rises or falls. The right
** outlets go first, as always.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/operators/int_math.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>
#include <mutex>

namespace {

enum ChangeMode : char { kEvery = 0, kFalls = 1, kRises = 2 };

struct Change {
    object ob;
    outlet *value_out;
    outlet *on_out;  // 1 when the stream leaves zero
    outlet *off_out; // 1 when it returns to zero
    atom last;
    bool float_mode;
    bool nonzero;
    char mode;
};

qorclass *s_change_class = nullptr;

double as_double(const atom &a) {
    return a.a_type == ATOM_FLOAT ? a.a_w.w_float : static_cast<double>(a.a_w.w_long);
}

bool is_zero(const atom &a) {
    return a.a_type == ATOM_FLOAT ? a.a_w.w_float == 0.0 : a.a_w.w_long == 0;
}

// Below 0, equal 0, above 1. Two ints compare as integers, anything else
// as doubles; NaN against NaN counts as equal, so that a stream stuck on
// NaN does not repeat itself.
int compare(const atom &a, const atom &b) {
    if (a.a_type == ATOM_LONG && b.a_type == ATOM_LONG)
        return a.a_w.w_long < b.a_w.w_long ? -1 : a.a_w.w_long > b.a_w.w_long ? 1 : 0;
    const double x = as_double(a), y = as_double(b);
    if (std::isnan(x) && std::isnan(y))
        return 0;
    if (x < y)
        return -1;
    return x > y ? 1 : (x == y ? 0 : 2); // 2: unordered, a NaN against a number
}

char mode_of(symbol *s) {
    if (s == gensym("+"))
        return kRises;
    if (s == gensym("-"))
        return kFalls;
    return kEvery;
}

// Stores the number when it differs; false when it did not.
bool store(Change *x, const atom &number) {
    if (compare(number, x->last) == 0)
        return false;
    x->last = number;
    x->nonzero = !is_zero(number);
    return true;
}

void change_number(Change *x, const atom &number) {
    const atom before = x->last;
    const bool was_nonzero = x->nonzero;
    if (!store(x, number))
        return;
    if (was_nonzero && !x->nonzero)
        outlet_int(x->off_out, 1);
    if (!was_nonzero && x->nonzero)
        outlet_int(x->on_out, 1);
    const int direction = compare(number, before);
    if (x->mode == kRises) {
        if (direction == 1)
            outlet_int(x->value_out, 1);
    } else if (x->mode == kFalls) {
        if (direction == -1)
            outlet_int(x->value_out, -1);
    } else if (number.a_type == ATOM_FLOAT) {
        outlet_float(x->value_out, number.a_w.w_float);
    } else {
        outlet_int(x->value_out, number.a_w.w_long);
    }
}

void change_int(Change *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    change_number(x, a);
}

void change_float(Change *x, double f) {
    atom a;
    if (x->float_mode)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, qor::truncate_float(f));
    change_number(x, a);
}

// Whatever the mode, the number keeps the type it came with.
void change_set(Change *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || (argv->a_type != ATOM_LONG && argv->a_type != ATOM_FLOAT))
        return;
    store(x, *argv);
}

void change_mode(Change *x, symbol *s) { x->mode = mode_of(s); }

void change_assist(Change *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n, {" Repeated to Output if Number Changes"},
                              {" Number if it Changes",
                               " 1 for Logical Transition from 0 to Non-Zero",
                               " 1 for Logical Transition from Non-Zero to 0"});
}

void *change_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Change *>(object_alloc(s_change_class));
    if (!x)
        return nullptr;
    atom_setlong(&x->last, 0);
    qlong i = 0;
    if (argc > 0 && (argv->a_type == ATOM_LONG || argv->a_type == ATOM_FLOAT)) {
        x->last = argv[0];
        x->float_mode = argv->a_type == ATOM_FLOAT;
        i = 1;
    }
    x->nonzero = !is_zero(x->last);
    if (i < argc && argv[i].a_type == ATOM_SYM)
        x->mode = mode_of(argv[i].a_w.w_sym);
    x->off_out = intout(x);
    x->on_out = intout(x);
    x->value_out = outlet_new(x, nullptr);
    return x;
}

void make_change_class() {
    qorclass *c = class_new("change", qor::as_method(change_new), nullptr, sizeof(Change), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(change_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(change_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(change_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(change_mode), "mode", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(change_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_change_class = c;
}

} // namespace

void change_initclass() {
    static std::once_flag once;
    std::call_once(once, make_change_class);
}
