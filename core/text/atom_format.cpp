/*
** core/text/atom_format.cpp
** Format strings of type letters: atom_setformat packs C values into
** atoms ("lfs" and 1, 2.5 and a symbol make three atoms) and
** atom_getformat unpacks atoms through pointers.
*/
#include "core/text/atom_format.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// The atoms being made: `n` of `capacity` used.
struct Writer {
    atom *out;
    qlong capacity;
    qlong n = 0;

    qlong room() const { return capacity - n; }
    // Does not check the room. atom_setformat_va tests it before each letter, and the array
    // letters cut their count to it first.
    atom &next() { return out[n++]; }
};

// A letter that takes a count and an array: the count as given, cut to
// the room left (a negative count gives nothing).
qlong cut_count(int given, qlong room) {
    // With 3 slots left, a count of 5 becomes 3 and a count of -1 becomes 0. The caller is not
    // told about the cut.
    if (given <= 0)
        return 0;
    return given < room ? given : room;
}

// Letters b, p, v and @ fetch their atoms through a scratch of their own,
// so each contributes at most kFormatScratchAtoms.
enum class Source { Binbuf, Parse, Value, Attribute };

// Fetches into the scratch first and copies to the sink afterwards, so a getter can produce more
// atoms than the sink has room for without writing past its end. The surplus is dropped.
void append_fetched(Writer &sink, Source source, va_list &args) {
    atom scratch[kFormatScratchAtoms];
    qlong count = kFormatScratchAtoms;
    // The getters take count and list both ways: going in they describe the scratch, coming out
    // they describe the result, which may be another array.
    atom *list = scratch;
    switch (source) {
    case Source::Binbuf:
        atom_setbinbuf(&count, &list, va_arg(args, struct binbuf *));
        break;
    case Source::Parse:
        atom_setparse(&count, &list, va_arg(args, const char *));
        break;
    case Source::Value:
        // A failed fetch counts as no atoms, so the letter adds nothing and the format goes on
        // with the next one. The object argument has been consumed either way, which keeps later
        // letters in step.
        if (atom_setobjval(&count, &list, va_arg(args, object *)))
            count = 0;
        break;
    case Source::Attribute: {
        symbol *name = va_arg(args, symbol *);
        if (atom_setattrval(&count, &list, name, va_arg(args, object *)))
            count = 0;
        break;
    }
    }
    if (count > kFormatScratchAtoms)
        count = kFormatScratchAtoms;
    if (count > sink.room())
        count = sink.room();
    if (list && count > 0)
        atom_copy(count, list, sink.out + sink.n);
    if (count > 0)
        sink.n += count;
    // A getter may hand back an array of its own despite being given one.
    if (list && list != scratch)
        sysmem_freeptr(list);
}

template <typename T, typename Set> void append_array(Writer &sink, va_list &args, Set set) {
    // The count must be passed as an int, since va_arg reads it as one. Count and pointer are both
    // taken before the null test, so a null array adds nothing yet leaves the list at the next
    // letter's argument.
    qlong count = cut_count(va_arg(args, int), sink.room());
    const T *values = va_arg(args, const T *);
    if (!values)
        return;
    for (qlong i = 0; i < count; i++)
        set(sink.next(), values[i]);
}

const char *or_null_text(const char *text) { return text ? text : "<NULL>"; }

void append_letter(Writer &sink, char letter, va_list &args) {
    switch (letter) {
    case 'c':
    case 'l':
        // A char argument is promoted to int when passed through "...", so both letters read an
        // int. Values wider than int need 'x'.
        atom_setlong(&sink.next(), va_arg(args, int));
        break;
    case 'x':
        atom_setlong(&sink.next(), va_arg(args, qlong));
        break;
    case 'd':
    case 'f':
        // A float passed through "..." arrives as a double, so 'f' and 'd' are the same when
        // packing. They differ when unpacking.
        atom_setfloat(&sink.next(), va_arg(args, double));
        break;
    case 's':
        atom_setsym(&sink.next(), va_arg(args, symbol *));
        break;
    case 'z':
        atom_setsym(&sink.next(), gensym(or_null_text(va_arg(args, const char *))));
        break;
    case 'o':
        atom_setobj(&sink.next(), va_arg(args, object *));
        break;
    case 'a': {
        const atom *a = va_arg(args, const atom *);
        // A null atom pointer still fills its slot, with the integer 0, so the atoms after it keep
        // their positions.
        if (a)
            sink.next() = *a;
        else
            atom_setlong(&sink.next(), 0);
        break;
    }
    case 'b':
        append_fetched(sink, Source::Binbuf, args);
        break;
    case 'p':
        append_fetched(sink, Source::Parse, args);
        break;
    case 'v':
        append_fetched(sink, Source::Value, args);
        break;
    case '@':
        append_fetched(sink, Source::Attribute, args);
        break;
    case 'A':
        append_array<atom>(sink, args, [](atom &a, const atom &v) { a = v; });
        break;
    case 'C':
        // Going through unsigned char keeps bytes above 127 positive: the byte 0xE9 gives 233
        // whether or not char is signed.
        append_array<char>(
            sink, args, [](atom &a, char v) { atom_setlong(&a, static_cast<unsigned char>(v)); });
        break;
    case 'X':
        append_array<qlong>(sink, args, [](atom &a, qlong v) { atom_setlong(&a, v); });
        break;
    case 'L':
        // Posted each time the letter is met. The width of long depends on the platform: 32 bits
        // on 64-bit Windows, 64 on 64-bit macOS. 'X' reads qlong values instead.
        post("atom_setformat: warning! 'L' is ambiguous!");
        append_array<long>(sink, args, [](atom &a, long v) { atom_setlong(&a, v); });
        break;
    case 'F':
        append_array<float>(sink, args, [](atom &a, float v) { atom_setfloat(&a, v); });
        break;
    case 'D':
        append_array<double>(sink, args, [](atom &a, double v) { atom_setfloat(&a, v); });
        break;
    case 'S':
        append_array<symbol *>(sink, args, [](atom &a, symbol *v) { atom_setsym(&a, v); });
        break;
    case 'Z':
        append_array<const char *>(
            sink, args, [](atom &a, const char *v) { atom_setsym(&a, gensym(or_null_text(v))); });
        break;
    case 'O':
        append_array<object *>(sink, args, [](atom &a, object *v) { atom_setobj(&a, v); });
        break;
    default:
        break; // blanks and unknown letters take no argument
    }
}

// The reading side: `i` of `n` atoms used.
struct Reader {
    const atom *atoms;
    qlong n;
    qlong i = 0;

    qlong left() const { return n - i; }
    const atom &next() { return atoms[i++]; }
};

// Takes one pointer and one atom even when the pointer is null, so a caller can pass null to skip
// a value. The getter is not called then.
template <typename T, typename Get> void read_one(Reader &src, va_list &args, Get get) {
    T *dst = va_arg(args, T *);
    const atom &a = src.next();
    if (dst)
        *dst = get(a);
}

// Count letters: the count is cut to the atoms left; a null array still
// consumes its atoms.
template <typename T, typename GetArray>
void read_array(Reader &src, va_list &args, GetArray get_array) {
    qlong count = cut_count(va_arg(args, int), src.left());
    T *values = va_arg(args, T *);
    // The same cut count goes in as both the number of atoms and the capacity, so the array getter
    // never finds its destination short.
    if (values && count > 0)
        get_array(count, src.atoms + src.i, count, values);
    src.i += count;
}

// Returns the symbol's own text, not a copy, so callers must neither change nor free it. An atom
// that yields no symbol gives an empty text rather than null.
const char *symbol_text_of(const atom &a) {
    symbol *s = atom_getsym(&a);
    return s && s->name ? s->name : "";
}

void read_letter(Reader &src, char letter, va_list &args) {
    switch (letter) {
    case 'c':
        read_one<char>(src, args, [](const atom &a) {
            return static_cast<char>(static_cast<unsigned char>(atom_getlong(&a)));
        });
        break;
    case 'l':
    case 'x':
        // Writes a full qlong, although 'l' is packed from an int: the pointer passed here must be
        // to a qlong, or the write runs past the variable.
        read_one<qlong>(src, args, [](const atom &a) { return atom_getlong(&a); });
        break;
    case 'd':
        read_one<double>(src, args, [](const atom &a) { return atom_getfloat(&a); });
        break;
    case 'f':
        // The destination must be a float; 'd' is the letter for a double. Values beyond the float
        // range become infinite, so 1e39 reads as infinity.
        read_one<float>(src, args, [](const atom &a) { return narrow_float(atom_getfloat(&a)); });
        break;
    case 's':
        read_one<symbol *>(src, args, [](const atom &a) { return atom_getsym(&a); });
        break;
    case 'z':
        read_one<const char *>(src, args, symbol_text_of);
        break;
    case 'o':
        read_one<object *>(src, args,
                           [](const atom &a) { return static_cast<object *>(atom_getobj(&a)); });
        break;
    case 'a':
        read_one<atom>(src, args, [](const atom &a) { return a; });
        break;
    case 'A':
        read_array<atom>(src, args, atom_getatom_array);
        break;
    case 'C':
        read_array<char>(src, args, atom_getchar_array);
        break;
    case 'X':
        read_array<qlong>(src, args, atom_getlong_array);
        break;
    case 'L':
        post("atom_getformat: warning! 'L' is ambiguous!");
        read_array<long>(src, args, atom_getplatformlong_array);
        break;
    case 'F':
        read_array<float>(src, args, atom_getfloat_array);
        break;
    case 'D':
        read_array<double>(src, args, atom_getdouble_array);
        break;
    case 'S':
        read_array<symbol *>(src, args, atom_getsym_array);
        break;
    case 'O':
        read_array<object *>(src, args, atom_getobj_array);
        break;
    case 'Z':
        read_array<const char *>(src, args,
                                 [](qlong count, const atom *atoms, qlong, const char **values) {
                                     for (qlong k = 0; k < count; k++)
                                         values[k] = symbol_text_of(atoms[k]);
                                     return QERR_NONE;
                                 });
        break;
    default:
        // Letters without a case here, among them b, p, v and @, use up neither an atom nor a
        // pointer.
        break;
    }
}

} // namespace
} // namespace qor

extern "C" {

qerr atom_setformat(qlong *count, atom **atoms, const char *format, ...) {
    va_list args;
    va_start(args, format);
    qerr err = atom_setformat_va(count, atoms, format, args);
    va_end(args);
    return err;
}

qerr atom_setformat_va(qlong *count, atom **atoms, const char *format, va_list args) {
    if (!count || !atoms)
        return QERR_BADARG;
    // Both a nonzero count and an array are needed to write into the caller's memory. If either is
    // missing, the atoms are built in the scratch and *atoms is replaced by a new array.
    bool caller = *count && *atoms;
    atom scratch[qor::kFormatScratchAtoms];
    qor::Writer sink{caller ? *atoms : scratch, caller ? *count : qor::kFormatScratchAtoms};
    // Letters are read through a copy so that helpers can take the list by
    // reference on every platform's va_list.
    va_list letters;
    va_copy(letters, args);
    // Stops quietly once the sink is full, leaving the remaining letters and their arguments
    // unread. The result is still QERR_NONE, so *count is the only sign of how much was made.
    for (const char *p = format ? format : ""; *p && sink.room() > 0; ++p)
        qor::append_letter(sink, *p, letters);
    va_end(letters);
    *count = sink.n;
    // With nothing made no memory is taken and *atoms keeps the value it came in with, so check
    // *count before using it.
    if (caller || sink.n == 0)
        return QERR_NONE;
    // Sized to the atoms made, not to the scratch: "lfs" allocates three. The block comes from
    // sysmem_newptr and is left to the caller.
    auto fresh = static_cast<atom *>(sysmem_newptr(sink.n * static_cast<qlong>(sizeof(atom))));
    if (!fresh) {
        *count = 0;
        return QERR_OUTOFMEM;
    }
    atom_copy(sink.n, scratch, fresh);
    *atoms = fresh;
    return QERR_NONE;
}

qerr atom_getformat(qlong n, const atom *atoms, const char *format, ...) {
    va_list args;
    va_start(args, format);
    qerr err = atom_getformat_va(n, atoms, format, args);
    va_end(args);
    return err;
}

qerr atom_getformat_va(qlong n, const atom *atoms, const char *format, va_list args) {
    if (!atoms || n <= 0 || !format)
        return QERR_NONE;
    qor::Reader src{atoms, n};
    va_list letters;
    va_copy(letters, args);
    // Ends at the shorter of format and atoms. With "lfs" and two atoms the symbol pointer is
    // never read, so its variable keeps its old value; callers should set defaults beforehand.
    for (const char *p = format; *p && src.left() > 0; ++p)
        qor::read_letter(src, *p, letters);
    // Ends only the copy; the caller's args has not been advanced and is still the caller's to
    // end.
    va_end(letters);
    return QERR_NONE;
}

} // extern "C"
