/*
** qor/sysprocess.h
** Starting, watching, finding, activating and stopping processes.
*/
#ifndef QOR_SYSPROCESS_H
#define QOR_SYSPROCESS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The room sysprocess_execpath's buffer must have. */
#define SYSPROCESS_MAX_PATH 2048
/* sysprocess_fitsarch's answer for a 64-bit program. */
#define SYSPROCESS_ARCH_ABI64 0x01000000

/* Starts the program at path (or the executable of the bundle there) with
   the arguments split into words: a blank ends a word, a backslash-blank
   is a blank inside one, a double-quoted part is one word as it stands,
   empty quotes add nothing; at most 12 words are passed. The child's id,
   0 when there is no executable, -1 when the fork failed. flags: pass 0. */
QOR_API qlong sysprocess_launch(const char *path, const char *arguments);
QOR_API qlong sysprocess_launch_withflags(const char *path, const char *arguments, qlong flags);

/* A bundle is a folder holding Contents/Linux/<its name without
   extension>, an executable file. For a bundle writes that file's path
   and answers 1; otherwise writes the path itself and answers 0. The
   buffer holds SYSPROCESS_MAX_PATH bytes; it is left empty for an empty
   path or one too long. */
QOR_API qlong sysprocess_execpath(const char *path, char *buffer);

/* Sends the kill signal, then reaps the child without waiting: 0 when it
   was reaped, else -1. */
QOR_API qerr sysprocess_kill(qlong pid);
/* 0 when no such process exists. Otherwise 1 while it runs (or when it is
   not a child of this process); a finished child is reaped, its raw wait
   status stored in *status when asked for, and 0 answered. */
QOR_API qlong sysprocess_isrunning(qlong pid);
QOR_API qlong sysprocess_isrunning_with_returnvalue(qlong pid, int *status);

/* Called once, on the watcher's own thread, when the process has ended. */
typedef void (*sysprocess_callback)(void *data);
/* A watcher (class "sysprocesswatcher", attribute "pid") that checks every
   100 ms; object_free stops it and waits for its thread. Null when the
   thread cannot be started or callback is null. */
QOR_API object *sysprocesswatcher_new(qlong pid, sysprocess_callback callback, void *data);

/* Asks the window manager to bring a window of the process to the front:
   0, or -1 when the process is unknown, has no window, or there is no
   display. */
QOR_API qerr sysprocess_activate(qlong pid);
/* The id of a running process whose executable is exactly the path's
   executable (sysprocess_execpath); 0 when none. */
QOR_API qlong sysprocess_getid(const char *path);
QOR_API qlong sysprocess_getcurrentid(void);
/* Whether one of this process's windows is the active one. */
QOR_API qlong sysprocess_isfront(void);
/* The executable path of a process as a new block the caller frees with
   sysmem_freeptr: 0, or -1 and null. */
QOR_API qerr sysprocess_getpath(qlong pid, char **path);
/* SYSPROCESS_ARCH_ABI64 when the process runs as a 64-bit program; 0
   otherwise or when the system cannot tell. */
QOR_API qlong sysprocess_fitsarch(qlong pid);

QOR_END_DECLS

#endif
