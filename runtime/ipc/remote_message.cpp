/*
** runtime/ipc/remote_message.cpp
** The remote-object protocol's message: one header line ("remote", the
** optional flags and content length, "message" and the selector, the
** arguments as quoted text), then an optional content block. The reader
** takes its bytes from a peer, so every length is checked before it
** allocates.
*/
#include "runtime/ipc/ipc_internal.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qor {

namespace {

// Reading skips empty lines, parses the first non-empty one into a RemoteMessage and then takes
// exactly the number of content bytes the header announced. Writing builds the same header, adds
// the argument text and a CR LF, and sends any content with a CR LF of its own. Both work on plain
// callables, which the two functions at the end bind to a connection object's methods. A message
// that was read owns its arguments and content until remote_message_clear releases them.
constexpr size_t kSelectorMax = 2047;
constexpr qlong kArgumentTextFlags = 4; // every symbol quoted, with escapes

/* A decimal number right at `p`; false when there is none. */
bool read_number(const char *&p, qlong &value) {
    char *end = nullptr;
    // strtoll sets errno on overflow but never resets it, so a stale ERANGE would otherwise refuse
    // a good number.
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE)
        return false;
    value = qlong(v);
    p = end;
    return true;
}

bool starts(const char *p, const char *word) { return std::strncmp(p, word, std::strlen(word)) == 0; }

/* Everything the header line says; false when it is not a message. */
bool parse_header(const char *line, RemoteMessage &m, qlong content_cap) {
    // The word may stand anywhere in the line; whatever precedes it is skipped.
    const char *p = std::strstr(line, "remote ");
    if (!p)
        return false;
    p += 7;
    // The optional parts are recognised only in this order. In "remote content-length 5 flags 2
    // message x" the flags are skipped on the way to "message " and stay 0.
    if (starts(p, "flags ")) {
        p += 6;
        if (!read_number(p, m.flags))
            return false;
        p = std::strchr(p, ' ');
        if (!p)
            return false;
        ++p;
    }
    if (starts(p, "content-length ")) {
        p += 15;
        // Negative lengths and those above the cap refuse the whole message here, before
        // remote_message_read allocates a buffer of that size.
        if (!read_number(p, m.content_length) || m.content_length < 0 ||
            m.content_length > content_cap)
            return false;
    }
    p = std::strstr(p, "message ");
    if (!p)
        return false;
    p += 8;
    const char *end = std::strchr(p, ' ');
    // The selector runs to the next space or the end of the line, and is cut to kSelectorMax
    // characters.
    size_t length = end ? size_t(end - p) : std::strlen(p);
    m.selector = gensym(std::string(p, length < kSelectorMax ? length : kSelectorMax).c_str());
    // Arguments that cannot be parsed leave a message with none instead of refusing it. The
    // selector survives, so a request can still be answered with an error.
    if (end && end[1] && atom_setparse(&m.argc, &m.argv, end + 1) != QERR_NONE) {
        m.argc = 0;
        m.argv = nullptr;
    }
    return true;
}

} // namespace

// Resets the message to empty after freeing, so clearing it twice does no harm.
void remote_message_clear(RemoteMessage &m) {
    sysmem_freeptr(m.argv);
    sysmem_freeptr(m.content);
    m = RemoteMessage{};
}

qerr remote_message_read(const RemoteSource &source, RemoteMessage &m, qlong content_cap) {
    // Overwrites without freeing, so the caller must pass a message that owns nothing.
    m = RemoteMessage{};
    char *line = nullptr;
    qlong length = 0;
    // The CR LF after a content block reads as an empty line.
    for (;;) {
        // Frees the empty line of the previous round before the next one is read.
        sysmem_freeptr(line);
        line = nullptr;
        if (source.readline(&line, &length) != QERR_NONE) {
            sysmem_freeptr(line);
            return QERR_GENERIC;
        }
        if (line && length > 0)
            break;
    }
    const bool parsed = parse_header(line, m, content_cap);
    sysmem_freeptr(line);
    if (!parsed) {
        remote_message_clear(m);
        return QERR_GENERIC;
    }
    if (m.content_length > 0) {
        m.content = static_cast<char *>(sysmem_newptr(m.content_length));
        // A short read fails the whole message. The buffer holds exactly content_length bytes with
        // no terminator added, so it must be used together with its length.
        if (!m.content || source.read(m.content, m.content_length) != m.content_length) {
            remote_message_clear(m);
            return QERR_GENERIC;
        }
    }
    return QERR_NONE;
}

// The parts must keep the order parse_header expects. For selector object_get, no flags and 5
// bytes of content this gives "remote content-length 5 message object_get"; parts that are zero
// are left out.
std::string remote_message_header(symbol *selector, qlong flags, qlong content_length) {
    std::string header = "remote ";
    if (flags)
        header += "flags " + std::to_string(flags) + " ";
    if (content_length > 0)
        header += "content-length " + std::to_string(content_length) + " ";
    header += "message ";
    header += selector ? selector->name : "";
    // The cut falls at the end of the header, so an overlong selector is what gets shortened.
    if (header.size() > kSelectorMax)
        header.resize(kSelectorMax);
    return header;
}

qerr remote_message_write(const RemoteSink &write, symbol *selector, qlong argc, const atom *argv,
                          qlong flags, qlong content_length, const char *content) {
    std::string text = remote_message_header(selector, flags, content_length);
    if (argc > 0 && argv) {
        char *words = nullptr;
        qlong size = 0;
        if (atom_gettext(argc, argv, &size, &words, kArgumentTextFlags) != QERR_NONE) {
            sysmem_freeptr(words);
            return QERR_GENERIC;
        }
        if (words && *words) {
            text += ' ';
            text += words;
        }
        sysmem_freeptr(words);
    }
    text += "\r\n";
    // The sink returns the number of bytes written, and anything but the full count is a failure.
    if (write(text.data(), qlong(text.size())) != qlong(text.size()))
        return QERR_GENERIC;
    if (content_length > 0 && content) {
        // The closing CR LF is not counted in the content length; the reader passes over it as an
        // empty line before the next message.
        if (write(content, content_length) != content_length || write("\r\n", 2) != 2)
            return QERR_GENERIC;
    }
    return QERR_NONE;
}

// The callables keep the bare connection pointer, so the connection must outlive them. "readline"
// returns an error code, while "read" returns a byte count.
RemoteSource remote_connection_source(object *connection) {
    return {[connection](char **line, qlong *length) {
                return qerr(reinterpret_cast<qlong>(
                    object_method(connection, gensym("readline"), line, length)));
            },
            [connection](char *buffer, qlong length) {
                return reinterpret_cast<qlong>(object_method(connection, gensym("read"), buffer,
                                                             reinterpret_cast<void *>(length)));
            }};
}

// Here too the connection is only borrowed. The method's pointer-sized result is taken as the
// number of bytes written.
RemoteSink remote_connection_sink(object *connection) {
    return [connection](const char *data, qlong length) {
        return reinterpret_cast<qlong>(object_method(connection, gensym("write"),
                                                     const_cast<char *>(data),
                                                     reinterpret_cast<void *>(length)));
    };
}

} // namespace qor
