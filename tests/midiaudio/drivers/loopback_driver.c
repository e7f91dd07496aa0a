/* A MIDI driver as another party would write one: a C external of the
   "mididrivers" folder that knows the layer only through the public
   headers. One input port and one output port made in "setup"; what is
   sent on the output goes to a thread of its own, which queues it on the
   input, as a device's own thread would. "createinport" makes an input,
   "deleteinport" removes it, "saveprefs" adds a line for "#MD", which
   "remember" answers when read back, and "portenable" is posted. */
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <pthread.h>
#include <string.h>

/* Loops MIDI bytes from an output port back to an input port through a fixed ring and a thread of
   the driver's own. loop_new starts the thread before loop_setup makes the ports, so the input
   pointer is null at first. loop_send fills the ring, and loop_thread empties it into the layer.
   One lock guards the ring indices, the stop flag and the input pointer. loop_free calls loop_stop
   first, since the thread must be joined before the lock and the condition are destroyed. */
enum { QUEUE_SIZE = 4096 };

/* The driver base must stay the first member: the layer hands over a struct object pointer, and
   loop_send casts it straight to this type. */
typedef struct {
    t_mididriver base;
    t_midiportinfo *in;
    pthread_t thread;
    int running;
    pthread_mutex_t lock;
    pthread_cond_t wake;
    /* A note on 0x93 64 90 is held as 3, 0x93, 64, 90. */
    unsigned char queue[QUEUE_SIZE][4]; /* count, then up to 3 bytes */
    /* head is the next slot to write and tail the next to read. Equal indices mean empty, so one
       slot stays unused and at most 4095 messages wait. */
    int head, tail;
    int stopping;
} loopdriver;

static qorclass *s_class;

static void *loop_thread(void *arg) {
    loopdriver *x = (loopdriver *)arg;
    pthread_mutex_lock(&x->lock);
    for (;;) {
        /* A condition wait may return without a signal, so the state is tested again after each
           wake. */
        while (x->head == x->tail && !x->stopping)
            pthread_cond_wait(&x->wake, &x->lock);
        /* Stopping ends the loop only once the ring is empty, so messages queued before the stop
           are still passed on. */
        if (x->head == x->tail && x->stopping)
            break;
        unsigned char message[4];
        memcpy(message, x->queue[x->tail], 4);
        x->tail = (x->tail + 1) % QUEUE_SIZE;
        /* Read under the lock, because setup and deleteinport change this field from outside the
           thread. */
        t_midiportinfo *in = x->in;
        pthread_mutex_unlock(&x->lock);
        /* Without an input the message has already left the ring and is simply discarded. The lock
           is not held during the call, so loop_send can go on queueing. */
        if (in)
            sysmidi_enqbigpacket(in, message + 1, message[0], 1, 0.0);
        pthread_mutex_lock(&x->lock);
    }
    pthread_mutex_unlock(&x->lock);
    return 0;
}

static void loop_send(struct object *driver, t_midiportinfo *port, qlong count, qlong b1,
                      qlong b2, qlong b3) {
    loopdriver *x = (loopdriver *)driver;
    (void)port;
    /* A slot has room for three bytes, so any other count is dropped here. */
    if (count < 1 || count > 3)
        return;
    pthread_mutex_lock(&x->lock);
    int next = (x->head + 1) % QUEUE_SIZE;
    /* With the ring full, or the driver stopping, the message is dropped without a word; the
       sender never waits for room. */
    if (next != x->tail && !x->stopping) {
        unsigned char *slot = x->queue[x->head];
        slot[0] = (unsigned char)count;
        slot[1] = (unsigned char)b1;
        slot[2] = (unsigned char)b2;
        slot[3] = (unsigned char)b3;
        x->head = next;
        pthread_cond_signal(&x->wake);
    }
    pthread_mutex_unlock(&x->lock);
}

static void *loop_new(void) {
    loopdriver *x = (loopdriver *)object_alloc(s_class);
    if (!x)
        return 0;
    x->base.name = gensym("loopback");
    x->base.send = loop_send;
    x->in = 0;
    x->head = x->tail = 0;
    x->stopping = 0;
    pthread_mutex_init(&x->lock, 0);
    pthread_cond_init(&x->wake, 0);
    /* Remembers whether there is a thread at all, since loop_stop may join only one that was
       really started. */
    x->running = pthread_create(&x->thread, 0, loop_thread, x) == 0;
    /* The layer is named while its drivers are made. */
    if (!gensym("#SM_DI")->thing)
        post("loopback: made without the layer");
    return x;
}

/* Runs for the "stop" message and again from loop_free. Clearing running after the join keeps the
   second call from joining the same thread twice. */
static void loop_stop(loopdriver *x) {
    pthread_mutex_lock(&x->lock);
    x->stopping = 1;
    pthread_cond_signal(&x->wake);
    pthread_mutex_unlock(&x->lock);
    if (x->running)
        pthread_join(x->thread, 0);
    x->running = 0;
}

static void loop_free(loopdriver *x) {
    loop_stop(x);
    pthread_cond_destroy(&x->wake);
    pthread_mutex_destroy(&x->lock);
}

static void loop_info(loopdriver *x) { x->base.usable = 1; }

static void loop_setup(loopdriver *x, struct object *layer) {
    (void)layer;
    const qlong flags = SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED;
    t_midiportinfo *in =
        sysmidi_createport(sysmidi_uniqueid(), 0, gensym("Loop In"), &x->base.ob, 1, flags);
    /* The thread has been running since loop_new, so the new input is published under the lock. */
    pthread_mutex_lock(&x->lock);
    x->in = in;
    pthread_mutex_unlock(&x->lock);
    sysmidi_createport(sysmidi_uniqueid(), 0, gensym("Loop Out"), &x->base.ob, 0, flags);
}

static void loop_portenable(loopdriver *x, t_midiportinfo *port, qlong previous) {
    (void)x;
    post("loopback: portenable %s %ld -> %d", port->name->name, (long)previous, port->enabled);
}

/* The new port does not replace x->in: looped bytes go on arriving at "Loop In". */
static void loop_createinport(loopdriver *x, symbol *s, qlong argc, atom *argv) {
    (void)s;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        sysmidi_createport(sysmidi_uniqueid(), 0, atom_getsym(argv), &x->base.ob, 1,
                           SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED | SYSMIDI_PORT_BYMESSAGE);
}

/* Removing the looped input clears the pointer, after which the thread discards what it takes from
   the ring. The result of 1 tells the layer that the port may go. */
static void loop_deleteinport(loopdriver *x, t_midiportinfo *port, qlong isinput,
                              int16_t *result) {
    (void)isinput;
    pthread_mutex_lock(&x->lock);
    if (port == x->in)
        x->in = 0;
    pthread_mutex_unlock(&x->lock);
    *result = 1;
}

static void loop_saveprefs(loopdriver *x, symbol *receiver, binbuf *b) {
    (void)x;
    /* "ssl" stands for two symbols and a long, giving a line of receiver, "remember" and 7, which
       loop_remember posts when it is read back. */
    binbuf_vinsert(b, "ssl", receiver, gensym("remember"), (qlong)7);
}

static void loop_remember(loopdriver *x, qlong n) {
    (void)x;
    post("loopback: remember %ld", (long)n);
}

__attribute__((visibility("default"))) void ext_main(void *resources) {
    (void)resources;
    s_class = class_new("qortest_loopdriver", (method)loop_new, (method)loop_free,
                        sizeof(loopdriver), (method)0, 0);
    class_addmethod(s_class, (method)loop_info, "mididriverinfo", 0);
    class_addmethod(s_class, (method)loop_setup, "setup", ATOM_CANT, 0);
    class_addmethod(s_class, (method)loop_stop, "stop", 0);
    class_addmethod(s_class, (method)loop_portenable, "portenable", ATOM_CANT, 0);
    class_addmethod(s_class, (method)loop_createinport, "createinport", ATOM_GIMME, 0);
    class_addmethod(s_class, (method)loop_deleteinport, "deleteinport", ATOM_CANT, 0);
    class_addmethod(s_class, (method)loop_saveprefs, "saveprefs", ATOM_CANT, 0);
    class_addmethod(s_class, (method)loop_remember, "remember", ATOM_LONG, 0);
    class_register(gensym("nobox"), s_class);
}
