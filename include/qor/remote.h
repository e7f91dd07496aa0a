/*
** qor/remote.h
** Remote objects: creating, looking up, messaging and querying objects of
** another process of this program, and the server that answers such
** calls for this one. Every call opens one connection to the peer's URL
** ("qorremote://127.0.0.1:<port>" for TCP on this machine, or a bare name
** for a local socket in this user's private folder), sends one request,
** reads one response and closes. Only a peer run by the same user is ever
** reached or answered.
**
** A call made on the main thread keeps serving this process's own server
** while it waits, so two processes may call each other; a request sent
** with REMOTE_FLAGS_HOLDBACK is served only after such a wait has ended.
** Calls wait at most 30 s for a response.
*/
#ifndef QOR_REMOTE_H
#define QOR_REMOTE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The flag of a request that the peer holds back while its main thread
   waits for a remote response of its own. */
#define REMOTE_FLAGS_HOLDBACK 1

/* ---- Client calls ----
   A proxy is an object of class "remoteobject" naming the peer and the
   id the peer gave the remote object. Freeing a proxy frees the remote
   object too, unless the proxy was sent "detach" first. Content is an
   optional byte block sent with the request (length 0: none). */

/* A new object of the peer, made by name space, class and arguments; a
   proxy, or null. */
QOR_API object *remote_object_new_typed(const char *url, symbol *name_space, symbol *classname,
                                        qlong argc, atom *argv, qlong content_length,
                                        const char *content);
QOR_API object *remote_object_new_typed_flags(const char *url, symbol *name_space,
                                              symbol *classname, qlong argc, atom *argv,
                                              qlong flags, qlong content_length,
                                              const char *content);
/* A proxy of the object bound to a name in the peer, or null. */
QOR_API object *remote_object_get(const char *url, symbol *name, qlong content_length,
                                  const char *content);
QOR_API object *remote_object_get_flags(const char *url, symbol *name, qlong flags,
                                        qlong content_length, const char *content);
/* Sends the remote object a typed message; the peer's error value, or -1.
   `result` (optional) receives what the method answered; an object the
   peer sent as bytes is made here again (a new object the caller frees). */
QOR_API qerr remote_object_method_typed(object *proxy, symbol *selector, qlong argc, atom *argv,
                                        atom *result, qlong content_length,
                                        const char *content);
QOR_API qerr remote_object_method_typed_flags(object *proxy, symbol *selector, qlong argc,
                                              atom *argv, atom *result, qlong flags,
                                              qlong content_length, const char *content);
/* Sets an attribute of the remote object; the peer's error value, or -1. */
QOR_API qerr remote_object_attr_setvalueof(object *proxy, symbol *attribute, qlong argc,
                                           atom *argv, qlong content_length, const char *content);
QOR_API qerr remote_object_attr_setvalueof_flags(object *proxy, symbol *attribute, qlong argc,
                                                 atom *argv, qlong flags, qlong content_length,
                                                 const char *content);
/* Reads an attribute of the remote object into a new block of atoms
   (sysmem_freeptr; null when there are none); the peer's error value, or
   -1. */
QOR_API qerr remote_object_attr_getvalueof(object *proxy, symbol *attribute, qlong *argc,
                                           atom **argv, qlong content_length, const char *content);
QOR_API qerr remote_object_attr_getvalueof_flags(object *proxy, symbol *attribute, qlong *argc,
                                                 atom **argv, qlong flags, qlong content_length,
                                                 const char *content);

/* ---- The server of this process ----
   One at a time; requests are served on the main thread. */

/* Makes the server (the process's one instance); null on failure. */
QOR_API object *qorserver_new(void);
/* Starts listening, after the next main-queue pass: a long first atom is
   a TCP port P on 127.0.0.1 (this process then calls the peer at P + 1),
   no atoms the default local socket. 0, or -1. */
QOR_API qerr qorserver_start(object *server, symbol *s, qlong argc, atom *argv);
/* Stops listening: 0, or -1 when it was not listening. */
QOR_API qerr qorserver_stop(object *server);
/* The URL this process calls its peer at; starts the server when the
   command line asked for one ("/sms " and a port or name); else null. */
QOR_API symbol *qorserver_getremoteurl(void);
/* The content block of the request being served on the main thread: 0,
   or -1 (both set to null) outside a request. */
QOR_API qerr qorserver_getcontent(qlong *content_length, char **content);

/* ---- Connections ----
   The remote layer's connections are objects of class "tcpconnection"
   (a stream socket) or "namedpipeconnection" (a named pipe in this
   user's private folder), made with object_new in "nobox" and driven by
   their messages. */

/* 1 while a "namedpipeconnection" has its pipe open; 0 when it has none,
   or for anything that is not one. */
QOR_API qlong namedpipeconnection_isconnected(object *connection);

QOR_END_DECLS

#endif
