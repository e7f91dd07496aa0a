/*
** objects/lists/swap.cpp
** The "swap" object and its float form "fswap": a number at the left
** leaves by the right outlet, and the one kept from the right inlet by
** the left, right first. Old documents reach both through the "#N"
** receiver's "swap" and "fswap" rows; the class is one of the older
** interface, described and installed in "box" by its first instance.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

// A number kept as an int or as a float.
struct Number {
    qlong i;
    double f;
    bool is_float;
};

struct Swap {
    object ob;
    outlet *left_out;
    outlet *right_out;
    Number left;
    Number right;
};

messlist *s_swap_holder = nullptr;

void send_number(outlet *out, const Number &n) {
    if (n.is_float)
        outlet_float(out, n.f);
    else
        outlet_int(out, n.i);
}

void set_number(Number &n, double f) {
    if (n.is_float)
        n.f = f;
    else
        n.i = qor::truncate_float(f);
}

void swap_bang(Swap *x) {
    const Number left = x->left;
    const Number right = x->right;
    send_number(x->right_out, left);
    send_number(x->left_out, right);
}

void swap_int(Swap *x, qlong n) {
    if (x->left.is_float)
        x->left.f = double(n);
    else
        x->left.i = n;
    swap_bang(x);
}

void swap_float(Swap *x, double f) {
    set_number(x->left, f);
    swap_bang(x);
}

void swap_in1(Swap *x, qlong n) { x->right.i = n; }

void swap_ft1(Swap *x, double f) { x->right.f = f; }

void swap_assist(Swap *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n,
                              {" Sets Value for Right Outlet, Causes Output",
                               " Sets Value for Left Outlet"},
                              {" Value From Right Inlet", " Value From Left Inlet"});
}

void swap_setup() {
    c_new(gensym("swap"), nullptr, sizeof(Swap), 0, 0);
    addbang(qor::as_method(swap_bang));
    addint(qor::as_method(swap_int));
    addfloat(qor::as_method(swap_float));
    c_addmess(qor::as_method(swap_in1), gensym("in1"), ATOM_LONG, 0);
    c_addmess(qor::as_method(swap_ft1), gensym("ft1"), ATOM_FLOAT, 0);
    c_addmess(qor::as_method(swap_assist), gensym("assist"), ATOM_CANT, 0);
    c_addmess(qor::as_method(stdinletinfo), gensym("inletinfo"), ATOM_CANT, 0);
}

} // namespace

void *swap_qnew(symbol *s, qlong argc, atom *argv) {
    if (argc > 1)
        object_warn(gensym("#B")->thing, "swap: too many arguments");
    auto *x = static_cast<Swap *>(box_obj_new(&s_swap_holder, qor::as_method(swap_setup)));
    if (!x)
        return nullptr;
    const atom *initial = argc > 0 ? argv : nullptr;
    x->right = {0, 0.0, initial && initial->a_type == ATOM_FLOAT};
    if (x->right.is_float)
        x->right.f = initial->a_w.w_float;
    else if (initial && initial->a_type == ATOM_LONG)
        x->right.i = initial->a_w.w_long;
    x->left = {0, 0.0, s == gensym("fswap")};
    const char *type = x->right.is_float ? "float" : "int";
    if (x->right.is_float)
        floatin(x, 1);
    else
        intin(x, 1);
    x->right_out = outlet_new(x, type);
    x->left_out = outlet_new(x, type);
    return x;
}
