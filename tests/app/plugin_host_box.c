/* The audio engine's side of the plug-in editor's road, as an external
   object box "qortest.pluginhost": made in a patcher, it makes a plug-in
   wrapper over the test bundle's LV2 gain plug-in the way the engine does
   (by name, with its "cant" arguments and itself as the owner), and a
   double click on the box opens the wrapper's editor, as the engine's
   plug-in box does. What the wrapper tells its clients is posted, so that
   the road reads it in the program's output. Only the exported interface
   is used. */
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <stdint.h>

#define M(f) ((method)(void (*)(void))(f))

typedef struct {
    object ob;
    object *wrapper;
} host;

static qorclass *s_class;

static void *host_new(symbol *s, qlong argc, atom *argv) {
    (void)s, (void)argc, (void)argv;
    host *x = (host *)object_alloc(s_class);
    if (!x)
        return NULL;
    x->wrapper = (object *)object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("LV2"),
                                      "gain", (void *)(intptr_t)0, x, "urn:qortest:gain",
                                      (void *)(intptr_t)0);
    if (x->wrapper)
        object_attach_byptr(x, x->wrapper);
    else
        object_error(x, "no plug-in wrapper for the gain plug-in");
    return x;
}

static void host_free(host *x) {
    if (!x->wrapper)
        return;
    object_detach_byptr(x, x->wrapper);
    object_free(x->wrapper);
}

static void host_dblclick(host *x) {
    if (x->wrapper)
        object_method(x->wrapper, gensym("openeditor"), (void *)(intptr_t)0, (void *)(intptr_t)0,
                      (void *)(intptr_t)0);
}

static void *host_notify(host *x, symbol *s, symbol *msg, void *sender, void *data) {
    (void)s, (void)data;
    if (sender == x->wrapper)
        post("qortest.pluginhost: %s", msg->name);
    return NULL;
}

__attribute__((visibility("default"))) void ext_main(void *resources) {
    (void)resources;
    s_class = class_new("qortest.pluginhost", M(host_new), M(host_free), sizeof(host), NULL,
                        ATOM_GIMME, 0);
    class_addmethod(s_class, M(host_dblclick), "dblclick", 0);
    class_addmethod(s_class, M(host_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("box"), s_class);
}
