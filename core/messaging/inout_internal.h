/*
** core/messaging/inout_internal.h
** The records behind inlets, outlets and connection nodes, and what the
** wiring files share: the symbols they compare against, the classes, the
** region under which connections change and the per-thread delivery
** record.
*/
#pragma once

#include "core/objects/obex_record.h"
#include "qor/inout.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstddef>

/* Connection node: a full-header object. The outlet code chains its
   connections through d_prev, newest first: a new node is made with the
   old head as its prev. */
struct dll {
    object d_ob;
    dll *d_prev;
    dll *d_next;
    object *d_target; /* outlet connection: the destination; inlet feeder entry: the outlet */
    union {
        method fn; /* outlet connection: the method cached at connect time */
        dll *node; /* inlet feeder entry: the outlet's own node */
    } d_data;
    int64_t d_flags; /* DLL_FLAG_... */
};
static_assert(sizeof(dll) == 72, "a connection node's size");

/* Inlet: short header. The owner, next and extension words stand where
   the extension container keeps the same things. */
struct inlet {
    messlist *i_messlist;
    int64_t i_magic;
    object *i_destination;
    object *i_owner;
    symbol *i_selector; /* null: passes everything */
    method i_method;
    inlet *i_next;
    dll *i_feeders; /* one entry per connected outlet, newest first */
    uint8_t i_flags;
    int16_t i_xpos;  /* where a box draws it, truncated; orders delivery */
    hashtab *i_obex; /* the owner's extension, once taken over */
};
static_assert(offsetof(inlet, i_owner) == offsetof(obex_container, c_owner));
static_assert(offsetof(inlet, i_next) == offsetof(obex_container, c_next));
static_assert(offsetof(inlet, i_obex) == offsetof(obex_container, c_obex));
static_assert(sizeof(inlet) == sizeof(obex_container));

/* Outlet flag bits. PROBED is set exactly while an event-probe client is
   attached, so the send path tests it together with DISABLED in one
   compare and an unprobed send pays nothing for probes. */
enum : uint8_t { OUTLET_FLAG_DISABLED = 0x10, OUTLET_FLAG_CACHED = 0x20, OUTLET_FLAG_PROBED = 0x40 };
constexpr uint8_t OUTLET_FLAG_SLOWPATH = OUTLET_FLAG_DISABLED | OUTLET_FLAG_PROBED;

struct outlet {
    messlist *o_messlist;
    int64_t o_magic;
    dll *o_connections; /* delivery starts here */
    object *o_owner;
    symbol *o_type; /* declared type, null for anything */
    inlet *o_chaininlet;
    outlet *o_next;
    /* event-probe cache */
    symbol *o_cache_selector;
    atom o_cache_atom;
    qlong o_cache_argc;
    atom *o_cache_argv;
    qlong o_cache_counter; /* the message serial: grows with every message cached */
    object *o_probeclient; /* told "setdata" after each cached message; null: none */
    uint8_t o_flags;
#ifndef NDEBUG
    std::atomic<int32_t> o_sending; /* sends in progress, all threads */
#endif
};
static_assert(offsetof(outlet, o_owner) == offsetof(inlet, i_owner));
static_assert(offsetof(outlet, o_next) == offsetof(inlet, i_next));

namespace qor {

/* Symbols the wiring compares against, interned once. */
struct InoutSymbols {
    symbol *bang, *int_, *float_, *list, *anything, *fixfix, *checkin, *monitor;
    symbol *in[10], *ft[10];
    symbol *inlet, *outlet, *obex_container, *jpatcher, *freelinesconnectedto, *userconnect;
    symbol *errordismissed, *willfree, *nobox, *box;
};
extern InoutSymbols g_inout_syms;
extern std::atomic<bool> g_inout_syms_ready;
void inout_syms_init();
/* Every send reads these, so the check stays inline and lock-free. */
inline const InoutSymbols &inout_syms() {
    if (!g_inout_syms_ready.load(std::memory_order_acquire)) [[unlikely]]
        inout_syms_init();
    return g_inout_syms;
}

/* The classes; made on first use. */
qorclass *inlet_class();
qorclass *outlet_class();
qorclass *dll_class();

/* True for a valid object of that class. */
bool is_inlet(const void *x);
bool is_outlet(const void *x);
bool is_obex_container(const void *x);

/* A method as the function type it really has. */
template <typename F> inline F as_fn(method m) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

/* The class flag that marks owners of proxies. */
constexpr int64_t CLASS_FLAG_PROXY_OWNER = 0x400000;

/* The event probe: attaches a client (null detaches) so that the outlet
   caches what it sends from then on; records one message and tells the
   client. Both in outlet_cache.cpp. */
void outlet_cache_setclient(outlet *x, object *client);
void outlet_cache_record(outlet *x, symbol *selector, qlong argc, const atom *argv);

/* The region under which the outlet's connections change: the timer
   critical region of the owner's scheduler. */
critical connection_region(object *owner);

/* Enter and leave the connection region; in debug builds also the check
   that no other thread is sending through the outlet meanwhile. */
void connections_lock(outlet *x);
void connections_unlock(outlet *x);

/* The owner's class name (the inlet owner's for an inlet), for messages. */
const char *wiring_classname(void *x);

/* Adds or removes the outlet's entry in the inlet's feeding-outlet list;
   node null removes. */
void inlet_notify(inlet *x, outlet *o, dll *node);

/* The inlet's connect check: 0 accepts. */
qlong inlet_checkin(inlet *x, symbol *type);

/* Int and float into one element of an inlet chain. */
void inlet_int(inlet *x, qlong value);
void inlet_float(inlet *x, double value);

/* Re-sorts the outlet's connections, under the connection region, by a
   stable insertion sort: a positive cmp(ctx, earlier, later) puts the
   later destination first. */
void outlet_sort_connections(outlet *x, qlong (*cmp)(void *ctx, object *a, object *b), void *ctx);

/* Unlinks an outlet's node from its list and frees it. */
void connection_unlink(outlet *x, dll *node);

/* Grab delivery to one receiver: its outlets stand in for the substitutes
   from `first` on, up to `grab` (or the last), for the length of the call. */
void substmess(object *receiver, outlet *grab, outlet *first, symbol *selector, qlong argc,
               atom *argv);

/* The per-thread delivery record. */
struct DeliveryRecord {
    int64_t depth;
    uintptr_t stacklimit;
    object *overflow_owner;
    int64_t overflowed;
};
static_assert(sizeof(DeliveryRecord) == 32);

/* Sends through an outlet that another thread keeps changing can be seen
   in debug builds: each send of this thread is on this stack. */
struct SendFrame {
    struct outlet *sender;
    SendFrame *outer;
};

#ifndef NDEBUG
void send_frame_push(SendFrame *f);
void send_frame_pop(SendFrame *f);
#endif

/* This thread's record once made; delivery_record() makes it on the
   thread's first call (null only when memory runs out). */
extern __thread DeliveryRecord *t_delivery __attribute__((tls_model("initial-exec")));
DeliveryRecord *delivery_record();

/* Whether the top-level patcher has its outlets turned off. */
bool patcher_outlets_disabled(object *top);
/* Nonzero while some thread unwinds from an overflow or some top-level
   patcher has its outlets disabled. */
extern std::atomic<int32_t> g_insideoverflow;

/* The overflow checks of steps that only run while g_insideoverflow is
   set: true when this send must stop. */
bool delivery_blocked(DeliveryRecord *r, object *owner);
/* Called at the end of the outermost call of a thread that overflowed. */
void delivery_finish_overflow(DeliveryRecord *r);

} // namespace qor
