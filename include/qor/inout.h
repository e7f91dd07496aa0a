/*
** qor/inout.h
** Inlets, outlets, proxies and connection nodes: how objects are wired to
** each other and how a message leaves an outlet for every connection.
**
** Locking rule. Connections change (outlet_add, outlet_rm, outlet_delete,
** freeing an outlet) only inside the timer critical region of the
** scheduler of the outlet's owner; the functions below enter it
** themselves. Sending takes no lock, so a thread that sends from an outlet
** whose connections another thread may change must hold that same region
** while it sends (a scheduler poll does). A receiver may disconnect its
** own connection while it is being served. In debug builds, changing the
** connections of an outlet while another thread is sending through it
** without the region stops the program with a message.
*/
#ifndef QOR_INOUT_H
#define QOR_INOUT_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct inlet inlet;
typedef struct outlet outlet;
typedef struct dll dll;
typedef struct proxy proxy;

/* Bits of a connection node's monitor flags. */
#define DLL_FLAG_MONITOR 0x1    /* a monitor is stored under "monitor" */
#define DLL_FLAG_BREAKPOINT 0x2 /* the message debugger stops here */

/* Inlets. A null owner is allowed. An inlet with a declared selector
   passes only that message (converting int and float into each other) to
   the destination's method named by the method selector; without one it
   passes everything on. */

/* Puts the new inlet first in the owner's chain: inlets made this way are
   made from the rightmost to the leftmost. */
QOR_API inlet *c_inlet_new(void *owner, void *destination, symbol *selector, symbol *methodname);
QOR_API inlet *inlet_append(void *owner, void *destination, symbol *selector, symbol *methodname);
/* After the previous inlet; a null previous inlet means c_inlet_new. */
QOR_API inlet *inlet_insert_after(void *owner, void *destination, symbol *selector,
                                  symbol *methodname, inlet *previous);
/* Frees the patch lines ending at the inlet, then the inlet. */
QOR_API void inlet_delete(inlet *x);
QOR_API void inlet_to(inlet *x, void *destination);
/* Links the outlet that is the inlet's destination back to the inlet. */
QOR_API void inlet_chain(inlet *x);
/* Inlets of the object, its leftmost included unless its class has none;
   0 while it has only an extension container. */
QOR_API qlong inlet_count(void *owner);
/* 0: the object itself; n: the n-th element of its chain; null past the
   end and while it has only an extension container. */
QOR_API void *inlet_nth(void *owner, qlong n);

/* Outlets. The declared type ("bang", "int", "float", "list", any other
   selector, or null for anything) decides what may be connected. */

/* Puts the new outlet first: outlets made this way go right to left. */
QOR_API outlet *c_outlet_new(void *owner, symbol *type);
QOR_API outlet *outlet_append(void *owner, symbol *ignored, symbol *type);
/* After the previous outlet; first when it is null. */
QOR_API outlet *outlet_insert_after(void *owner, symbol *ignored, symbol *type, outlet *previous);
/* Frees the patch lines leaving the outlet, then the outlet. */
QOR_API void outlet_delete(outlet *x);
/* 0 stops the outlet from sending; nonzero lets it send again. */
QOR_API void outlet_enable(outlet *x, qlong on);
QOR_API qlong outlet_count(void *owner);
/* 0: the leftmost; null past the end. */
QOR_API outlet *outlet_nth(void *owner, qlong n);

/* Connections */

/* 0 when connected, nonzero when refused (with a message saying why). */
QOR_API qerr outlet_add(outlet *x, void *destination);
QOR_API void outlet_rm(outlet *x, void *destination);
/* 1 when outlet_add would connect; adds nothing and posts nothing. */
QOR_API qlong outlet_canadd(outlet *x, void *destination);
/* 1 when a connection goes to the object or to one of its inlets. */
QOR_API qlong outlet_connected(outlet *x, void *object);
/* The destination of the first connection, or null. */
QOR_API void *outlet_get(outlet *x);
/* The 0-based place of the connection in delivery order; -1 for none. */
QOR_API qlong outlet_getorder(outlet *x, void *destination);
QOR_API qlong outlet_hasmultipleconnections(outlet *x);
/* Attaches (or detaches) a monitor on the connection to the destination;
   the monitor is told "monitor" with every message and is not owned. */
QOR_API void outlet_addmonitor(outlet *x, void *monitor, void *destination, symbol *key,
                               qlong flags);
QOR_API void outlet_removemonitor(outlet *x, void *destination, symbol *key, qlong flags);
/* Tells the owners feeding this outlet ("userconnect") that it changed. */
QOR_API void outlet_notify(outlet *x);
/* Calls the method directly on the owner of every connected inlet whose
   owner is of the named class. */
QOR_API void outlet_msg(outlet *x, symbol *classname, symbol *selector, qlong argc, atom *argv);

/* Sending: 1 when the message went out, 0 when it was blocked. */

QOR_API qlong outlet_bang(outlet *x);
QOR_API qlong outlet_int(outlet *x, qlong value);
QOR_API qlong outlet_float(outlet *x, double value);
QOR_API qlong outlet_list(outlet *x, symbol *selector, qlong argc, atom *argv);
QOR_API qlong outlet_anything(outlet *x, symbol *selector, qlong argc, atom *argv);
/* Like outlet_anything, without falling back on "anything" methods. */
QOR_API qlong outlet_anything_exact(outlet *x, symbol *selector, qlong argc, atom *argv);
/* Sends the message to each receiver with its outlets replaced by the
   substitute outlets from the first one on (grab delivery). */
QOR_API qlong outlet_substmess(outlet *x, outlet *firstsubstitute, symbol *selector, qlong argc,
                               atom *argv);
/* Grab delivery through every connected outlet. */
QOR_API qlong outlet_fanmess(outlet *x, outlet *firstsubstitute, symbol *selector, qlong argc,
                             atom *argv);

/* Delivery support */

/* A list to one object: its "list" method, else spread over its inlets
   right to left and the first atom to its own method. */
QOR_API void stdlist(object *x, symbol *selector, qlong argc, atom *argv);
/* The object's "int" method with the value truncated. */
QOR_API void stdfloat(object *x, double value);
/* Reports that the object does not understand the selector. */
QOR_API void nomess(object *x, symbol *selector);
/* The outermost patcher the object is in, or null. */
QOR_API object *object_top_patcher(void *x);
/* The same, asking the first receiver of the object's first outlet when
   the object itself is in no patcher. */
QOR_API object *object_top_patcher_with_fallback(void *x);
/* Turns off every outlet of the object's top-level patcher until the user
   acknowledges the stack-overflow message. */
QOR_API void object_patcher_disableoutlets(void *x);
/* Frees the calling thread's delivery record. */
QOR_API void outlet_thread_destroy(void);
QOR_API void outlet_cache_init(void);
/* Copies the outlet's event-probe cache: the selector, up to *argc atoms
   into *argv (all of them into a new array the caller frees when *argv is
   null or *argc is 0) and the counter; returns whether it holds data. */
QOR_API qlong outlet_cache_getdata(outlet *x, symbol **selector, qlong *argc, atom **argv,
                                   qlong *counter);

/* Proxies: an extra inlet whose messages reach the owner's own methods,
   with the inlet number readable during the call. The number field, when
   given, is written with the inlet number for the duration of each call. */

QOR_API void proxy_initclass(void);
QOR_API proxy *proxy_new(void *owner, qlong inletnum, qlong *numberfield);
QOR_API proxy *proxy_append(void *owner, qlong inletnum, qlong *numberfield);
/* After the previous proxy's inlet; first when it is null. */
QOR_API proxy *proxy_insert(void *owner, qlong inletnum, qlong *numberfield, proxy *previous);
/* For an inlet that exists (or none): the inlet now delivers to the proxy. */
QOR_API proxy *proxy_new_forinlet(void *owner, qlong inletnum, qlong *numberfield, inlet *in);
/* Gives the proxy another inlet and returns the one it held. */
QOR_API inlet *proxy_setinletptr(proxy *x, inlet *in);
QOR_API inlet *proxy_getinletptr(proxy *x);
QOR_API void proxy_delete(proxy *x);
/* The inlet number of the proxy call running on this thread for the
   owner; 0 outside such a call. */
QOR_API qlong proxy_getinlet(object *owner);
/* Hide and restore the inlet number while the owner sends. */
QOR_API qlong proxy_enteroutlet_formaster(object *owner);
QOR_API void proxy_exitoutlet_formaster(object *owner, qlong saved);

/* Connection nodes */

QOR_API void dll_initclass(void);
/* A node linked in after prev (when given). */
QOR_API dll *dll_new(dll *prev);
/* Unlinks the node from its neighbours. */
QOR_API void dll_free(dll *x);
/* Replaces the node's flags and stores the monitor under the key. */
QOR_API void dll_addentry(dll *x, qlong flags, symbol *key, void *monitor);
QOR_API void dll_removeentry(dll *x, qlong flags, symbol *key);
/* Sends the key as a message with the three words to what the key holds. */
QOR_API void dll_notify(dll *x, symbol *key, void *a, void *b, void *c);

QOR_END_DECLS

#endif
