/*
** runtime/ipc/tcp_connection.h
** The stream connection's messages as C calls, for code of this program
** that holds a "tcpconnection" (object_new in "nobox"). Each checks that
** it was given one and otherwise fails as shown.
**
** A URL is "scheme://host:port" (TCP, loopback peers of this user only)
** or a bare name: a local socket in this user's private folder. A line is
** a new block (sysmem_freeptr) without its end and without carriage
** returns; it is handed out even when the stream ended before the line
** did. Reads wait at most the layer's read time-out (30 s).
*/
#pragma once

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Connects to a URL within 100 ms: 0, or -1. */
qerr tcpconnection_connect(object *connection, const char *url);
/* Closes the socket, stopping a listener first: 0, or -1 without one. */
qerr tcpconnection_disconnect(object *connection);
/* Listens on a local socket name (symbol) or a TCP port (long) of
   127.0.0.1, handing each accepted connection, a new "tcpconnection", to
   the object in atom 2 with "handleconnection", on a thread of the
   listener's own (on the listen thread with the "handleimmediate"
   attribute): 0, or -1. `s` is not used. */
qerr tcpconnection_startlistening(object *connection, symbol *s, qlong argc, atom *argv);
/* Stops listening and joins the listen thread and every thread serving
   a connection it accepted (their reads end): 0, also when it never
   listened; -1 for no connection. */
qerr tcpconnection_stoplistening(object *connection);
/* 1 while connected, else 0. */
qlong tcpconnection_isconnected(object *connection);
/* The number of bytes written (0 for none). */
qlong tcpconnection_write(object *connection, const void *data, qlong length);
/* Reads until `length` bytes came or the stream ended: the count, or -1
   when nothing came. */
qlong tcpconnection_read(object *connection, void *buffer, qlong length);
/* One line into *line and *length: 0 when the line ended, -1 when the
   stream ended or failed first or the connection is not connected. */
qerr tcpconnection_readline(object *connection, char **line, qlong *length);
/* Reads and drops what the peer still sends until it closes: 0, or -1
   for no connection. */
qerr tcpconnection_waitforclientdisconnect(object *connection);

QOR_END_DECLS
