/*
** files/toolfile/obfile_read.cpp
** The file object's reading messages: bytes, characters, strings, 16- and
** 32-bit integers, 32- and 64-bit floats, lines and text, each answered in
** the return atom.
*/
#include "core/classes/class_record.h"
#include "files/toolfile/obfile_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qor {
namespace {

// Turns bytes at the file position into atoms, one message per kind of value. The messages get
// their bytes from read_bytes, apart from readtext, which lets sysfile_readtextfile fill a handle.
// The numeric and character messages share answer_values, which splits the buffer into fixed-size
// pieces and answers one atom array; readstring and readline go through text_symbol and answer one
// symbol. When the file is closed, at its end or out of memory, these array and symbol messages
// leave the return atom untouched.
constexpr qlong kLineDefault = 512;

struct FreePtr {
    void operator()(void *p) const { sysmem_freeptr(p); }
};
using Bytes = std::unique_ptr<unsigned char, FreePtr>;

// Reads up to `wanted` bytes at the position; never asks memory for more
// than the file still holds, so a huge count costs nothing.
Bytes read_bytes(obfile_record *x, qlong wanted, qlong *got) {
    *got = 0;
    qlong size = 0, here = 0;
    if (!x->f_fh || wanted <= 0 || sysfile_geteof(x->f_fh, &size) != QERR_NONE ||
        sysfile_getpos(x->f_fh, &here) != QERR_NONE)
        return nullptr;
    // With 100 bytes in the file and the position at 90, asking for 512 gives n = 10; at or past
    // the end n is 0 or less and nothing is read.
    const qlong n = std::min(wanted, size - here);
    if (n <= 0)
        return nullptr;
    Bytes bytes(static_cast<unsigned char *>(sysmem_newptr(n)));
    if (!bytes)
        return nullptr;
    qlong count = n;
    // The read's error code is not looked at: count comes back as the bytes read, and a short read
    // is still answered.
    sysfile_read(x->f_fh, &count, bytes.get());
    *got = count > 0 ? count : 0;
    return *got ? std::move(bytes) : nullptr;
}

qlong count_of(qlong argc, atom *argv) { return argc > 0 && argv ? atom_getlong(argv) : 0; }

// Values wider than a byte, most significant byte first for "big".
uint64_t value_at(const unsigned char *p, int size, bool big) {
    // Bytes 01 02 give 258 for big and 513 for little: the first loop step fills the highest byte,
    // from p[0] or from the last byte.
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= uint64_t(p[big ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return v;
}

// The answer owns its atoms through the array; the caller owns the array.
void answer_array(atom *rv, const atom *atoms, qlong n) {
    if (atomarray *a = atomarray_new(n, atoms))
        atom_setobj(rv, a);
}

template <typename Make>
void answer_values(obfile_record *x, qlong argc, atom *argv, atom *rv, int size, Make make) {
    const qlong wanted = count_of(argc, argv);
    // The upper limit keeps wanted * size from overflowing: 2^40 values of 8 bytes are 2^43 bytes.
    if (wanted <= 0 || wanted > (qlong(1) << 40))
        return;
    qlong got = 0;
    Bytes bytes = read_bytes(x, wanted * size, &got);
    // An incomplete value at the end is dropped: 10 bytes read as 4-byte values give n = 2, and
    // the position is past all 10.
    const qlong n = got / size;
    if (!bytes || n == 0)
        return;
    std::unique_ptr<atom[]> atoms(new (std::nothrow) atom[size_t(n)]);
    if (!atoms)
        return;
    const bool big = obfile_bigendian(x);
    for (qlong i = 0; i < n; ++i)
        make(&atoms[size_t(i)], bytes.get() + i * size, big);
    answer_array(rv, atoms.get(), n);
}

void *readbytes(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    answer_values(x, argc, argv, rv, 1,
                  [](atom *a, const unsigned char *p, bool) { atom_setlong(a, *p); });
    return nullptr;
}

void *readchars(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    answer_values(x, argc, argv, rv, 1, [](atom *a, const unsigned char *p, bool) {
        atom_setsym(a, obfile_charsymbol(*p));
    });
    return nullptr;
}

void *readint16(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    answer_values(x, argc, argv, rv, 2, [](atom *a, const unsigned char *p, bool big) {
        // Narrowing through int16_t brings the sign back: FF FF is 65535 as unsigned and -1 here.
        atom_setlong(a, int16_t(uint16_t(value_at(p, 2, big))));
    });
    return nullptr;
}

void *readint32(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    answer_values(x, argc, argv, rv, 4, [](atom *a, const unsigned char *p, bool big) {
        atom_setlong(a, int32_t(uint32_t(value_at(p, 4, big))));
    });
    return nullptr;
}

void *readfloat32(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    answer_values(x, argc, argv, rv, 4, [](atom *a, const unsigned char *p, bool big) {
        // The swap works on a copy, and memcpy then moves the bits into the float, since reading
        // the bytes through a float pointer would break the aliasing rules.
        unsigned char bytes[4];
        std::memcpy(bytes, p, sizeof bytes);
        if (big)
            byteorder_swap_pointer_32(bytes);
        float f;
        std::memcpy(&f, bytes, sizeof f);
        atom_setfloat(a, f);
    });
    return nullptr;
}

void *readfloat64(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    answer_values(x, argc, argv, rv, 8, [](atom *a, const unsigned char *p, bool big) {
        unsigned char bytes[8];
        std::memcpy(bytes, p, sizeof bytes);
        if (big)
            byteorder_swap_pointer_64(bytes);
        double d;
        std::memcpy(&d, bytes, sizeof d);
        atom_setfloat(a, d);
    });
    return nullptr;
}

// Text up to the first zero byte, as one symbol.
symbol *text_symbol(const unsigned char *bytes, qlong n) {
    // For the bytes "ab", zero, "cd" the symbol is "ab".
    const auto *end = static_cast<const unsigned char *>(std::memchr(bytes, 0, size_t(n)));
    const qlong len = end ? end - bytes : n;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(len) + 1]);
    if (!text)
        return nullptr;
    std::memcpy(text.get(), bytes, size_t(len));
    text[size_t(len)] = 0;
    return gensym(text.get());
}

// The position moves past all the bytes read, even when a zero byte ends the symbol early.
void *readstring(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong got = 0;
    Bytes bytes = read_bytes(x, count_of(argc, argv), &got);
    if (bytes)
        if (symbol *s = text_symbol(bytes.get(), got))
            atom_setsym(rv, s);
    return nullptr;
}

// The next read starts right after the line's break; a CR that ends what
// was read leaves an LF after it to the next line.
void *readline(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    // The limit counts the break's bytes too, and a line longer than it is answered in parts by
    // successive calls.
    const qlong most = argc > 0 && argv ? atom_getlong(argv) : kLineDefault;
    qlong got = 0;
    Bytes bytes = read_bytes(x, most, &got);
    if (!bytes)
        return nullptr;
    const unsigned char *p = bytes.get();
    qlong len = 0;
    while (len < got && p[len] != '\r' && p[len] != '\n')
        ++len;
    if (len < got) {
        qlong after = len + 1;
        if (p[len] == '\r' && after < got && p[after] == '\n')
            ++after;
        // Steps back over the bytes after the break: for "ab\r\ncd" got is 6 and after is 4, so
        // the position moves by -2.
        sysfile_setpos(x->f_fh, SYSFILE_FROMMARK, after - got);
    }
    // An empty line answers the empty symbol, whereas at the end of the file the return above
    // leaves rv alone.
    if (symbol *s = text_symbol(p, len))
        atom_setsym(rv, s);
    return nullptr;
}

void *readtext(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (!x->f_fh)
        return nullptr;
    const qlong flags = argc > 0 && argv ? atom_getlong(argv) + SYSFILE_TEXT_TERMINATE
                                         : SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_TERMINATE;
    handle h = sysmem_newhandle(0);
    if (!h)
        return nullptr;
    if (sysfile_readtextfile(x->f_fh, h, 0, flags) == QERR_NONE) {
        const qlong size = sysmem_handlesize(h);
        // string_new gets no length, so the text is passed on only when its last byte is the
        // ending zero; an empty or unterminated result gives no answer.
        if (size > 0 && (*h)[size - 1] == 0)
            if (stringobj *s = string_new(*h))
                atom_setobj(rv, s);
    }
    sysmem_freehandle(h);
    return nullptr;
}

} // namespace

// ATOM_GIMMEBACK goes with the signature the readers share, whose last parameter is the atom for
// the answer.
void obfile_addreaders(qorclass *c) {
    class_addmethod(c, as_method(readbytes), "readbytes", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readchars), "readchars", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readstring), "readstring", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readint16), "readint16", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readint32), "readint32", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readfloat32), "readfloat32", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readfloat64), "readfloat64", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readline), "readline", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(readtext), "readtext", ATOM_GIMMEBACK, 0);
}

} // namespace qor
