/*
** qor/ipcwrapper.h
** The classes that reach outside the program: "ipcwrapper", a message
** connection to a TCP port on this machine, and "jurl", one HTTP request
** described by a dictionary. Both are "nobox" classes with private
** messages, sent with object_method:
**
** ipcwrapper, made with object_new("nobox", "ipcwrapper", owner, port):
**   "connect"                 1 when connected within 2,000 ms, else 0
**   "sendmessage" (const char *text)
**                             sends the text and its zero byte as one
**                             message, connecting first; silent when that
**                             fails
**   "disconnect"
** The owner is sent "handlemessage" (ipcwrapper, const char *bytes, qlong
** count) on the main thread for each message that arrives. Messages are
** framed as JUCE's interprocess connections frame them, headed by
** IPCWRAPPER_MAGIC, which the peer must use too.
**
** jurl, made with object_new("nobox", "jurl"):
**   "dictionary" (dictionary *request, char **result)
** Keys: "url" (required; http or https), "params" (a dictionary, added as
** query parameters), "postdata" (makes it a POST), "postdatamimetype"
** (default "application/json"), "timeout" (ms), "receiver" (an object),
** "receiver_method" (default "response"). Without a receiver the body is
** read at once and *result gets a new UTF-8 copy of it (sysmem_freeptr;
** null for an empty body or a failure). With one, a worker thread reads
** it and the receiver is sent, on the main thread, its method with
** (jurl, const char *body, hashtab *headers, qlong status); status is the
** HTTP status, 0 when no connection was made; the table is freed after
** the call. While a request runs, another is refused ("url is busy").
** When the receiver is freed first, the response frees the jurl instead.
** Freeing a jurl cancels its request.
*/
#ifndef QOR_IPCWRAPPER_H
#define QOR_IPCWRAPPER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The head of every message frame of an ipcwrapper connection ("Qor1"). */
#define IPCWRAPPER_MAGIC 0x516f7231u

/* Registers "ipcwrapper" and then "jurl"; once. */
QOR_API void jipcwrapper_initclass(void);

QOR_END_DECLS

#endif
