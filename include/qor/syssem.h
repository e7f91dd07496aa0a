/*
** qor/syssem.h
** Named semaphores shared with other processes of this user.
*/
#ifndef QOR_SYSSEM_H
#define QOR_SYSSEM_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The system's named semaphore. */
typedef struct syssem_handle *syssem;

/* Each answers 0 and stores the handle, or -1 (also for a missing output
   or name). A name without a leading "/" gets one. */

/* Removes any semaphore of the name, then makes it anew with the initial
   value, for this user alone (mode 0600). flags: none yet, pass 0. */
QOR_API qerr syssem_create(syssem *semaphore, const char *name, qlong flags, qlong value);
/* With create: as syssem_create. Without: opens the existing one. */
QOR_API qerr syssem_new(syssem *semaphore, const char *name, qlong create, qlong value);
/* Opens an existing semaphore. */
QOR_API qerr syssem_open(syssem *semaphore, const char *name);

/* 0, or -1 when closing fails; 0 for null. */
QOR_API qerr syssem_close(syssem semaphore);
/* 0 or -1; -1 for null. trywait answers -1 when the value is 0. */
QOR_API qerr syssem_wait(syssem semaphore);
QOR_API qerr syssem_trywait(syssem semaphore);
QOR_API qerr syssem_post(syssem semaphore);

QOR_END_DECLS

#endif
