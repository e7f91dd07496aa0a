/*
** core/messaging/outlet_grab.cpp
** Grab delivery: each receiver gets the message with its own outlets
** standing in for the grabbing object's outlets for the length of the
** call, so that whatever it answers leaves through the grabber.
*/
#include "core/messaging/dispatch.h"
#include "core/messaging/outlet_deliver.h"
#include "qor/message.h"

namespace qor {
namespace {

constexpr int kMaxSubstitutes = 60;

struct Saved {
    outlet *receiver_outlet;
    dll *connections;
    symbol *type;
};

// Walks the receiver's outlets beside the substitutes; fn(pair index,
// receiver outlet, substitute). Answers the number of pairs.
template <typename Fn> int walk_pairs(object *receiver, outlet *grab, outlet *first, Fn fn) {
    int n = 0;
    outlet *r = reinterpret_cast<outlet *>(receiver->o_outlet);
    for (outlet *s = first; r && s && n < kMaxSubstitutes; r = r->o_next) {
        fn(n++, r, s);
        if (!s->o_next || s->o_next == grab)
            break;
        s = s->o_next;
    }
    return n;
}

bool has_outlet_chain(object *x) {
    if (receiver_kind(x) != Receiver::Class)
        return false;
    return object_classrecord(x)->c_headerkind == 0;
}

} // namespace

void substmess(object *receiver, outlet *grab, outlet *first, symbol *selector, qlong argc,
               atom *argv) {
    Saved saved[kMaxSubstitutes];
    // An object without outlets of its own has nothing to stand in for.
    int n = 0;
    if (has_outlet_chain(receiver))
        n = walk_pairs(receiver, grab, first, [&](int i, outlet *r, outlet *s) {
            saved[i] = {r, r->o_connections, r->o_type};
            r->o_connections = s->o_connections;
            r->o_type = s->o_type;
        });
    int16_t count = argc < 0 ? 0 : argc > INT16_MAX ? INT16_MAX : static_cast<int16_t>(argc);
    typedmess(receiver, selector, count, argv);
    for (int i = 0; i < n; i++) {
        saved[i].receiver_outlet->o_connections = saved[i].connections;
        saved[i].receiver_outlet->o_type = saved[i].type;
    }
}

} // namespace qor

using namespace qor;

extern "C" {

qlong outlet_substmess(outlet *x, outlet *firstsubstitute, symbol *selector, qlong argc,
                       atom *argv) {
    return deliver(x, [=](dll *n) {
        object *receiver = n->d_target;
        if (is_inlet(receiver))
            receiver = reinterpret_cast<inlet *>(receiver)->i_owner;
        if (!receiver || !object_isvalid(receiver) || !has_outlet_chain(receiver)) {
            error("grab: can only connect to leftmost inlet");
            return;
        }
        substmess(receiver, x, firstsubstitute, selector, argc, argv);
    });
}

qlong outlet_fanmess(outlet *x, outlet *firstsubstitute, symbol *selector, qlong argc, atom *argv) {
    return deliver(x, [=](dll *n) {
        outlet_substmess(reinterpret_cast<outlet *>(n->d_target), firstsubstitute, selector, argc,
                         argv);
    });
}

} // extern "C"
