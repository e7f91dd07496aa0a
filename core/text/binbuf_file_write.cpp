/*
** core/text/binbuf_file_write.cpp
** Writing message buffers to files: the binary "qorb" writer (tagged atom
** records with a symbol table built as symbols first appear) and message
** text. Both write a temporary file next to the final one and put it in
** the final file's place only once everything was written and made
** durable.
*/
#include "core/text/binbuf_file.h"
#include "core/text/binbuf_file_hooks.h"
#include "core/utilities/c_edge.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstdio>
#include <unordered_map>

namespace qor {
namespace {

// Longest file name the platform takes.
constexpr size_t kNameMax = 255;

std::atomic<qlong> g_temp_serial{0};

BinbufFileHooks g_hooks = {};

// One file at a time, on the main thread.
struct Writer {
    toolfile *file = nullptr;
    bool binary = false;
    std::string finalname;
    std::string tempname;
    int16_t path = 0;
    std::unordered_map<symbol *, qlong> symbols;
    bool failed = false; // a write lost; the close then fails
};
Writer g_writer;

void put_byte(qlong byte) { toolfile_putc(g_writer.file, byte & 0xFF); }

// Low byte first, with put_byte masking off the higher bits, so -2 in two bytes is FE FF.
void put_le(qlong value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        put_byte(value >> (8 * i));
}

// The symbol's index; true when this use defines it.
bool symbol_index(symbol *s, qlong &index) {
    auto found = g_writer.symbols.find(s);
    if (found != g_writer.symbols.end()) {
        index = found->second;
        return false;
    }
    // The size before the insert is the next free index: the first symbol gets 0, the second 1,
    // just as indexed_symbol counts them on reading.
    index = qlong(g_writer.symbols.size());
    // A table short of this symbol would misnumber every later one.
    if (!edge([&] { g_writer.symbols.emplace(s, index); }))
        g_writer.failed = true;
    return true;
}

// Writes the index and, on a symbol's first use, its text with the zero byte at which bf_getsym
// stops. With kinds 3 and 7, a first symbol foo becomes 70 66 6F 6F 00 and its next use just 70.
void put_symbol(qlong kind, qlong smallkind, symbol *s) {
    qlong index = 0;
    const bool isnew = symbol_index(s, index);
    bf_putint32(kind, smallkind, index);
    if (isnew) {
        const char *text = s && s->name ? s->name : "";
        toolfile_fwrite(g_writer.file, text, qlong(std::strlen(text)) + 1);
    }
}

// Closes a written stream with the outcome of its writes. Without the
// file layer's close only the stream's error flag after a flush is known.
qerr close_stream(toolfile *f) {
    if (g_hooks.stream_close)
        return g_hooks.stream_close(f);
    toolfile_length(f); // flushes
    const qerr err = toolfile_error(f) ? qerr(SYSFILE_ERR_IO) : qerr(QERR_NONE);
    freeobject(f);
    return err;
}

// Clears the state and nothing else: the stream must already be closed and the temporary file
// dealt with, since both names are lost here.
void forget_writer() {
    g_writer.file = nullptr;
    g_writer.failed = false;
    g_writer.symbols.clear();
    g_writer.tempname.clear();
    g_writer.finalname.clear();
}

qerr write_binary(binbuf *b, const char *name, int16_t path) {
    if (bf_opentowrite(name, path, 1) != QERR_NONE)
        return 1;
    qlong ti = 0, vo = 0;
    atom a;
    // Writes are not checked one by one; a lost one shows in the result of bf_closewrite.
    while (binbuf_getatom(b, &ti, &vo, &a) == 0)
        bf_putatom(&a);
    qerr err = bf_closewrite();
    if (err != QERR_NONE) {
        error("%s: error %d writing file", name, int(err));
        return 1;
    }
    return 0;
}

// Builds the whole text in memory before any file is made, writes it under a temporary name, and
// replaces the final file as the last step.
qerr write_text(binbuf *b, const char *name, int16_t path) {
    handle text = sysmem_newhandle(0);
    qlong size = 0;
    if (!text || binbuf_totext(b, text, &size) != 0) {
        error("%s: out of memory before writing file", name);
        sysmem_freehandle(text);
        return 1;
    }
    std::string temp;
    if (!edge([&] { temp = binbuf_tempname(name, path); })) {
        error("%s: out of memory before writing file", name);
        sysmem_freehandle(text);
        return 1;
    }
    filehandle fh = nullptr;
    qerr err = path_createsysfile(temp.c_str(), path, BINBUF_FILETYPE_TEXT, &fh);
    if (err == QERR_NONE) {
        if (sysfile_writetextfile(fh, text, SYSFILE_TEXT_LINEFEEDS) != QERR_NONE)
            err = 1;
        else if (g_hooks.file_sync && g_hooks.file_sync(fh) != QERR_NONE)
            err = 1;
        // Closed even after a failed write, and before the file is deleted or moved. A failing
        // close counts as a failed write.
        qerr closed = sysfile_close(fh);
        if (err == QERR_NONE && closed != QERR_NONE)
            err = 1;
        if (err != QERR_NONE)
            path_deletefile(temp.c_str(), path);
    }
    sysmem_freehandle(text);
    if (err != QERR_NONE) {
        error("%s: error %d creating file", name, int(err));
        return 1;
    }
    if (path_overwritefile(temp.c_str(), path, name, BINBUF_FILETYPE_TEXT) != QERR_NONE) {
        path_deletefile(temp.c_str(), path);
        return 1;
    }
    return 0;
}

} // namespace

BinbufFileHooks &binbuf_file_hooks() { return g_hooks; }

std::string binbuf_tempname(const char *name, int16_t path) {
    const std::string full = name ? name : "";
    const size_t slash = full.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : full.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    for (;;) {
        // Taken anew each round, so a name already on disk is passed over; atomic, so two callers
        // can't get the same number.
        const qlong serial = ++g_temp_serial;
        std::string candidate = base + std::to_string(serial);
        // The limit is for the name without its folder. With serial 7, dir/song gives dir/song7,
        // while a base name of 255 bytes would grow to 256 and gives dir/qor-7.tmp instead.
        if (candidate.size() > kNameMax)
            candidate = "qor-" + std::to_string(serial) + ".tmp";
        candidate = folder + candidate;
        if (!path_exists(path, candidate.c_str()))
            return candidate;
    }
}

} // namespace qor

using namespace qor;

extern "C" {

qerr bf_opentowrite(const char *name, int16_t path, qlong binary) {
    if (g_writer.file) { // a write left open is abandoned, its final file untouched
        close_stream(g_writer.file);
        g_writer.file = nullptr;
        // The nonzero error makes bs_quit delete the abandoned temporary file instead of moving it
        // into place.
        bs_quit(SYSFILE_ERR_IO);
    }
    if (!name || !name[0]) {
        error("%s: error %d creating file", "", int(SYSFILE_ERR_PARAM));
        return 1;
    }
    if (!binary) {
        bug("bf_opentowrite");
        return 1;
    }
    g_writer.binary = true;
    g_writer.path = path;
    if (!edge([&] {
            g_writer.finalname = name;
            g_writer.tempname = binbuf_tempname(name, path);
        })) {
        error("%s: out of memory before writing file", name);
        forget_writer();
        return 1;
    }
    g_writer.file = toolfile_new(g_writer.tempname.c_str(), path, BINBUF_FILETYPE_BINARY);
    if (!g_writer.file) {
        // Saved first, so that the delete can't change the error that is reported.
        const qerr err = g_qor_fileerror;
        // The file may have been made before the stream over it failed.
        path_deletefile(g_writer.tempname.c_str(), path);
        error("%s: error %d creating file", name, int(err));
        forget_writer();
        return 1;
    }
    g_writer.symbols.clear();
    // Stored as 02 00 00 00. The fourth byte must not be 1, which bf_chktype takes for the older
    // form.
    put_le(kBinbufVersion, 4);
    return 0;
}

// Picks the shortest form that reads back the same; the value must fit in 32 bits. With kinds 1
// and 5, 5 is 55, 200 is 11 C8, 300 is 12 2C 01, -1 is 12 FF FF and 40000 is 14 40 9C 00 00.
void bf_putint32(qlong kind, qlong smallkind, qlong value) {
    if (!g_writer.file)
        return;
    if (value >= 0 && value <= 15) {
        put_byte((smallkind << 4) | value);
    } else if (value >= 16 && value <= 255) {
        // bf_getlong reads a single byte as unsigned, so negative values can't use this form and
        // take two bytes or more.
        put_byte((kind << 4) | 1);
        put_byte(value);
    } else if (value == qlong(int16_t(value))) {
        put_byte((kind << 4) | 2);
        put_le(value, 2);
    } else {
        put_byte((kind << 4) | 4);
        put_le(value, 4);
    }
}

void bf_putatom(const atom *a) {
    if (!g_writer.file || !g_writer.binary) {
        bug("no text yet");
        return;
    }
    if (!a)
        return;
    switch (a->a_type) {
    case ATOM_LONG: {
        const qlong v = a->a_w.w_long;
        if (v > INT32_MAX || v < INT32_MIN)
            warn("bf_putatom: atom contains value too big for binbuf!");
        // Keeps the low 32 bits: after the warning, 4294967301 is written as 5.
        bf_putint32(1, 5, qlong(int32_t(uint32_t(uint64_t(v)))));
        break;
    }
    case ATOM_FLOAT: {
        // Narrowed to single precision, so digits beyond that are lost in the file. 1.0 becomes 24
        // 00 00 80 3F.
        const float f = static_cast<float>(a->a_w.w_float);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        put_byte(0x24);
        put_le(qlong(bits), 4);
        break;
    }
    case ATOM_SYM:
        put_symbol(3, 7, a->a_w.w_sym);
        break;
    case ATOM_DOLLSYM:
        put_symbol(13, 9, a->a_w.w_sym);
        break;
    case ATOM_SEMI:
        put_byte(0xA0);
        break;
    case ATOM_COMMA:
        put_byte(0xB0);
        break;
    case ATOM_DOLLAR:
        put_byte(0xC0 | (a->a_w.w_long & 0x0F));
        break;
    default:
        bug("bf_putatom");
        break;
    }
}

// Asking for a new symbol also adds it to the table, so a later bf_putatom takes it as defined and
// writes no text for it.
qlong bs_index(symbol *s) {
    qlong index = 0;
    symbol_index(s, index);
    return index;
}

// Expects the stream to be closed already. With no error so far the temporary file takes the final
// file's place, otherwise it is deleted; the outcome also goes to g_qor_fileerror.
qerr bs_quit(qerr err) {
    g_writer.symbols.clear();
    if (!g_writer.tempname.empty()) {
        if (err == QERR_NONE)
            err = path_overwritefile(g_writer.tempname.c_str(), g_writer.path,
                                     g_writer.finalname.c_str(), BINBUF_FILETYPE_BINARY);
        // Tested again because the replacement itself may just have failed.
        if (err != QERR_NONE)
            path_deletefile(g_writer.tempname.c_str(), g_writer.path);
    }
    forget_writer();
    g_qor_fileerror = static_cast<int16_t>(err);
    return err;
}

qerr bf_closewrite(void) {
    if (!g_writer.file)
        return bs_quit(SYSFILE_ERR_PARAM);
    qerr err = close_stream(g_writer.file);
    g_writer.file = nullptr;
    // Has to be read before bs_quit, which resets the flag through forget_writer. A file with
    // misnumbered symbols must not replace the old one, even when its bytes were all written.
    if (err == QERR_NONE && g_writer.failed)
        err = SYSFILE_ERR_IO;
    return bs_quit(err);
}

qerr binbuf_write(binbuf *b, const char *name, int16_t path, qlong binary) {
    return binbuf_writefiletype(b, name, path, binary);
}

qerr binbuf_writefiletype(binbuf *b, const char *name, int16_t path, qlong binary) {
    if (!b || !name || !name[0])
        return 1;
    return binary ? write_binary(b, name, path) : write_text(b, name, path);
}

} // extern "C"
