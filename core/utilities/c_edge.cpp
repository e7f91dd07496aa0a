/*
** core/utilities/c_edge.cpp
** The bug line of the C edge, guarded so that a console that itself fails
** while posting it neither throws nor loops.
*/
#include "core/utilities/c_edge.h"

#include "qor/post.h"

namespace qor {

void edge_report(const char *what) noexcept {
    static thread_local bool reporting = false;
    if (reporting)
        return;
    reporting = true;
    try {
        bug("unexpected failure inside the library: %s", what ? what : "unknown exception");
    } catch (...) {
        // Nothing more can be said without the console that just failed.
    }
    reporting = false;
}

} // namespace qor
