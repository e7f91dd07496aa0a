/*
** parameters/hub/parameter_hub_record.h
** The layout of a parameter hub and of its banks, shared by the hub and
** the bank operations.
*/
#pragma once

#include "qor/types.h"

#include <utility>
#include <vector>

struct _dictionary;

/* Eight parameter long names; "-" marks an empty slot. */
struct param_bank {
    qlong index;
    symbol *name;
    symbol *params[8];
    bool filler; // made to close a gap in the numbering
};

struct param_hub {
    object ob;
    object *patcher; // the holder, not owned
    std::vector<param_bank> *banks; // sorted by index, indices 0, 1, 2...
    struct _dictionary *saved;      // what the document kept, written back
};

namespace qor {

inline param_hub *hub_record(object *hub) { return reinterpret_cast<param_hub *>(hub); }

} // namespace qor
