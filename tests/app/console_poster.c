/* An extension that posts to the console from a worker thread of its
   own, as soon as it is loaded at start-up: plain posts, errors, and a
   row of its object that shows a value beside it. The console window
   that start-up shows must list them all. Only the exported interface is
   used. */
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <stdio.h>

typedef struct {
    object ob;
} poster;

static qorclass *s_class;

/* The object and value a kind-4 row shows. */
static void poster_info(poster *x, object **ob, qlong *value) {
    (void)x;
    (void)ob;
    *value = 42;
}

static void *post_rows(void *arg) {
    poster *x = (poster *)arg;
    char text[64];
    int i;
    for (i = 0; i < 6; ++i) {
        snprintf(text, sizeof text, "posted from a worker, row %d", i);
        object_poststring(x, i % 3 == 1 ? 1 : 0, POST_FLAGS_FORMATTED, text);
    }
    object_poststring(x, 4, POST_FLAGS_FORMATTED, "a row with a value");
    return NULL;
}

/* Extensions load before the console is made: the thread starts once
   start-up is over and the main loop runs. */
static void start_posting(void *x, symbol *s, short argc, atom *argv) {
    systhread thread = NULL;
    (void)s;
    (void)argc;
    (void)argv;
    if (systhread_create(post_rows, x, 0, 0, 0, &thread) == 0)
        systhread_join(thread, NULL);
}

__attribute__((visibility("default"))) void ext_main(void *resources) {
    poster *x;
    (void)resources;
    s_class = class_new("qortest_console_poster", NULL, NULL, sizeof(poster), NULL, 0);
    class_addmethod(s_class, (method)(void (*)(void))poster_info, "info", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_class);
    x = (poster *)object_alloc(s_class);
    if (!x)
        return;
    defer_low(x, start_posting, NULL, 0, NULL);
}
