#pragma once
// The rows of a data view's section in the order it keeps them, as the
// row numbers the test boxes use for references.
#include "qor/jdataview.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <vector>

namespace qor::test {

inline std::vector<intptr_t> rows_of(t_jdataview *dv, qlong section) {
    qlong count = 0;
    t_rowref *all = jdataview_section_getallrows(dv, jdataview_getnthsection(dv, section), &count);
    std::vector<intptr_t> out;
    for (qlong i = 0; i < count; i++)
        out.push_back(reinterpret_cast<intptr_t>(all[i]));
    if (all)
        sysmem_freeptr(all);
    return out;
}

} // namespace qor::test
