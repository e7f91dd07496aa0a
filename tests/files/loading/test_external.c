/* An external object in plain C for the loading tests. One source, built
   as several files: the entry it offers (or none) and whether it refers to
   a function no program defines are chosen when it is compiled. Its class
   is named after the file, and registers in the "box" namespace. */
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

typedef struct {
    object ob;
    qlong value;
} test_external;

static qorclass *s_class;

static void *test_external_new(symbol *s, qlong argc, atom *argv) {
    (void)s;
    (void)argc;
    (void)argv;
    test_external *x = (test_external *)object_alloc(s_class);
    if (x)
        x->value = 42;
    return x;
}

static void define_class(void) {
    symbol *installing = gensym("#I")->thing ? (symbol *)gensym("#I")->thing : gensym("");
    post("%s: installing %s", QOR_EXTERNAL_NAME, installing->name);
    s_class = class_new(QOR_EXTERNAL_NAME, (method)test_external_new, (method)0,
                        sizeof(test_external), (method)0, ATOM_GIMME, 0);
    class_register(gensym("box"), s_class);
}

#if defined(QOR_UNRESOLVED)
extern void qor_function_nobody_defines(void);
#endif

#if defined(QOR_EXT_MAIN) || defined(QOR_UNRESOLVED)
__attribute__((visibility("default"))) void ext_main(void *resources) {
    (void)resources;
#if defined(QOR_UNRESOLVED)
    qor_function_nobody_defines();
#endif
    define_class();
}
#elif defined(QOR_MAIN_ONLY)
__attribute__((visibility("default"))) void main(void *resources) {
    (void)resources;
    define_class();
}
#else
__attribute__((visibility("default"))) void something_else(void) { define_class(); }
#endif
