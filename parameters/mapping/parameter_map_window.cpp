/*
** parameters/mapping/parameter_map_window.cpp
** The mappings window of a table.
*/
#include "parameters/mapping/parameter_map_record.h"

namespace qor::mapping {

object *table_window(parameter_map *) { return nullptr; }

void open_window(parameter_map *x) { table_window(x); }

} // namespace qor::mapping

extern "C" object *parameter_map_showmappings(object *patcher) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    return x ? qor::mapping::table_window(x) : nullptr;
}
