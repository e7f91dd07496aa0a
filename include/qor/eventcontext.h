/*
** qor/eventcontext.h
** Event contexts: a per-thread stack of records saying what caused the
** work in progress (start-up, the user interface, a queue, a clock, ...);
** the event reporter and the global event notifier; user gestures, an
** open mouse gesture whose subscribers are called once when it ends.
*/
#ifndef QOR_EVENTCONTEXT_H
#define QOR_EVENTCONTEXT_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* What caused the work. Codes above EVENTCONTEXT_LOADING are reported as
   "class_other". */
enum eventcontext_kind {
    EVENTCONTEXT_UNKNOWN = 0,
    EVENTCONTEXT_STARTUP = 1,
    EVENTCONTEXT_UI = 2,
    EVENTCONTEXT_QUEUE = 3,     /* a main-queue element */
    EVENTCONTEXT_SCHEDULER = 4, /* a clock */
    EVENTCONTEXT_SYSQUEUE = 5,  /* a redraw element */
    EVENTCONTEXT_AUDIO = 6,
    EVENTCONTEXT_MIDI = 7,
    EVENTCONTEXT_LOADING = 8,
    EVENTCONTEXT_PARAMETER = 9,
    EVENTCONTEXT_PASTE = 10, /* also: loading from the collective of the patcher in data */
    EVENTCONTEXT_TRANSPORT = 11,
    EVENTCONTEXT_HELP = 12,
    EVENTCONTEXT_BACKGROUND = 14,
    EVENTCONTEXT_MAPPING = 16
};

/* Refinements of the kind. */
enum eventcontext_variant {
    EVENTCONTEXT_VARIANT_NONE = 0,
    EVENTCONTEXT_VARIANT_COMMAND = 0x100,
    EVENTCONTEXT_VARIANT_COMMAND_ASYNC = 0x101, /* the menu model's deferred update */
    EVENTCONTEXT_VARIANT_MOUSE = 0x200,
    EVENTCONTEXT_VARIANT_KEYBOARD = 0x300,
    EVENTCONTEXT_VARIANT_ENTERTEXT = 0x301,
    EVENTCONTEXT_VARIANT_PAINT = 0x302,
    EVENTCONTEXT_VARIANT_WINDOW = 0x303,
    EVENTCONTEXT_VARIANT_SNAPSHOT = 0x304,
    EVENTCONTEXT_VARIANT_CONSTRUCTION = 0x400, /* a patcher being built */
    EVENTCONTEXT_VARIANT_LOADBANG = 0x401,
    EVENTCONTEXT_VARIANT_QORTILDE = 0x402,
    EVENTCONTEXT_VARIANT_QDEV = 0x403,
    EVENTCONTEXT_VARIANT_MAPPING = 0x1000,
    EVENTCONTEXT_VARIANT_PARAMETER_FIRST = 0x10000900,
    EVENTCONTEXT_VARIANT_PARAMETER_LAST = 0x10000906
};

/* Records of the pool before contexts come from the heap. */
#define EVENTCONTEXT_POOL_SIZE 256

typedef struct eventcontext {
    qlong kind;
    qlong variant;
    void *data;                    /* depends on the kind, e.g. the window peer of a UI event */
    void *object;                  /* the object the work is for, or null */
    qlong serial;                  /* one per record made, process-wide */
    struct eventcontext *previous; /* current on this thread before this one */
    int32_t inuse;                 /* pool records: 1 while claimed */
} eventcontext;

/* Clears the pool; early start-up, before any context is open. */
QOR_API void eventcontext_startup(void);
/* A record with those fields and the next serial, not made current. */
QOR_API eventcontext *eventcontext_new(qlong kind, qlong variant, void *data, void *object);
QOR_API void eventcontext_free(eventcontext *context);
/* Pushes a new record on the calling thread's stack and answers it. */
QOR_API eventcontext *eventcontext_begin(qlong kind, qlong variant, void *data, void *object);
/* Makes the context (null allowed) current; answers the one it replaces.
   The caller keeps ownership of both. */
QOR_API eventcontext *eventcontext_set(eventcontext *context);
/* Pops and frees the calling thread's current context, if any. */
QOR_API void eventcontext_end(void);
QOR_API eventcontext *eventcontext_get(void);
/* Clears the object of every context on the calling thread's stack that
   names it; called as the object is freed. */
QOR_API void eventcontext_purge(void *object);

/* Registers the "eventreporter" box class; end of start-up proper. */
QOR_API void eventreporter_init(void);
/* Makes the one "##global_eventnotifier##" object, bound to the symbol
   "##eventnotifier##"; 1 when it exists afterwards, else 0. */
QOR_API qlong global_eventnotifier_init(void);

/* User gestures */

typedef void (*usergesture_fn)(void *data);

/* A subscriber: called once with its data when the gesture ends. */
typedef struct usergesture_subscriber {
    usergesture_fn function;
    void *data;
} usergesture_subscriber;

typedef struct usergesture {
    uint64_t id;
    struct _linklist *subscribers; /* owns its copies; made on first use */
} usergesture;

/* Opens a gesture on the calling thread; one still open is replaced
   without being ended. */
QOR_API usergesture *usergesture_begin(uint64_t id);
QOR_API void usergesture_set(usergesture *gesture);
QOR_API usergesture *usergesture_get(void);
QOR_API qlong usergesture_isopen(uint64_t id);
/* Calls the subscribers in the order they came, then frees the gesture. */
QOR_API void usergesture_end(void);
/* 1 when a copy of the pair was appended, 0 when an equal pair was there
   (or the gesture or pair is missing). */
QOR_API qlong usergesture_add_subscriber_unique(usergesture *gesture,
                                                const usergesture_subscriber *pair);
/* Adds to the calling thread's current gesture; 0 when none is open. */
QOR_API qlong usergesture_add_live_undo_subscriber(usergesture_fn function, void *data);

QOR_END_DECLS

#endif
