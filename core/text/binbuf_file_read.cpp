/*
** core/text/binbuf_file_read.cpp
** Reading message buffers from files: the binary "qorb" reader (tagged
** atom records and the symbol table they define), the refusal of the
** older binary form, and message text files.
*/
#include "core/text/binbuf_file.h"
#include "qor/atom.h"
#include "qor/charset.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

// A symbol text read from a file keeps at most this many bytes.
constexpr qlong kSymbolTextMax = 4095;
// The symbol table grows by this many entries.
constexpr qlong kSymbolTableStep = 1024;
// Atoms go into a buffer in batches this size.
constexpr qlong kReadBatch = 1024;
// The fast loader's atom array starts this size and grows by the next.
constexpr qlong kLoadInitial = 1024;
constexpr qlong kLoadStep = 2048;
// Binary reads pre-size a buffer's storage to this many bytes.
constexpr qlong kReadPresize = 4096;

// One file at a time, on the main thread.
struct Reader {
    toolfile *file = nullptr;
    bool binary = false;
    bool cut = false; // the file ended inside a record
    symbol **symbols = nullptr;
    qlong count = 0;
    qlong capacity = 0;
};
Reader g_reader;

// At the end of the file this gives 0 and sets cut, so a read of several bytes can run to its end
// and bf_getatom tests once afterwards.
qlong read_byte() {
    qlong c = toolfile_getc(g_reader.file);
    if (c < 0)
        g_reader.cut = true;
    return c < 0 ? 0 : c;
}

// Frees the array of pointers and leaves the symbols themselves alone. A file numbers its symbols
// from 0, so this has to run between two files.
void reset_symbols() {
    sysmem_freeptr(g_reader.symbols);
    g_reader.symbols = nullptr;
    g_reader.count = g_reader.capacity = 0;
}

bool define_symbol(symbol *s) {
    if (g_reader.count == g_reader.capacity) {
        const qlong grown = g_reader.capacity + kSymbolTableStep;
        void *p = g_reader.symbols
                      ? sysmem_resizeptr(g_reader.symbols, grown * qlong(sizeof(symbol *)))
                      : sysmem_newptr(grown * qlong(sizeof(symbol *)));
        if (!p) {
            // A resize that fails has released the old table all the same.
            g_reader.symbols = nullptr;
            g_reader.count = g_reader.capacity = 0;
            return false;
        }
        g_reader.symbols = static_cast<symbol **>(p);
        g_reader.capacity = grown;
    }
    g_reader.symbols[g_reader.count++] = s;
    return true;
}

// The symbol a record's index names, defining it when new; null after
// posting why the record is bad.
symbol *indexed_symbol(qlong index) {
    // The writer gives a new symbol the next free index, so an index equal to count means that its
    // text follows. With two symbols known, index 2 reads and stores a third, while index 1 reads
    // nothing more.
    if (index == g_reader.count) {
        symbol *s = bf_getsym();
        if (!s || !define_symbol(s)) {
            error("binbuf: out of memory reading symbols");
            return nullptr;
        }
        return s;
    }
    if (index >= 0 && index < g_reader.count)
        return g_reader.symbols[index];
    // An index with no symbol behind it falls back to the first symbol;
    // before any is defined there is none, and the file is bad.
    if (g_reader.count == 0) {
        error("bad symbol index %lld", static_cast<long long>(index));
        return nullptr;
    }
    return g_reader.symbols[0];
}

bool is_text_symbol(const atom &a) {
    return (a.a_type == ATOM_SYM || a.a_type == ATOM_DOLLSYM) && a.a_w.w_sym && a.a_w.w_sym->name;
}

// Legacy files hold Mac Roman; text that already is UTF-8 stays as it is.
void convert_legacy_text(atom &a) {
    if (is_text_symbol(a) && !charset_isvalidutf8(a.a_w.w_sym->name, -1, nullptr))
        a.a_w.w_sym = charset_macromantoutf8_sym(a.a_w.w_sym);
}

// Where reading a text file failed.
enum class TextFailure { none, open, memory, read };

// On success the caller must free the handle. On failure *h is null, *size is 0 and *failure names
// the stage, because memory and read trouble share one error code.
qerr read_text_file(const char *name, int16_t path, handle *h, qlong *size, TextFailure *failure) {
    *h = nullptr;
    *size = 0;
    *failure = TextFailure::open;
    filehandle fh = nullptr;
    qerr err = path_opensysfile(name, path, &fh, PATH_READ_PERM);
    if (err != QERR_NONE)
        return err;
    handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(fh);
        *failure = TextFailure::memory;
        return SYSFILE_ERR_IO;
    }
    err = sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_LINEFEEDS);
    sysfile_close(fh);
    if (err != QERR_NONE) {
        sysmem_freehandle(text);
        *failure = TextFailure::read;
        return SYSFILE_ERR_IO;
    }
    *failure = TextFailure::none;
    *h = text;
    *size = sysmem_handlesize(text);
    return QERR_NONE;
}

// The stream changes owner on the way: bf_chktype hands it over, binbuf_oldread frees it itself, a
// failed open leaves it to be freed here, and otherwise bf_closeread frees it.
qerr read_binary(binbuf *b, const char *name, int16_t path) {
    qlong isnew = 0;
    toolfile *f = bf_chktype(name, path, &isnew);
    if (!f)
        return QERR_GENERIC;
    if (!isnew)
        return binbuf_oldread(b, f, name);
    if (bf_openfromtoolfile(f, 1) != QERR_NONE) {
        error("%s: bad magic number", name);
        freeobject(f);
        return QERR_GENERIC;
    }
    if (sysmem_handlesize(b->b_storage) < kReadPresize)
        sysmem_resizehandle(b->b_storage, kReadPresize);
    const bool grown = binbuf_read_records(b);
    bf_closeread();
    binbuf_set_last_format(kFormatBinary);
    if (!grown) {
        error("%s: can't load, out of memory", name);
        return 1;
    }
    return QERR_NONE;
}

qerr read_text(binbuf *b, const char *name, int16_t path) {
    handle text = nullptr;
    qlong size = 0;
    TextFailure failure;
    qerr err = read_text_file(name, path, &text, &size, &failure);
    if (err != QERR_NONE) {
        error("%s: can't load, error %d", name, int(err));
        return QERR_GENERIC;
    }
    qerr parsed = binbuf_text(b, text, size);
    sysmem_freehandle(text);
    binbuf_set_last_format(kFormatText);
    if (parsed != 0) {
        error("%s: can't load, out of memory", name);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

} // namespace

// Inserts in batches: 2500 atoms go in as 1024, 1024 and 452. A bad record ends the loop just as
// the end of the file does, so the atoms before it are kept and the result is still true.
bool binbuf_read_records(binbuf *b) {
    binbuf_set_error(false);
    atom batch[kReadBatch];
    qlong n = 0;
    bool more = true;
    while (more) {
        more = bf_getatom(&batch[n]) == 0;
        if (more)
            ++n;
        // A full batch is inserted at once so that batch[n] stays inside the array. The test for n
        // > 0 avoids an empty insert when the atoms end exactly on a batch.
        if (n == kReadBatch || (!more && n > 0)) {
            if (binbuf_insq(b, n, batch, 1, 1) != QERR_NONE) {
                binbuf_clear(b);
                return false;
            }
            n = 0;
        }
    }
    return true;
}

atom *binbuf_read_all(qlong *n, bool convert, bool *oom) {
    *n = 0;
    *oom = false;
    qlong capacity = kLoadInitial;
    auto atoms = static_cast<atom *>(sysmem_newptr(capacity * qlong(sizeof(atom))));
    if (!atoms) {
        *oom = true;
        return nullptr;
    }
    atom a;
    while (bf_getatom(&a) == 0) {
        // Grows before storing: the 1025th atom takes the capacity from 1024 to 3072, the 3073rd
        // to 5120.
        if (*n == capacity) {
            auto grown = static_cast<atom *>(
                sysmem_resizeptr(atoms, (capacity + kLoadStep) * qlong(sizeof(atom))));
            if (!grown) { // the failed resize released the old block
                *n = 0;
                *oom = true;
                return nullptr;
            }
            atoms = grown;
            capacity += kLoadStep;
        }
        if (convert)
            convert_legacy_text(a);
        atoms[(*n)++] = a;
    }
    if (*n == 0) {
        sysmem_freeptr(atoms);
        return nullptr;
    }
    return atoms;
}

} // namespace qor

using namespace qor;

extern "C" {

// Opens the file and looks at its first four bytes. A fourth byte of 1 marks the older form;
// version word 2 is stored as 02 00 00 00, so its fourth byte is 0 and *isnew becomes 1. The
// caller owns the returned stream.
toolfile *bf_chktype(const char *name, int16_t path, qlong *isnew) {
    toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        error("%s: error %d opening file", name ? name : "", int(g_qor_fileerror));
        return nullptr;
    }
    unsigned char head[4];
    if (toolfile_fread(f, head, 4) < 4) {
        error("%s: error %d reading file", name, int(SYSFILE_ERR_EOF));
        freeobject(f);
        return nullptr;
    }
    if (isnew)
        *isnew = head[3] == 1 ? 0 : 1;
    // Back to the start, because bf_openfromtoolfile reads the same four bytes again.
    toolfile_seek(f, 0);
    return f;
}

qerr bf_newformat(const char *name, int16_t path, qlong *isnew) {
    toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        error("%s: error %d opening file", name ? name : "", int(g_qor_fileerror));
        return 1;
    }
    unsigned char head[4] = {};
    const bool whole = toolfile_fread(f, head, 4) == 4;
    // Unlike in bf_chktype, a file shorter than four bytes is no error here and counts as new.
    if (isnew)
        *isnew = whole && head[3] == 1 ? 0 : 1;
    freeobject(f);
    return 0;
}

// Checks the version word and, on success, makes the stream the reader's current one. On failure
// the caller still owns the stream, and whatever the reader had open stays as it was.
qerr bf_openfromtoolfile(toolfile *file, qlong binary) {
    if (!file)
        return 1;
    unsigned char head[4] = {};
    toolfile_fread(file, head, 4);
    const qlong word =
        qlong(head[0]) | qlong(head[1]) << 8 | qlong(head[2]) << 16 | qlong(int8_t(head[3])) << 24;
    if (toolfile_check(file, word) != 0)
        return 1;
    // A stream left open by an earlier read is closed first. The comparison keeps bf_closeread
    // from freeing the very stream being opened.
    if (g_reader.file && g_reader.file != file)
        bf_closeread();
    reset_symbols();
    g_reader.file = file;
    g_reader.binary = binary != 0;
    g_reader.cut = false;
    return 0;
}

// One byte is read as 0 to 255, while two and four bytes are signed: C8 gives 200, FF FF gives -1.
// bf_putint32 chooses its sizes to match.
qlong bf_getlong(qlong size) {
    switch (size) {
    case 1:
        return read_byte();
    case 2: {
        // Separate declarators are evaluated in order, so the low byte is read first; two calls
        // within one expression would have no fixed order.
        qlong lo = read_byte(), hi = read_byte();
        return int16_t(uint16_t(lo | hi << 8));
    }
    case 4: {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(read_byte()) << (8 * i);
        return int32_t(v);
    }
    default:
        error("bf_getlong: data size error %d", int(size));
        return 0;
    }
}

symbol *bf_getsym(void) {
    char text[kSymbolTextMax + 1];
    qlong n = 0;
    // A zero byte or the end of the file ends the text. Bytes past the 4095th are still read but
    // dropped, so that the next read starts at the following record.
    for (qlong c = toolfile_getc(g_reader.file); c > 0; c = toolfile_getc(g_reader.file))
        if (n < kSymbolTextMax)
            text[n++] = static_cast<char>(c);
    text[n] = 0;
    return gensym(text);
}

// Returns 0 with an atom, and -1 both at the end of the file and on a bad record, which also posts
// a message. *a is blanked first, so after -1 it holds an empty atom.
qlong bf_getatom(atom *a) {
    atom got{};
    if (a)
        *a = got;
    if (!g_reader.file)
        return -1;
    const qlong tag = toolfile_getc(g_reader.file);
    if (tag < 0)
        return -1;
    // The high four bits pick the kind of record, the low four hold a size or a small value: 0x12
    // is an integer in two bytes, 0x55 the integer 5 itself.
    const qlong kind = tag >> 4, low = tag & 0x0F;
    switch (kind) {
    case 1:
        atom_setlong(&got, bf_getlong(low));
        break;
    case 5:
        atom_setlong(&got, low);
        break;
    case 2: {
        if (low != 4)
            error("unknown floating-point size");
        uint32_t bits = uint32_t(bf_getlong(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        atom_setfloat(&got, double(f));
        break;
    }
    case 3:
    case 7:
    case 9:
    case 13: {
        // Kinds 3 and 13 keep the index in the bytes that follow, kinds 7 and 9 in the tag: 0x31
        // 0x14 names symbol 20, 0x74 symbol 4.
        const qlong index = kind == 3 || kind == 13 ? bf_getlong(low) : low;
        // A truncated index has zeros for its lost bytes and could name a wrong symbol, so it must
        // not reach indexed_symbol; the test after the switch reports it.
        if (g_reader.cut)
            break;
        symbol *s = indexed_symbol(index);
        if (!s)
            return -1;
        got.a_type = kind == 3 || kind == 7 ? ATOM_SYM : ATOM_DOLLSYM;
        got.a_w.w_sym = s;
        break;
    }
    case 10:
        got.a_type = ATOM_SEMI;
        break;
    case 11:
        got.a_type = ATOM_COMMA;
        break;
    case 12:
        got.a_type = ATOM_DOLLAR;
        got.a_w.w_long = low;
        break;
    default:
        error("bad file byte %d", int(tag));
        return -1;
    }
    if (g_reader.cut) {
        error("bad file: it ends inside a record");
        return -1;
    }
    if (a)
        *a = got;
    return 0;
}

void bf_closeread(void) {
    if (g_reader.file)
        freeobject(g_reader.file);
    g_reader.file = nullptr;
    reset_symbols();
}

// Loads nothing: it reads the file through in 512-byte chunks to tell a read error from an
// unsupported format, posts which it was, frees the stream and returns 1 either way.
qerr binbuf_oldread(binbuf *, toolfile *file, const char *name) {
    if (!name)
        name = "";
    const qlong length = toolfile_length(file);
    toolfile_seek(file, 0);
    qlong got = 0;
    unsigned char chunk[512];
    for (qlong n; got < length && (n = toolfile_fread(file, chunk, sizeof chunk)) > 0;)
        got += n;
    if (got < length)
        error("%s: error reading file", name);
    else
        error("%s: can't read old format files", name);
    if (file)
        freeobject(file);
    binbuf_set_last_format(kFormatOldBinary);
    return 1;
}

qerr binbuf_read(binbuf *b, const char *name, int16_t path, qlong binary) {
    if (!b || !name || !name[0])
        return QERR_GENERIC;
    // Cleared before the file is opened, so a file that can't be opened leaves an empty buffer,
    // not the old contents.
    binbuf_clear(b);
    return binary ? read_binary(b, name, path) : read_text(b, name, path);
}

qerr readtohandle(const char *name, int16_t path, handle *h, qlong *size) {
    if (!h || !size || !name)
        return 1;
    TextFailure failure;
    if (read_text_file(name, path, h, size, &failure) == QERR_NONE)
        return 0;
    if (failure == TextFailure::memory)
        ouchstring("Not enough memory to open %s", name);
    else if (failure == TextFailure::read)
        readerror(name);
    else
        error("%s: can't open", name);
    return 1;
}

} // extern "C"
