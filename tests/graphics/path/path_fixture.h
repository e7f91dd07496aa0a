#pragma once
// Reading a context's current path back as element records, in path
// space, for the path tests.

#include "../context/context_fixture.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor::test {

inline std::vector<t_jgraphics_pathelem> path_elements(t_jgraphics *g) {
    t_jpath *copy = jgraphics_copy_path(g);
    t_jgraphics_pathelem *elems = nullptr;
    const qlong count = jgraphics_path_getpathelems(copy, &elems);
    std::vector<t_jgraphics_pathelem> out(elems, elems + count);
    sysmem_freeptr(elems);
    jgraphics_path_destroy(copy);
    return out;
}

struct Extents {
    double x1, y1, x2, y2;
};

inline Extents extents(t_jgraphics *g) {
    Extents e{};
    jgraphics_fill_extents(g, &e.x1, &e.y1, &e.x2, &e.y2);
    return e;
}

} // namespace qor::test
