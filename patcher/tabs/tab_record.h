/*
** patcher/tabs/tab_record.h
** The tab record's layout, shared by the record and the host's list.
*/
#pragma once

#include "qor/types.h"

struct patchertabimpl {
    object t_ob;
    object *tabpatcher; /* "tabpatcher": the patcher the tab shows */
    object *host;       /* whose list holds the record; null in none */
    qlong value;        /* 0 none, 1 parent, 2 top-level; the root tab: 1 when shown */
    object *watched;    /* the holding box, attached to once */
    bool root;          /* the host's own tab, showing the host itself */
};

namespace qor {

/* x as a tab record, or null. */
patchertabimpl *tab_record(void *x);

} // namespace qor
