/*
** tests/support/context_numbering.h
** Context numbering of "---" names switched on with a number for one scope,
** and back off after.
*/
#pragma once

#include "qor/utils.h"

class ContextNumbering {
public:
    explicit ContextNumbering(qlong number) {
        utils_setcontext(nullptr, number);
        utils_usecontext(1);
    }
    ~ContextNumbering() {
        utils_usecontext(0);
        utils_setcontext(nullptr, 0);
    }
    ContextNumbering(const ContextNumbering &) = delete;
    ContextNumbering &operator=(const ContextNumbering &) = delete;
};
