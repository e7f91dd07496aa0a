/*
** files/toolfile/obfile_write.cpp
** The file object's writing messages: bytes, characters, strings, 16- and
** 32-bit integers, 32- and 64-bit floats and lines, each answering in the
** return atom how much went into the file.
*/
#include "core/classes/class_record.h"
#include "files/toolfile/obfile_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <memory>

namespace qor {
namespace {

// Turns arguments into file bytes and hands each message's output to write_bytes as one block. The
// numeric and character messages go through write_values, where a small function gives each atom's
// bits and put_value lays them out in the chosen byte order; writestring and writeline take the
// text of their first argument. A closed file or a failed allocation answers 0.
struct FreePtr {
    void operator()(void *p) const { sysmem_freeptr(p); }
};

// Answers the count sysfile_write leaves behind, so a short write shows as a smaller number and an
// error code is not passed on.
qlong write_bytes(obfile_record *x, const void *bytes, qlong n) {
    if (!x->f_fh || n <= 0)
        return 0;
    qlong count = n;
    sysfile_write(x->f_fh, &count, bytes);
    return count > 0 ? count : 0;
}

// The lowest size bytes of v are stored and higher ones dropped: 258 in 2 bytes is 01 02 for big
// and 02 01 otherwise.
void put_value(unsigned char *p, uint64_t v, int size, bool big) {
    for (int i = 0; i < size; ++i)
        p[big ? size - 1 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

// Each argument becomes `size` bytes; the answer counts whole values.
template <typename Encode>
void *write_values(obfile_record *x, qlong argc, atom *argv, atom *rv, int size, Encode encode) {
    // Set first, so each early return below answers 0.
    atom_setlong(rv, 0);
    if (!x->f_fh || argc <= 0 || !argv)
        return nullptr;
    std::unique_ptr<unsigned char, FreePtr> bytes(
        static_cast<unsigned char *>(sysmem_newptr(argc * size)));
    if (!bytes)
        return nullptr;
    const bool big = obfile_bigendian(x);
    for (qlong i = 0; i < argc; ++i)
        put_value(bytes.get() + i * size, encode(argv + i), size, big);
    // Division leaves out a value cut short: if 10 of 12 bytes go out for three 4-byte values, the
    // answer is 2.
    atom_setlong(rv, write_bytes(x, bytes.get(), argc * size) / size);
    return nullptr;
}

void *writebytes(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    // Just the low byte is written: 300 goes out as 44.
    return write_values(x, argc, argv, rv, 1,
                        [](const atom *a) { return uint64_t(atom_getlong(a)); });
}

void *writechars(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    // One byte per argument: the first character of a symbol, or zero for an empty symbol and for
    // a non-symbol.
    return write_values(x, argc, argv, rv, 1, [](const atom *a) {
        return atom_gettype(a) == ATOM_SYM ? uint64_t(uint8_t(atom_getsym(a)->name[0]))
                                           : uint64_t(0);
    });
}

void *writeint16(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return write_values(x, argc, argv, rv, 2,
                        [](const atom *a) { return uint64_t(uint16_t(atom_getlong(a))); });
}

void *writeint32(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return write_values(x, argc, argv, rv, 4,
                        [](const atom *a) { return uint64_t(uint32_t(atom_getlong(a))); });
}

void *writefloat32(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return write_values(x, argc, argv, rv, 4, [](const atom *a) {
        const float f = float(atom_getfloat(a));
        uint32_t bits;
        // The bits are copied unchanged into an integer; put_value then sets the byte order, so no
        // swap is needed here as in reading.
        std::memcpy(&bits, &f, sizeof bits);
        return uint64_t(bits);
    });
}

void *writefloat64(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return write_values(x, argc, argv, rv, 8, [](const atom *a) {
        const double d = atom_getfloat(a);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    });
}

// Null means nothing to write; arguments after the first are not looked at.
const char *text_of(qlong argc, atom *argv) {
    if (argc <= 0 || !argv || atom_gettype(argv) != ATOM_SYM)
        return nullptr;
    return atom_getsym(argv)->name;
}

void *writestring(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const char *text = text_of(argc, argv);
    atom_setlong(rv, text ? write_bytes(x, text, qlong(std::strlen(text))) : 0);
    return nullptr;
}

// "native" and "unix" have no case of their own and end in the "\n" of the last line.
const char *line_break(const obfile_record *x) {
    const char *name = x->f_linebreak ? x->f_linebreak->name : "";
    if (!std::strcmp(name, "dos"))
        return "\r\n";
    if (!std::strcmp(name, "mac"))
        return "\r";
    return "\n";
}

// The answer counts the characters of the text, not the break.
void *writeline(obfile_record *x, symbol *, qlong argc, atom *argv, atom *rv) {
    atom_setlong(rv, 0);
    const char *text = text_of(argc, argv);
    if (!text || !x->f_fh)
        return nullptr;
    const qlong len = qlong(std::strlen(text));
    const char *brk = line_break(x);
    const qlong brklen = qlong(std::strlen(brk));
    std::unique_ptr<char, FreePtr> line(static_cast<char *>(sysmem_newptr(len + brklen)));
    if (!line)
        return nullptr;
    std::memcpy(line.get(), text, size_t(len));
    std::memcpy(line.get() + len, brk, size_t(brklen));
    const qlong written = write_bytes(x, line.get(), len + brklen);
    // For "abc" with a two-byte break, 5 or 4 bytes written answer 3, and 2 written answer 2.
    atom_setlong(rv, written < len ? written : len);
    return nullptr;
}

} // namespace

void obfile_addwriters(qorclass *c) {
    class_addmethod(c, as_method(writebytes), "writebytes", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writechars), "writechars", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writestring), "writestring", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writeint16), "writeint16", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writeint32), "writeint32", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writefloat32), "writefloat32", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writefloat64), "writefloat64", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(writeline), "writeline", ATOM_GIMMEBACK, 0);
}

} // namespace qor
