/*
** windows/menubar/jm_record.h
** The native menu record: one record type serves as a menu (its text is
** the title) and as an item of a menu (its text is the item's). A menu
** owns its items; an item only links the submenu it opens.
*/
#pragma once

#include "qor/linklist.h"
#include "qor/types.h"

#include <cstdint>

struct _jm {
    object m_ob;
    linklist *m_items;   /* the item records, owned */
    symbol *m_text;      /* title or item text; empty for a separator */
    char m_separator;    /* 0 when made */
    char m_enabled;      /* 1 when made */
    char m_checked;      /* 0 when made */
    char m_header;       /* 0 when made: a section header item */
    int64_t m_cmdid;     /* 0: no command */
    struct _jm *m_submenu; /* not owned; cleared when it is freed */
    object *m_reference; /* the owner, not owned */
};
typedef struct _jm t_jm;
