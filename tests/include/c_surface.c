/* The whole C surface as an external object sees it: the address of every
   function the program hands the API framework and of every one it
   exports beside them, taken from the two lists the framework and the
   link are made from, so that a name missing from the public headers
   fails this file's compile and one missing from the exports fails its
   link (or its load, with every symbol bound at once). Its entry then
   calls a few families through those exports (posting, symbols, a
   dictionary, a clock) and posts one line that says what answered.
   The public headers come in through all_headers.h, one include a header
   of include/qor, and nothing else. */
#include "all_headers.h"

#include <stddef.h>

typedef void (*surface_function)(void);

struct surface_entry {
    const char *name;
    surface_function function;
};

/* A name handed over a second time is the same function: once is enough. */
#define QOR_GROUP(number, group, count)
#define QOR_GROUP_END(number, group)
#define QOR_SLOT(fn) {#fn, (surface_function)fn},
#define QOR_SLOT_AGAIN(fn)
#define QOR_EXPORTED(fn) {#fn, (surface_function)fn},

static const struct surface_entry s_surface[] = {
#include QOR_SLOT_LIST
#include QOR_EXPORTED_LIST
};

#undef QOR_GROUP
#undef QOR_GROUP_END
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_EXPORTED

#define SURFACE_COUNT (sizeof s_surface / sizeof s_surface[0])

typedef struct {
    object ob;
} surface_box;

static qorclass *s_class;
static qorclock *s_clock;
static size_t s_bound;
static qlong s_stored;

/* Addresses that came out null: a name this program does not define. */
static size_t count_bound(void) {
    size_t i, bound = 0;
    for (i = 0; i < SURFACE_COUNT; ++i) {
        if (s_surface[i].function)
            ++bound;
        else
            error("qortest.csurface: %s is not defined", s_surface[i].name);
    }
    return bound;
}

/* A symbol is one record a text, whoever asks. */
static int symbols_answer(void) {
    symbol *a = gensym("qortest.csurface");
    return a == gensym("qortest.csurface") && a != gensym("qortest.other") && a->name &&
           a->name[0] == 'q';
}

/* A dictionary keeps what it was given until it is freed. */
static qlong dictionary_roundtrip(qlong value) {
    dictionary *d = dictionary_new();
    qlong read = -1;
    if (!d)
        return -1;
    if (dictionary_appendlong(d, gensym("count"), value) != QERR_NONE ||
        dictionary_getlong(d, gensym("count"), &read) != QERR_NONE)
        read = -1;
    object_free(d);
    return read;
}

/* The clock fires on the program's scheduler: the last word is said
   from inside the program's own time. */
static void clock_fired(void *owner) {
    (void)owner;
    post("qortest.csurface: %ld of %ld functions bound, symbols %s, dictionary kept %ld, "
         "clock fired",
         (long)s_bound, (long)SURFACE_COUNT, symbols_answer() ? "agree" : "DISAGREE",
         (long)s_stored);
}

static void *surface_new(symbol *s, qlong argc, atom *argv) {
    (void)s, (void)argc, (void)argv;
    return object_alloc(s_class);
}

__attribute__((visibility("default"))) void ext_main(void *resources) {
    (void)resources;
    s_class = class_new("qortest.csurface", (method)(void (*)(void))surface_new, NULL,
                        sizeof(surface_box), NULL, ATOM_GIMME, 0);
    class_register(gensym("box"), s_class);
    s_bound = count_bound();
    s_stored = dictionary_roundtrip((qlong)SURFACE_COUNT);
    s_clock = clock_new(NULL, clock_fired);
    if (s_clock)
        clock_delay(s_clock, 1);
    else
        error("qortest.csurface: no clock");
}
