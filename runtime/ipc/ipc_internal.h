/*
** runtime/ipc/ipc_internal.h
** What the files of the interprocess topic share: the launch's argument
** splitting and the folder of named pipes.
*/
#pragma once

#include "qor/types.h"

#include <functional>
#include <string>
#include <vector>

namespace qor {

/* The most words a launch passes after the program. */
constexpr size_t kLaunchMaxArguments = 12;

/* Splits launch arguments into words (qor/sysprocess.h tells the rules).
   At most kLaunchMaxArguments words are kept; `overflow` says more
   followed. */
std::vector<std::string> launch_split(const char *arguments, bool &overflow);

/* Reads one line through next(c), which answers 1 for a byte, 0 for
   nothing yet (asked again) and -1 when the source has failed. A newline
   or a zero byte ends the line; carriage returns are dropped. *text gets a
   new block (from 256 bytes, doubled as needed) holding the line without
   its end, and *length its length: 0 when a line ended, -1 when the source
   failed or the block could not grow (the text so far is still given).
   -1 and null when no block can be had at all. */
qerr line_read(const std::function<int(char &)> &next, char **text, qlong *length);

/* The per-user folder of this program's local sockets and named pipes,
   made by qorremote_init; empty until it has been made, or when it could
   not be made private. */
std::string remote_private_folder();

/* Where a remote URL points: everything through "://" is skipped; a host
   and a port around a colon mean TCP, a bare name a local socket. */
struct RemoteAddress {
    std::string host; // the local socket's name when is_local
    int port = 0;
    bool is_local = false;
};
RemoteAddress remote_address_split(const char *url);

/* How long a connection's read waits for its peer, and the longest line
   it takes from one; tests shorten them. */
void remote_set_limits(int read_timeout_ms, qlong max_line);
/* The longest line, and so the longest content block, a peer may send;
   how long a read waits. */
qlong remote_content_cap();
int remote_read_timeout();

/* Writes a trace line of the remote-object layer to the system log,
   stamped with the wall clock, while the application's IPC debugging is
   on. */
bool remote_trace_on();
void remote_trace(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void tcpconnection_initclass();
void remoteobject_initclass();
void namedpipeconnection_initclass();

/* One message of the remote-object protocol; argv and content are blocks
   the holder frees (remote_message_clear). */
struct RemoteMessage {
    symbol *selector = nullptr;
    qlong argc = 0;
    atom *argv = nullptr;
    qlong flags = 0;
    qlong content_length = 0;
    char *content = nullptr;
};
void remote_message_clear(RemoteMessage &m);

/* Where a message is read from: a connection's "readline" and "read". */
struct RemoteSource {
    std::function<qerr(char **line, qlong *length)> readline;
    std::function<qlong(char *buffer, qlong length)> read;
};
/* Where one is written: a connection's "write", answering the count. */
using RemoteSink = std::function<qlong(const char *data, qlong length)>;

/* Reads one message: skips empty lines, finds "remote " anywhere in the
   line, refuses a content length over content_cap before allocating. */
qerr remote_message_read(const RemoteSource &source, RemoteMessage &m, qlong content_cap);

/* A connection object's "readline" and "read", and its "write". */
RemoteSource remote_connection_source(object *connection);
RemoteSink remote_connection_sink(object *connection);

/* The header line's part before the arguments (at most 2,047 bytes). */
std::string remote_message_header(symbol *selector, qlong flags, qlong content_length);

/* Writes one message, stopping at the first short write. */
qerr remote_message_write(const RemoteSink &write, symbol *selector, qlong argc, const atom *argv,
                          qlong flags, qlong content_length, const char *content);

} // namespace qor
