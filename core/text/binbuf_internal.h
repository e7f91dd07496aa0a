/*
** core/text/binbuf_internal.h
** The storage of a message buffer, shared by the files that build, read,
** evaluate and store it.
**
** One handle holds a type area (one type byte per atom, then a zero byte,
** then slack) followed by one 8-byte value word per atom that carries a
** value; separators carry none. After deletions the type area need not be
** a multiple of 8, so value words are read and written unaligned.
*/
#pragma once

#include "qor/binbuf.h"

#include <cstdarg>
#include <cstring>

struct binbuf {
    messlist *b_messlist; /* short object header */
    int64_t b_magic;
    handle b_storage;
    qlong b_typearea; /* offset of the first value word */
    qlong b_count;    /* atoms */
    qlong b_used;     /* bytes of the handle in use */
};

namespace qor {

constexpr qlong kBinbufTypeAreaInitial = 8;

/* Whether atoms of this type carry a value word in a buffer. */
inline bool binbuf_type_has_value(int type) {
    return type == ATOM_LONG || type == ATOM_FLOAT || type == ATOM_SYM || type == ATOM_OBJ ||
           type == ATOM_DOLLAR || type == ATOM_DOLLSYM;
}
/* Whether a buffer can hold atoms of this type at all. */
inline bool binbuf_type_storable(int type) {
    return binbuf_type_has_value(type) || type == ATOM_SEMI || type == ATOM_COMMA;
}

inline atomword binbuf_load_word(const char *p) {
    atomword w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline void binbuf_store_word(char *p, atomword w) { std::memcpy(p, &w, sizeof w); }

/* The line an insert posts for an atom of a type a buffer cannot hold,
   which it leaves out. */
void binbuf_report_unstorable(int type);

/* At most this many values are taken from a type string. */
constexpr qlong kBinbufTypedMax = 32;
/* The atoms binbuf_vinsert makes of a type string and its values ('l' an
   int, 'f' a double kept at single precision, 's' a symbol pointer, 'o'
   an object pointer; other letters skipped), at most kBinbufTypedMax;
   answers how many. */
qlong binbuf_typed_atoms(const char *types, va_list args, atom *out);

/* The process-wide buffer error flag: set when a buffer cannot grow. */
bool binbuf_error();
void binbuf_set_error(bool on);

/* Which kind of file binbuf_read or the fast loader read last: 0 text,
   1 the older binary form, 2 binary. */
enum BinbufFormat { kFormatText = 0, kFormatOldBinary = 1, kFormatBinary = 2 };
int binbuf_last_format();
void binbuf_set_last_format(int format);

/* The editing rule of message-box text, applied to one symbol atom:
   "$n" and "$n..." become "$" arguments, ";" and "," separators, and
   escaping backslashes go. Other atoms are left alone. */
void atom_retype_edited(atom *a);
/* The pound rule of inserted messages: "#n" and "#n..." become "$"
   arguments; nothing else changes. */
void atom_retype_pound(atom *a);

/* Room for the written form of one atom, terminator included. */
constexpr size_t kAtomPieceMax = 32768;

/* The written form of one atom in message text (a semicolon is followed
   by a carriage return); `flags` are the escaping flags. Returns its
   length, at most size - 1. */
size_t atom_piece(const atom &a, qlong flags, char *out, size_t size);

/* Text written into a caller's handle, which grows as pieces are added
   and ends exactly as long as the text. */
class TextSink {
public:
    explicit TextSink(handle h) : h_(h) {}
    /* Appends a piece with the separator the joining rule asks for. */
    bool add_piece(const atom &a, const char *piece, size_t n);
    /* Sizes the handle for a text of about this length. */
    bool presize(size_t bytes) { return reserve(bytes); }
    /* Cuts the handle to the text; false when that fails. */
    bool finish();
    /* Leaves the handle 1 byte long after a failure. */
    void fail();
    size_t length() const { return len_; }

private:
    bool reserve(size_t more);
    handle h_;
    size_t len_ = 0;
    size_t cap_ = 0;
    bool first_ = true;
    bool after_semi_ = false;
};

} // namespace qor
