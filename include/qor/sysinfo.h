/*
** qor/sysinfo.h
** What the running system is: the application's name and file name, the
** operating-system version, and process and machine facts.
*/
#ifndef QOR_SYSINFO_H
#define QOR_SYSINFO_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _atomarray;
struct _dictionary;

#define SYSINFO_APPFILENAME_MAX 512
#define SYSINFO_APPNAME_MAX 256

/* The application's file name (last component of its location) and its
   name; filled by sysinfo_acquire, UTF-8. */
QOR_API extern char g_qor_appfilename[SYSINFO_APPFILENAME_MAX];
QOR_API extern char g_qor_appname[SYSINFO_APPNAME_MAX];

/* Reads the two names once per process; later calls do nothing. */
QOR_API void sysinfo_acquire(void);
/* The application's name, also bound to the symbol "__#appname#__" so that
   other modules find it by name. */
QOR_API const char *sysinfo_getappname(void);

/* "Linux <release> <machine>"; a buffer that lives as long as the process. */
QOR_API const char *sysinfo_getosversionstring(void);
/* The operating-system version numbers; all 0 when they cannot be read.
   Null outputs are skipped. */
QOR_API void sysinfo_getosversion(qlong *major, qlong *minor, qlong *bugfix);
QOR_API void sysinfo_gestalt_get_sysvers(qlong *major, qlong *minor, qlong *bugfix);
/* The version as binary-coded decimal, two digits each: major in bits 16
   to 23, minor in 8 to 15, bug-fix in 0 to 7 (10.15.7 is 0x101507); 0
   when unknown. */
QOR_API qlong sysinfo_gestalt_get_sysv(void);
/* The version text (the kernel release) as a symbol. */
QOR_API symbol *sysinfo_gestalt_get_systemversion(void);
QOR_API qlong sysinfo_gestalt_get_pid(void);
QOR_API symbol *sysinfo_gestalt_get_processname(void);
QOR_API qlong sysinfo_gestalt_get_processorcount(void);
/* Bytes. */
QOR_API qlong sysinfo_gestalt_get_physicalmemory(void);
QOR_API symbol *sysinfo_gestalt_get_hostname(void);
/* The process's arguments, the program first, as symbols in a new array
   the caller frees; null when there are none. */
QOR_API struct _atomarray *sysinfo_gestalt_get_arguments(void);
/* The environment as symbol values in a new dictionary the caller frees;
   null when it is empty. */
QOR_API struct _dictionary *sysinfo_gestalt_get_environment(void);

QOR_END_DECLS

#endif
