/*
** core/text/binbuf_text.cpp
** Message buffers as text: rendering every atom into a handle with the
** joining rule of message text, and reading text back into atoms (text
** that is not UTF-8 is taken as Mac Roman and its curly quotes cleaned).
*/
#include "core/text/atom_text.h"
#include "core/text/binbuf_internal.h"
#include "qor/atom.h"
#include "qor/charset.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// Atoms are read from text in batches this size.
constexpr qlong kTextBatch = BINBUF_MESSAGE_MAX;

// Copies as much text as fits, always ends it with a zero and returns the length without that
// zero. The size must be at least 1, because the closing zero is written unconditionally.
size_t put(char *out, size_t size, const char *text) {
    size_t n = 0;
    while (text[n] && n + 1 < size) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

size_t put_printf(char *out, size_t size, const char *fmt, long long value) {
    int n = std::snprintf(out, size, fmt, value);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    // snprintf answers the length the whole text would have had, so a cut result is brought down
    // to what is really in the buffer: with size 8, an answer of 12 becomes 7.
    return size_t(n) < size ? size_t(n) : size - 1;
}

const char *symbol_text(const symbol *s) { return s && s->name ? s->name : ""; }

// Lengths of the UTF-8 sequences that the quote clean-up copies whole.
int sequence_length(unsigned char lead) {
    // Any byte outside the three ranges counts as a sequence of one. That includes 0xE0, 0xF0 and
    // stray continuation bytes, which are then copied singly and come out unchanged.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE1 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF1 && lead <= 0xF4)
        return 4;
    return 1;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Owns the two work buffers of read_text_into, so that each of its returns releases them, also
// when only one of the two could be allocated.
struct TextScratch {
    char *token = nullptr;
    atom *batch = nullptr;
    ~TextScratch() {
        sysmem_freeptr(token);
        sysmem_freeptr(batch);
    }
    bool make() {
        token = static_cast<char *>(sysmem_newptr(ATOMTEXT_TOKEN_SIZE));
        batch = static_cast<atom *>(sysmem_newptr(kTextBatch * qlong(sizeof(atom))));
        return token && batch;
    }
};

// Collects atoms into a batch and inserts it when it is full or the text has ended. With replace
// off, the new atoms are added behind those already in the buffer.
qerr read_text_into(binbuf *b, const char *text, qlong len, bool replace) {
    TextScratch scratch;
    if (!scratch.make()) {
        if (replace)
            binbuf_clear(b);
        return 1;
    }
    char *cursor = const_cast<char *>(text);
    qlong pos = 0;
    qlong pending = 0;
    for (;;) {
        atom a;
        // The length is tested first, so readatom is not called for empty text, where the text
        // pointer may be null.
        bool more = len > 0 && readatom(scratch.token, &cursor, &pos, len, &a) != 0;
        if (more) {
            // In appended text a separator becomes an ordinary symbol "," or ";". The symbol is
            // chosen before the type is overwritten, because the choice reads the old type.
            if (!replace && (a.a_type == ATOM_COMMA || a.a_type == ATOM_SEMI)) {
                a.a_w.w_sym = gensym(a.a_type == ATOM_COMMA ? "," : ";");
                a.a_type = ATOM_SYM;
            }
            scratch.batch[pending++] = a;
        }
        // The last, partly filled batch is flushed here too. If the atoms fill a batch exactly, it
        // goes in at once and the final pass finds nothing pending, so no empty insert is made.
        if (pending == kTextBatch || (!more && pending > 0)) {
            if (binbuf_insq(b, pending, scratch.batch, 1, 1) != QERR_NONE) {
                // A failed insert empties the whole buffer, when appending as well, so atoms from
                // before the call are lost too.
                binbuf_clear(b);
                return 1;
            }
            pending = 0;
        }
        if (!more)
            return 0;
    }
}

} // namespace

size_t atom_piece(const atom &a, qlong flags, char *out, size_t size) {
    if (!out || size == 0)
        return 0;
    switch (a.a_type) {
    case ATOM_LONG:
        return put_printf(out, size, "%lld", static_cast<long long>(a.a_w.w_long));
    case ATOM_FLOAT:
        float_written(a.a_w.w_float, out, size);
        return std::strlen(out);
    case ATOM_SYM:
        symbol_written(symbol_text(a.a_w.w_sym), flags, out, size);
        return std::strlen(out);
    case ATOM_OBJ: {
        // Each put returns at most the room it was given less one, so size - n stays at least 1
        // and the next put has space for its closing zero, even when the class name was cut.
        size_t n = put(out, size, "(");
        n += put(out + n, size - n, symbol_text(object_classname(a.a_w.w_obj)));
        return n + put(out + n, size - n, ")");
    }
    case ATOM_SEMI:
        // The line break belongs to the semicolon's own piece, which is why TextSink::add_piece
        // puts no space after it.
        return put(out, size, ";\r");
    case ATOM_COMMA:
        return put(out, size, ",");
    case ATOM_DOLLAR:
        return put_printf(out, size, "$%lld", static_cast<long long>(a.a_w.w_long));
    case ATOM_DOLLSYM:
        dollsym_written(symbol_text(a.a_w.w_sym), flags, out, size);
        return std::strlen(out);
    default:
        return put(out, size, "???");
    }
}

bool TextSink::reserve(size_t more) {
    if (len_ + more <= cap_)
        return true;
    // Growing by doubling keeps the number of resizes low: with 128 bytes of capacity and 160
    // needed, the handle goes to 256.
    size_t want = cap_ < 64 ? 64 : cap_;
    while (want < len_ + more)
        want *= 2;
    if (sysmem_resizehandle(h_, qlong(want)) != QERR_NONE) {
        // Short of the doubled size, settle for exactly enough.
        want = len_ + more;
        if (sysmem_resizehandle(h_, qlong(want)) != QERR_NONE)
            return false;
    }
    cap_ = want;
    return true;
}

bool TextSink::add_piece(const atom &a, const char *piece, size_t n) {
    const bool separator = a.a_type == ATOM_SEMI || a.a_type == ATOM_COMMA;
    // A space goes before an atom unless it is the first, follows a semicolon or is itself a
    // separator. The atoms a , b ; c thus give "a, b;", a carriage return and "c".
    const bool space = !first_ && !after_semi_ && !separator;
    if (!reserve(n + (space ? 1 : 0)))
        return false;
    // The handle is dereferenced only after reserve, since a resize may move its block and would
    // leave an earlier pointer dangling.
    char *p = *h_ + len_;
    if (space)
        *p++ = ' ';
    std::memcpy(p, piece, n);
    len_ += n + (space ? 1 : 0);
    first_ = false;
    after_semi_ = a.a_type == ATOM_SEMI;
    return true;
}

// Cuts the spare capacity off, so the handle's size equals the text length. No closing zero is
// added, and readers have to go by the length.
bool TextSink::finish() {
    if (sysmem_resizehandle(h_, qlong(len_)) != QERR_NONE)
        return false;
    cap_ = len_;
    return true;
}

void TextSink::fail() {
    sysmem_resizehandle(h_, 1);
    len_ = 0;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr binbuf_totext(binbuf *b, handle h, qlong *size) {
    if (size)
        *size = 0;
    if (!b || !h)
        return 1;
    // A failed allocation is not answered at once: it makes ok false, so the handle is brought
    // into the same failed state by sink.fail() as after any later failure.
    char *piece = static_cast<char *>(sysmem_newptr(kAtomPieceMax));
    TextSink sink(h);
    bool ok = piece != nullptr;
    qlong ti = 0, vo = 0;
    atom a;
    while (ok && binbuf_getatom(b, &ti, &vo, &a) == 0) {
        size_t n = atom_piece(a, 0, piece, kAtomPieceMax);
        ok = sink.add_piece(a, piece, n);
    }
    sysmem_freeptr(piece);
    if (!ok || !sink.finish()) {
        sink.fail();
        return 1;
    }
    if (size)
        *size = qlong(sink.length());
    return 0;
}

// Text that is UTF-8 apart from zero bytes in it is taken as it is: only
// a legacy encoding is converted, never text already converted once.
static bool utf8_between_zeros(const char *text, qlong len) {
    for (qlong start = 0; start < len;) {
        const void *zero = std::memchr(text + start, 0, size_t(len - start));
        const qlong end = zero ? qlong(static_cast<const char *>(zero) - text) : len;
        // Zeros side by side leave an empty run, which is skipped. For five bytes "ab", zero,
        // "cd", the runs checked are 0 to 2 and 3 to 5.
        if (end > start && !charset_isvalidutf8(text + start, end - start, nullptr))
            return false;
        start = end + 1;
    }
    return true;
}

qerr binbuf_dotext(binbuf *b, handle h, qlong len, qlong replace) {
    if (!b)
        return 1;
    const char *text = h ? *h : nullptr;
    // A missing handle or a negative length reads as empty text. With replace set the call still
    // clears the buffer and succeeds.
    if (!text || len < 0)
        len = 0;
    char *converted = nullptr;
    if (len > 0 && !utf8_between_zeros(text, len)) {
        qlong newlen = 0;
        converted = charset_macromantoutf8(text, len, &newlen);
        if (converted) {
            binbuf_smartquotestoquotes(converted, newlen);
            text = converted;
            // The quote clean-up may have shortened the text and put a zero behind it, so the
            // length is measured again. The bound newlen covers text that did not shrink and got
            // no such zero.
            len = qlong(strnlen(converted, size_t(newlen)));
        } else {
            len = 0; // no converter: read no text rather than guess
        }
    }
    if (replace)
        binbuf_clear(b);
    binbuf_set_error(false);
    qerr result = read_text_into(b, text, len, replace != 0);
    sysmem_freeptr(converted);
    return result;
}

qerr binbuf_text(binbuf *b, handle h, qlong len) { return binbuf_dotext(b, h, len, 1); }

qerr binbuf_addtext(binbuf *b, handle h, qlong len) { return binbuf_dotext(b, h, len, 0); }

// Rewrites the text in place. The write position never passes the read position, because a
// sequence is copied at its own length or shrinks from three bytes to one. Reading ends at the
// first zero or at len.
void binbuf_smartquotestoquotes(char *text, qlong len) {
    if (!text || len <= 0)
        return;
    auto in = reinterpret_cast<unsigned char *>(text);
    qlong r = 0, w = 0;
    while (r < len && in[r]) {
        int n = sequence_length(in[r]);
        // A sequence cut off by the end of the text is shortened to the bytes that are there, so
        // the checks below do not read beyond len.
        if (r + n > len)
            n = int(len - r);
        for (int k = 1; k < n; ++k)
            if (!is_continuation(in[r + k]))
                return; // malformed: stop, leaving the rest as it is
        if (n == 3 && in[r] == 0xE2 && in[r + 1] == 0x80 &&
            (in[r + 2] == 0x98 || in[r + 2] == 0x99)) {
            in[w++] = '"';
        } else {
            for (int k = 0; k < n; ++k)
                in[w++] = in[r + k];
        }
        r += n;
    }
    // The closing zero is written only if the text became shorter or ended early; at full length
    // there is no room for it within len.
    if (w < len)
        in[w] = 0;
}

} // extern "C"
