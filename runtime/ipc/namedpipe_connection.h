/*
** runtime/ipc/namedpipe_connection.h
** The named-pipe connection's messages as C calls, for code of this
** program that holds a "namedpipeconnection" (object_new in "nobox").
** Each checks that it was given one and otherwise fails as shown. A name
** is one item of this user's private folder: no "/", not "." or "..".
** Lines are read as by the stream connection (runtime/ipc/tcp_connection.h).
** Whether one is connected is a call of the public API (qor/remote.h).
*/
#pragma once

#include "qor/remote.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* Opens the existing pipe of a name: 0, or -1. */
qerr namedpipeconnection_connect(object *connection, const char *name);
/* Listens on the pipe of the name in atom 1 (symbol), handing each
   client, as a new "namedpipeconnection", to the object in atom 2 with
   "handleconnection", one at a time, on a thread of the listener's own
   (on the listen thread with "handleimmediate"): 0, or -1. `s` is not
   used. */
qerr namedpipeconnection_startlistening(object *connection, symbol *s, qlong argc, atom *argv);
/* Stops listening: closes the pipe (a read of the connection handed over
   on it ends) and joins the listen thread and the threads it handed
   connections to. 0, also when it never listened; -1 for no connection. */
qerr namedpipeconnection_stoplistening(object *connection);
/* The number of bytes written, waiting at most the read time-out (0 for
   none). */
qlong namedpipeconnection_write(object *connection, const void *data, qlong length);
/* Reads up to `length` bytes: the count, 0 for bad arguments, -1 when
   the pipe failed. */
qlong namedpipeconnection_read(object *connection, void *buffer, qlong length);
/* One line into *line and *length: 0 when the line ended, -1 when the
   pipe failed first or is not open. */
qerr namedpipeconnection_readline(object *connection, char **line, qlong *length);
/* Takes what the client still sends until the pipe stays quiet: 0, or -1
   for no connection. */
qerr namedpipeconnection_waitforclientdisconnect(object *connection);

QOR_END_DECLS
