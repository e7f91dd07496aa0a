#include "support/x_error_handler.h"

#include <dlfcn.h>

namespace qor::test {

void ignore_x_errors() {
    // Reached through the loader: the outsiders' program links no X
    // library, and the library stays loaded, as the handler lives in it.
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        return;
    using Handler = int (*)(void *, void *);
    auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetErrorHandler"));
    if (set)
        set([](void *, void *) { return 0; });
}

} // namespace qor::test
