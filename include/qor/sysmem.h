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

QOR_END_DECLS

#endif
