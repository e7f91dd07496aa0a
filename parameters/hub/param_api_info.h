// The answer a hub gives for one parameter found by its long name.
#pragma once

#include "qor/types.h"

struct param_api_info {
    object *obj;
    symbol *longname;
    symbol *shortname;
    long type;
    double min;
    double max;
};
