/*
** runtime/workspace/workspace_record.h
** The workspace object's layout, shared by the files of this topic.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/qelem.h"

#include <cstdint>

struct qorworkspace {
    object ob;
    dictionary *data;
    linklist *clients;
    linklist *spare; // made and freed with the object, not used otherwise
    qelem *changetask;
    int32_t restoredepth;
    char restoreflag;
    char quitting;
    dictionary *keptcopy;
};
