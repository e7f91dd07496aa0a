/*
** qor/quickmap.h
** The two-way map: pairs of pointers found from either side, held by
** reference (nothing the map holds is ever freed by it).
*/
#ifndef QOR_QUICKMAP_H
#define QOR_QUICKMAP_H

#include "qor/hashtab.h"

QOR_BEGIN_DECLS

struct _quickmap {
    object m_ob;
    hashtab *m_forward;  /* first key to second key */
    hashtab *m_backward; /* second key to first key */
};
typedef struct _quickmap quickmap;

QOR_API quickmap *quickmap_new(void);
QOR_API void quickmap_free(quickmap *x);
QOR_API void quickmap_add(quickmap *x, void *key1, void *key2);
QOR_API void quickmap_drop(quickmap *x, void *key1, void *key2);
QOR_API qerr quickmap_lookup_key1(quickmap *x, void *key1, void **key2);
QOR_API qerr quickmap_lookup_key2(quickmap *x, void *key2, void **key1);
QOR_API void quickmap_readonly(quickmap *x, qlong readonly);

/* Makes the class "quickmap" and registers it in "nobox" (once). */
QOR_API void quickmap_initclass(void);

QOR_END_DECLS

#endif
