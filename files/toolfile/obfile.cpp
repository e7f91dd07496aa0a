/*
** files/toolfile/obfile.cpp
** The scriptable file object "obfile": its class and attributes, creating
** it, and opening a file found on the search path or made in a named
** folder.
*/
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/toolfile/obfile_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace qor {
namespace {

// Builds the scriptable class, keeps its attribute values and turns a name into an open file
// handle. obfile_init creates the class, filling the shared symbol tables first because the
// setters, the access checks and the character reader use those symbols. The constructor and the
// "open" message both go through open_and_tell to open_file, which searches, opens or creates,
// then stores handle, folder, name and type back in the record. A null f_fh means closed: the
// position and size getters then answer 0 and their setters do nothing.
qorclass *s_obfile_class;
symbol *s_chars[256];

// Symbols are compared by pointer, which relies on gensym answering the same symbol for the same
// text.
struct Names {
    symbol *empty, *native, *big, *little, *mac, *dos, *unix_, *read, *write, *readwrite;
};
Names s_names;

void make_names() {
    s_names = {gensym(""),    gensym("native"), gensym("big"),  gensym("little"),
               gensym("mac"), gensym("dos"),    gensym("unix"), gensym("read"),
               gensym("write"), gensym("readwrite")};
    // A zero byte cannot be the content of a C string, so it is given the empty symbol and the
    // loop starts at 1.
    s_chars[0] = s_names.empty;
    for (int i = 1; i < 256; ++i) {
        const char text[2] = {char(i), 0};
        s_chars[i] = gensym(text);
    }
}

// Packs the first four characters into a type code, padding with spaces: "AB" gives 'A', 'B', ' ',
// ' ', and "JSONX" gives 'JSON'. A null or empty symbol counts as 'TEXT', so a file made without a
// type still gets one.
uint32_t type_code(symbol *s) {
    if (!s || !s->name[0])
        return FOURCC('T', 'E', 'X', 'T');
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && s->name[i]; ++i)
        c[i] = s->name[i];
    return FOURCC(c[0], c[1], c[2], c[3]);
}

symbol *type_symbol(uint32_t code) {
    const char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    return gensym(text);
}

// Can be called on a closed file. Clearing f_fh is what keeps a second close, or the free method
// after "close", from closing the same handle twice.
void close_handle(obfile_record *x) {
    if (x->f_fh)
        sysfile_close(x->f_fh);
    x->f_fh = nullptr;
    x->f_isopen = 0;
}

// A name that carries a folder ("folder/file") is made in the folder the
// path layer finds for that part; a bare name in folder 0, the default.
qerr create_file(obfile_record *x, const char *name, uint32_t code, int16_t *path,
                 const char **last) {
    const char *cut = nullptr;
    // Ends with cut on the last separator: for "a/b.txt" the folder is "a" and *last points at
    // "b.txt" inside the caller's name, so that buffer must outlive the use of *last.
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == ':' || *p == '\\')
            cut = p;
    *path = 0;
    *last = name;
    if (cut) {
        char folder[PATH_CHARS_MAX];
        const size_t n = std::min<size_t>(size_t(cut - name), sizeof folder - 1);
        std::memcpy(folder, name, n);
        folder[n] = 0;
        path_frompathname(folder, path, nullptr);
        *last = cut + 1;
    }
    return path_createsysfile(*last, *path, code, &x->f_fh);
}

qerr open_file(obfile_record *x) {
    uint32_t code = type_code(x->f_filetype);
    // The old handle goes first, before the name is checked, so opening with an empty name just
    // closes the file and reports no error.
    close_handle(x);
    if (!x->f_filename || !x->f_filename->name[0])
        return QERR_NONE;
    char name[PATH_CHARS_MAX];
    std::snprintf(name, sizeof name, "%s", x->f_filename->name);
    int16_t path = x->f_path;
    // A nonzero folder, such as one stored by an earlier open, skips the search and the name is
    // opened there directly.
    bool found = path != 0;
    if (!found) {
        uint32_t types[kObfileTypesMax];
        obfile_typelistconvert(x, types);
        uint32_t foundtype = 0;
        int16_t foundpath = 0;
        char search[PATH_CHARS_MAX];
        // The search works on a copy, so that a failed search leaves the name as given for
        // create_file.
        std::memcpy(search, name, sizeof name);
        if (locatefile_extended(search, &foundpath, &foundtype, x->f_typecount ? types : nullptr,
                                int16_t(x->f_typecount)) == QERR_NONE) {
            found = true;
            path = foundpath;
            code = foundtype;
            std::memcpy(name, search, sizeof name);
        } else if (x->f_access == s_names.read) {
            return SYSFILE_ERR_NOTFOUND;
        }
    }
    qerr err;
    const char *used = name;
    if (x->f_access == s_names.read)
        err = path_opensysfile(name, path, &x->f_fh, PATH_READ_PERM);
    else if (found)
        err = path_opensysfile(name, path, &x->f_fh,
                               x->f_access == s_names.write ? PATH_WRITE_PERM : PATH_RW_PERM);
    else
        err = create_file(x, name, code, &path, &used);
    // Name, type and folder are stored after this check, so a failed open keeps their old values
    // while the handle stays closed.
    if (err != QERR_NONE) {
        x->f_fh = nullptr;
        return err;
    }
    x->f_isopen = 1;
    x->f_filetype = type_symbol(code);
    char last[PATH_FILENAME_MAX];
    path_lastname(used, last);
    // Just the last part of the name is kept, the folder being held in f_path: "a/b.txt" becomes
    // "b.txt". If path_lastname gives nothing, the name used is kept whole.
    x->f_filename = gensym(last[0] ? last : used);
    x->f_path = path;
    return QERR_NONE;
}

// A file that cannot be found, made or opened is told on the console as
// well as answered, since a script may not look at the answer.
qerr open_and_tell(obfile_record *x) {
    const qerr err = open_file(x);
    // open_file returns no error for a null or empty name, so f_filename can be read here.
    if (err != QERR_NONE)
        object_error(&x->f_ob, "obfile: can't open %s (error %ld)", x->f_filename->name,
                     long(err));
    return err;
}

} // namespace

// Arguments are read by position: file name, access, then types. The object is returned even when
// the open fails, with f_isopen at 0, so a script can set attributes and send "open" again.
void *obfile_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<obfile_record *>(object_alloc(s_obfile_class));
    if (!x)
        return nullptr;
    x->f_filename = s_names.empty;
    x->f_filetype = s_names.empty;
    x->f_byteorder = s_names.native;
    x->f_linebreak = s_names.native;
    x->f_access = s_names.read;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        x->f_filename = atom_getsym(argv);
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM)
        x->f_access = atom_getsym(argv + 1); // as given: anything else opens read-write
    // Arguments that are not symbols are skipped without using up a slot, and types past
    // kObfileTypesMax are dropped.
    for (qlong i = 2; i < argc && x->f_typecount < kObfileTypesMax; ++i)
        if (atom_gettype(argv + i) == ATOM_SYM)
            x->f_typelist[x->f_typecount++] = atom_getsym(argv + i);
    if (x->f_typecount)
        x->f_filetype = x->f_typelist[0];
    open_and_tell(x);
    return x;
}

void obfile_free(obfile_record *x) { close_handle(x); }

namespace {

void *method_open(obfile_record *x, symbol *, qlong, atom *, atom *rv) {
    const qerr err = open_and_tell(x);
    atom_setlong(rv, err);
    return reinterpret_cast<void *>(intptr_t(err));
}

void method_close(obfile_record *x) { close_handle(x); }

// Falls back to the first symbol of the list, so each caller puts its default there: an "access"
// of "append" becomes "read".
symbol *one_of(qlong argc, atom *argv, std::initializer_list<symbol *> allowed) {
    symbol *s = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    for (symbol *a : allowed)
        if (s == a)
            return s;
    return *allowed.begin();
}

} // namespace

qerr obfile_byteorder(obfile_record *x, object *, qlong argc, atom *argv) {
    x->f_byteorder = one_of(argc, argv, {s_names.native, s_names.big, s_names.little});
    return QERR_NONE;
}
qerr obfile_linebreak(obfile_record *x, object *, qlong argc, atom *argv) {
    x->f_linebreak = one_of(argc, argv, {s_names.native, s_names.dos, s_names.mac, s_names.unix_});
    return QERR_NONE;
}
// Changes the field alone; an open file keeps the permission it was opened with until the next
// "open".
qerr obfile_access(obfile_record *x, object *, qlong argc, atom *argv) {
    x->f_access = one_of(argc, argv, {s_names.read, s_names.write, s_names.readwrite});
    return QERR_NONE;
}

namespace {

qerr answer_long(qlong *argc, atom **argv, qlong value) {
    if (atom_alloc(argc, argv, nullptr) == QERR_NONE)
        atom_setlong(*argv, value);
    return QERR_NONE;
}

} // namespace

qerr obfile_getfoldername(obfile_record *x, object *, qlong *argc, atom **argv) {
    char full[PATH_CHARS_MAX] = "";
    if (x->f_path && path_topathname(x->f_path, "", full) != QERR_NONE)
        full[0] = 0;
    if (atom_alloc(argc, argv, nullptr) == QERR_NONE)
        atom_setsym(*argv, gensym(full));
    return QERR_NONE;
}

qerr obfile_getposition(obfile_record *x, object *, qlong *argc, atom **argv) {
    qlong position = 0;
    if (x->f_fh && sysfile_getpos(x->f_fh, &position) != QERR_NONE)
        position = 0;
    return answer_long(argc, argv, position);
}
qerr obfile_position(obfile_record *x, object *, qlong argc, atom *argv) {
    // Negative positions are clamped to the start: -5 seeks to 0.
    if (x->f_fh && argc > 0 && argv)
        sysfile_setpos(x->f_fh, SYSFILE_FROMSTART, std::max<qlong>(atom_getlong(argv), 0));
    return QERR_NONE;
}

qerr obfile_geteof(obfile_record *x, object *, qlong *argc, atom **argv) {
    qlong size = 0;
    if (x->f_fh && sysfile_geteof(x->f_fh, &size) != QERR_NONE)
        size = 0;
    return answer_long(argc, argv, size);
}
qerr obfile_eof(obfile_record *x, object *, qlong argc, atom *argv) {
    // A negative size is ignored instead of being clamped, since 0 would empty the file.
    if (x->f_fh && argc > 0 && argv && atom_getlong(argv) >= 0)
        sysfile_seteof(x->f_fh, atom_getlong(argv));
    return QERR_NONE;
}

namespace {

// Takes over attr: if the class refuses it, it is freed here. Null, from a failed creation, is
// skipped.
void add_attr(qorclass *c, object *attr) {
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

void add_offset(qorclass *c, const char *name, const char *type, qlong flags, method setter,
                size_t offset) {
    add_attr(c, attr_offset_new(gensym(name), gensym(type), flags, nullptr, setter, qlong(offset)));
}

void add_computed(qorclass *c, const char *name, const char *type, method getter, method setter) {
    add_attr(c, attribute_new(gensym(name), gensym(type), setter ? 0 : ATTR_FLAG_NOSET, getter,
                              setter));
}

void make_class() {
    make_names();
    qorclass *c = class_new("obfile", as_method(obfile_new), as_method(obfile_free),
                            sizeof(obfile_record), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(obfile_record, f_obex));
    add_offset(c, "filename", "symbol", 0, nullptr, offsetof(obfile_record, f_filename));
    add_attr(c, attr_offset_array_new(gensym("typelist"), gensym("symbol"), kObfileTypesMax, 0,
                                      nullptr, nullptr, offsetof(obfile_record, f_typecount),
                                      offsetof(obfile_record, f_typelist)));
    add_offset(c, "filetype", "symbol", 0, nullptr, offsetof(obfile_record, f_filetype));
    add_offset(c, "byteorder", "symbol", 0, as_method(obfile_byteorder),
               offsetof(obfile_record, f_byteorder));
    add_offset(c, "linebreak", "symbol", 0, as_method(obfile_linebreak),
               offsetof(obfile_record, f_linebreak));
    add_offset(c, "access", "symbol", 0, as_method(obfile_access),
               offsetof(obfile_record, f_access));
    // Not settable, because open_file and close_handle keep it in step with f_fh.
    add_offset(c, "isopen", "long", ATTR_FLAG_NOSET, nullptr, offsetof(obfile_record, f_isopen));
    add_computed(c, "foldername", "symbol", as_method(obfile_getfoldername), nullptr);
    add_computed(c, "position", "long", as_method(obfile_getposition), as_method(obfile_position));
    add_computed(c, "eof", "long", as_method(obfile_geteof), as_method(obfile_eof));
    class_addmethod(c, as_method(method_open), "open", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(method_close), "close", 0);
    obfile_addreaders(c);
    obfile_addwriters(c);
    class_register(gensym("nobox"), c);
    s_obfile_class = c;
}

} // namespace

// The table is filled by make_names, so this needs make_class to have run.
symbol *obfile_charsymbol(unsigned char byte) { return s_chars[byte]; }

bool obfile_bigendian(const obfile_record *x) { return x->f_byteorder == s_names.big; }

void obfile_typelistconvert(const obfile_record *x, uint32_t *types) {
    for (qlong i = 0; i < x->f_typecount; ++i)
        types[i] = type_code(x->f_typelist[i]);
}

} // namespace qor

void obfile_init() {
    static std::once_flag once;
    // call_once covers calls from several threads; the lookup inside skips the build when the
    // class is already registered.
    std::call_once(once, [] {
        if (!class_getifloaded(gensym("nobox"), gensym("obfile")))
            qor::make_class();
    });
}
