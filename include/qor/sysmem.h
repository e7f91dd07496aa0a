/*
** qor/sysmem.h
** Memory blocks (size-tagged), relocatable handles and the small-block heap.
*/
#ifndef QOR_SYSMEM_H
#define QOR_SYSMEM_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Tags a block header may carry; release accepts both. */
#define SYSMEM_TAG_LARGE ((uint64_t)0x4C415247) /* 'LARG' */
#define SYSMEM_TAG_SMALL ((uint64_t)0x534D414C) /* 'SMAL' */

/* Blocks */
QOR_API void *sysmem_newptr(qlong size);
QOR_API void *sysmem_newptrclear(qlong size);
QOR_API qlong sysmem_ptrsize(void *block);
QOR_API void *sysmem_resizeptr(void *block, qlong newsize);
QOR_API void *sysmem_resizeptrclear(void *block, qlong newsize);
QOR_API qerr sysmem_freeptr(void *block);
QOR_API void sysmem_copyptr(const void *src, void *dst, qlong bytes);
QOR_API void *getbytes(qlong size);
QOR_API void freebytes(void *block, qlong size);

struct qorclass;
/* Calls the class's destructor (when it has one) with x, then releases x's
   block; no notification, extension or registration work. */
QOR_API void freeraw(object *x, struct qorclass *c);

/* Relocatable handles. A locked handle's data stays where it is. */
#define SYSMEM_HANDLE_LOCKED 0x80

QOR_API handle sysmem_newhandle(qlong size);
QOR_API handle sysmem_newhandleclear(qlong size);
QOR_API qlong sysmem_handlesize(handle h);
/* 0, or the platform's memory error code (negative). */
QOR_API qerr sysmem_resizehandle(handle h, qlong newsize);
/* Nonzero lock locks, zero unlocks; answers SYSMEM_HANDLE_LOCKED when it
   was locked before, else 0. */
QOR_API qlong sysmem_lockhandle(handle h, qlong lock);
QOR_API void sysmem_hlock(handle h);
QOR_API void sysmem_hunlock(handle h);
QOR_API void sysmem_freehandle(handle h);
/* Append, or put in front, count bytes; -1 for a null or empty argument. */
QOR_API qerr sysmem_ptrandhand(const void *bytes, handle h, qlong count);
QOR_API qerr sysmem_ptrbeforehand(const void *bytes, handle h, qlong count);
/* Appends the text so that the handle holds one zero-terminated text. */
QOR_API qerr sysmem_appendtextptrtohand(const char *text, handle h);
/* Makes sure the handle's last byte is zero, adding one when needed. */
QOR_API qerr sysmem_nullterminatehandle(handle h);

/* Legacy handle calls; growhandle answers 0 or -1. */
QOR_API qerr growhandle(handle h, qlong size);
QOR_API handle newhandle(qlong size);
QOR_API void disposhandle(handle h);

/* The small-block heap: blocks aligned to 16 bytes, returned to it with
   the size they were asked for. Not blocks of sysmem_freeptr. */
QOR_API void *getbytes16(qlong size);
QOR_API void freebytes16(void *block, qlong size);

/* Makes the heaps; early start-up calls it after mess_init. */
QOR_API void utils_init(void);
/* Posts each heap's bytes got and freed; resets those counters. */
QOR_API void utils_report(void);
QOR_API void utils_resetcount(void);

/* Set to 1 when memory runs short; stays set. */
QOR_API extern int16_t g_qor_memislow;

QOR_END_DECLS

#endif
