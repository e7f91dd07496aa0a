/* A minimal external object in plain C: its entry calls back into the host. */
#include "qor/post.h"

__attribute__((visibility("default"))) int ext_main(void *resources) {
    (void)resources;
    post("hello from an external object %d", 42);
    return 0;
}
