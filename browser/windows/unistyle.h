/*
** browser/windows/unistyle.h
** The style record of one kind of documentation browser window: the kind,
** a copy of its window rectangle, the rectangle it mirrors, a colour.
*/
#pragma once

#include "qor/types.h"

struct UniStyle {
    object ob;
    symbol *kind;
    double rect[4];
    double *mirrors; // the kind's process-wide rectangle
    double color[4];
};

// A new record (class "unistyle", never registered by name) in white.
UniStyle *unistyle_new(symbol *kind, double *mirrors);
