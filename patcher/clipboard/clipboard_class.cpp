/*
** patcher/clipboard/clipboard_class.cpp
** The "clipboard" class (nobox): made for one operation and freed at once,
** it reads and writes the system clipboard in the forms a patcher knows.
** The kinds and the box count are cached for the whole run by the
** clipboard's change count, since menu updates ask for them constantly.
*/
#include "patcher/clipboard/patcher_clipboard.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "patcher/clipboard/clipboard_text.h"
#include "platform/x11/system_clipboard.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/clipboard.h"
#include "qor/compression.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct jclipboard {
    object c_ob;
    void *c_obex;
};

namespace {

// Stays null until registration has gone through; jclipboard_new tests it before making an object.
qorclass *g_class = nullptr;
std::once_flag g_once;

// The cached answers and the change count each was computed at.
struct Cached {
    qlong value = 0;
    // Starts at -1 to mark that nothing has been computed yet.
    qlong change = -1;
};
Cached g_kinds, g_count;

// The text is cut by the reported length, not at a terminator. Without a handle, or when the
// length stays 0, the result is an empty string, which callers treat like an empty clipboard.
std::string read_text() {
    qlong length = 0;
    handle h = sysmem_newhandle(0);
    if (!h)
        return {};
    systemclip_gettext(&length, h);
    std::string text(*h, size_t(length));
    sysmem_freehandle(h);
    return text;
}

bool is_dictionary(const atom &a) {
    return atom_gettype(&a) == ATOM_OBJ &&
           object_classname(atom_getobj(&a)) == gensym("dictionary");
}

// A legacy line is sent to the object its first word names; text from
// any program may name any object, so only the patcher-building
// receivers ("#N", "#P", "#X", ...) are kept.
bool builds_patcher(const atom *message, qlong n) {
    if (n < 1 || atom_gettype(message) != ATOM_SYM)
        return false;
    const char *name = atom_getsym(message)->name;
    // A lone "#" is handled too: its second character is the terminator, which fails the range
    // test. "#N" passes, while "#1" and "foo" don't.
    return name[0] == '#' && name[1] >= 'A' && name[1] <= 'Z';
}

// The line "qor v2" is dropped without the error that other skipped lines cause.
bool is_header(const atom *message, qlong n) {
    return n == 2 && atom_gettype(message) == ATOM_SYM && atom_getsym(message) == gensym("qor") &&
           atom_gettype(message + 1) == ATOM_SYM && atom_getsym(message + 1) == gensym("v2");
}

// Collects atoms up to each semicolon, then copies the line to the target, drops it, or drops it
// with an error posted on x. The source binbuf is only read.
void keep_building_lines(object *x, binbuf *from, binbuf *to) {
    qlong type_index = 0, value_offset = 0;
    atom a;
    std::vector<atom> line;
    bool ended = false;
    while (!ended) {
        ended = binbuf_getatom(from, &type_index, &value_offset, &a) != 0;
        if (!ended)
            line.push_back(a);
        // The end of the binbuf also closes a line, so a last line without a semicolon is still
        // judged. The atom is not examined once the reading has ended.
        if (line.empty() || (!ended && atom_gettype(&a) != ATOM_SEMI))
            continue;
        // The closing semicolon is not a word: "#N foo ;" is three atoms but two words. A bare
        // semicolon has zero words and vanishes silently. A kept line is inserted with its
        // semicolon.
        const qlong words = qlong(line.size()) - (atom_gettype(&line.back()) == ATOM_SEMI);
        if (builds_patcher(line.data(), words))
            binbuf_insq(to, qlong(line.size()), line.data(), 0, 0);
        else if (words > 0 && !is_header(line.data(), words))
            object_error(x, "pasted patcher text: skipped a line for %s",
                         atom_gettype(line.data()) == ATOM_SYM ? atom_getsym(line.data())->name
                                                              : "no receiver");
        line.clear();
    }
}

// The search for the terminator stops at the handle's size, so an unterminated handle isn't read
// past its end. An empty handle gives length 0.
qerr put_handle_text(handle h) {
    const qlong size = sysmem_handlesize(h);
    const qlong length = size > 0 ? qlong(strnlen(*h, size_t(size))) : 0;
    return systemclip_puttext(*h, length);
}

} // namespace

extern "C" {

// wrap works both ways. On entry, nonzero asks for a fragment to be wrapped; on return it is 1
// only if the clipboard text was already a whole document, so a wrapped fragment still reports 0.
// Accepted lines are inserted into b, which the caller owns.
qerr clipboard_tobinbuf(object *x, binbuf *b, short *wrap) {
    if (!b)
        return QERR_GENERIC;
    std::string text = read_text();
    const bool whole = qor::clipboard_textislegacydocument(text);
    if (!whole && wrap && *wrap)
        text = qor::clipboard_textwraplegacy(text);
    if (wrap)
        *wrap = whole ? 1 : 0;
    // Parsing goes into a separate binbuf, so that keep_building_lines can filter the lines before
    // any of them reaches b.
    binbuf *parsed = binbuf_new();
    handle h = sysmem_newhandle(qlong(text.size()) + 1);
    if (!parsed || !h) {
        if (parsed)
            freeobject(reinterpret_cast<object *>(parsed));
        sysmem_freehandle(h);
        return QERR_OUTOFMEM;
    }
    std::memcpy(*h, text.data(), text.size());
    (*h)[text.size()] = 0;
    // The old reading mode is switched on for this one parse, and the former setting is put back
    // straight after it.
    const qlong was = cmdlex_setoldreadatom(1);
    binbuf_text(parsed, h, qlong(text.size()));
    cmdlex_setoldreadatom(was);
    sysmem_freehandle(h);
    keep_building_lines(x, parsed, b);
    freeobject(reinterpret_cast<object *>(parsed));
    return QERR_NONE;
}

qerr clipboard_frombinbuf(object *, binbuf *b) {
    if (!b)
        return QERR_GENERIC;
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    // A failed conversion is reported as QERR_OUTOFMEM too, whatever code binbuf_totext gave.
    if (!h || binbuf_totext(b, h, &size) != QERR_NONE) {
        sysmem_freehandle(h);
        return QERR_OUTOFMEM;
    }
    const qerr err = systemclip_puttext(*h, size);
    sysmem_freehandle(h);
    return err;
}

// On success the caller receives the parsed dictionary, which is not freed here. On any failure *d
// is not written.
qerr clipboard_todictionary(object *x, dictionary **d) {
    if (!d)
        return QERR_GENERIC;
    std::string text = read_text();
    // If decompression fails, the text stays as it was and goes to the parser, which then decides
    // the result.
    if (compression_istextcompressedjson(text.data(), qlong(text.size()))) {
        handle h = sysmem_newhandle(0);
        if (h && compression_decompressjson(text.data(), qlong(text.size()), h) == QERR_NONE)
            text.assign(*h);
        sysmem_freehandle(h);
    }
    object *reader = jsonreader_new();
    if (!reader)
        return QERR_OUTOFMEM;
    atom value;
    // Gives the atom a defined type before the parser and the checks below see it.
    atom_setlong(&value, 0);
    const qerr err = jsonreader_parse_len(reader, text.c_str(), qlong(text.size()), &value);
    if (err != QERR_NONE) {
        char message[JSONREADER_ERRORSTRING_MAX];
        // The message is fetched while the reader still exists; it is freed only after both lines
        // are posted.
        jsonreader_errorstring(reader, text.c_str(), message);
        object_error(x, "clipboard JSON conversion");
        object_error(x, "%s", message);
        object_free(reader);
        return err;
    }
    object_free(reader);
    // Valid JSON need not be a dictionary. An object of another class is freed here, since nobody
    // else receives it; a plain number or string needs no freeing.
    if (!is_dictionary(value)) {
        if (atom_gettype(&value) == ATOM_OBJ)
            object_free(atom_getobj(&value));
        return QERR_GENERIC;
    }
    *d = static_cast<dictionary *>(atom_getobj(&value));
    return QERR_NONE;
}

qerr clipboard_fromdictionary_compress(object *, dictionary *d, qlong compress) {
    if (!d)
        return QERR_GENERIC;
    object *writer = jsonwriter_new();
    if (!writer)
        return QERR_OUTOFMEM;
    // The output handle comes from the writer and isn't freed separately, so the writer is kept
    // until the text has been compressed or placed on the clipboard.
    handle json = nullptr;
    qerr err = jsonwriter_writedictionary(writer, d);
    if (err == QERR_NONE)
        err = jsonwriter_getoutput(writer, &json);
    if (err == QERR_NONE && compress) {
        handle packed = sysmem_newhandle(0);
        err = packed ? qerr(compression_compressjson(*json, qlong(std::strlen(*json)), packed))
                     : qerr(QERR_OUTOFMEM);
        if (err == QERR_NONE)
            err = put_handle_text(packed);
        sysmem_freehandle(packed);
    } else if (err == QERR_NONE) {
        err = put_handle_text(json);
    }
    object_free(writer);
    return err;
}

qerr clipboard_fromdictionary(object *x, dictionary *d) {
    return clipboard_fromdictionary_compress(x, d, 0);
}

// The handle is changed only when the text is of the legacy kind and a copy text can be extracted;
// otherwise it keeps its contents, and no error is returned.
void clipboard_getcopytext(object *, handle h) {
    if (!h)
        return;
    const std::string text = read_text();
    if (!(qor::clipboard_textkinds(text) & qor::CLIPBOARD_LEGACY))
        return;
    std::string copied;
    if (!qor::clipboard_textcopytext(text, copied))
        return;
    // The extra byte holds the terminator, which the copy below includes.
    if (sysmem_resizehandle(h, qlong(copied.size()) + 1) != QERR_NONE)
        return;
    std::memcpy(*h, copied.c_str(), copied.size() + 1);
}

qlong clipboard_objectcount(object *) {
    // The change number is taken before the text is read. If the clipboard changes in between, the
    // count is stored under the older number and the next call computes it again.
    const qlong change = systemclip_changenumber();
    if (g_count.change == change)
        return g_count.value;
    g_count = {qor::clipboard_textobjectcount(read_text()), change};
    return g_count.value;
}

qlong clipboard_datatypes(object *) {
    const qlong change = systemclip_changenumber();
    if (g_kinds.change == change)
        return g_kinds.value;
    // No surface is requested here; only the result code matters, and it adds the image bit to the
    // kinds found in the text. Clipboard content can therefore have several kinds at once.
    const bool image = systemclip_getimage(nullptr) == QERR_NONE;
    const qlong kinds = qor::clipboard_textkinds(read_text()) | (image ? qlong(qor::CLIPBOARD_IMAGE) : 0);
    g_kinds = {kinds, change};
    return kinds;
}

// With several bits given, one match is enough.
qlong clipboard_hasdatatype(object *x, qlong bits) { return (clipboard_datatypes(x) & bits) != 0; }

qerr clipboard_clear(object *) { return QERR_NONE; }

qlong clipboard_getdatasize(object *, qlong kind) {
    // The image size is that of the PNG data, while clipboard_getdata delivers a surface for the
    // same kind. Any other kind is answered with the text length.
    if (kind == qor::CLIPBOARD_IMAGE)
        return qlong(qor::platform::clipboard_png().size());
    qlong length = 0;
    systemclip_gettext(&length, nullptr);
    return length;
}

// The kind decides what out must point to: a surface pointer for an image, a text handle
// otherwise. A mismatch can't be detected because of the casts.
qerr clipboard_getdata(object *, void *out, qlong kind) {
    if (kind == qor::CLIPBOARD_IMAGE)
        return systemclip_getimage(static_cast<t_jsurface **>(out));
    return systemclip_gettext(nullptr, static_cast<handle>(out));
}

qerr clipboard_setdata(object *, qlong length, qlong kind, const char *text) {
    // Only text can be set through this call; an image is refused and the clipboard stays
    // unchanged.
    if (kind == qor::CLIPBOARD_IMAGE)
        return QERR_GENERIC;
    return systemclip_puttext(text, length);
}

qerr clipboard_getimage(object *, t_jsurface **surface) { return systemclip_getimage(surface); }

void *clipboard_object_new(void) {
    auto *x = static_cast<jclipboard *>(object_alloc(g_class));
    return x;
}

void clipboard_object_free(jclipboard *) {}

void jclipboard_initclass(void) {
    // A failed class_new is not retried, because call_once counts the normal return as done;
    // g_class then stays null for the rest of the run.
    std::call_once(g_once, [] {
        qorclass *c = class_new("clipboard", qor::as_method(clipboard_object_new),
                                qor::as_method(clipboard_object_free),
                                sizeof(jclipboard), nullptr, 0);
        if (!c)
            return;
        class_obexoffset_set(c, offsetof(jclipboard, c_obex));
        // These methods take C pointers and typed arguments, so they are registered as ATOM_CANT,
        // which keeps them from being called as ordinary messages.
        auto add = [c](auto fn, const char *name) {
            class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
        };
        class_addmethod(c, qor::as_method(clipboard_newfrom), "newfrom", 0);
        class_addmethod(c, qor::as_method(clipboard_objectcount), "objectcount", 0);
        add(clipboard_tobinbuf, "tobinbuf");
        add(clipboard_frombinbuf, "frombinbuf");
        add(clipboard_todictionary, "todictionary");
        add(clipboard_fromdictionary, "fromdictionary");
        add(clipboard_fromdictionary_compress, "fromdictionary_compress");
        add(clipboard_getcopytext, "getcopytext");
        add(clipboard_clear, "clear");
        add(clipboard_hasdatatype, "hasdatatype");
        add(clipboard_datatypes, "datatypes");
        add(clipboard_getdatasize, "getdatasize");
        add(clipboard_getdata, "getdata");
        add(clipboard_setdata, "setdata");
        add(clipboard_getimage, "getimage");
        class_register(gensym("nobox"), c);
        g_class = c;
    });
}

// Registers the class on first use, so callers need no earlier setup. They own the object and must
// free it, and must expect null.
object *jclipboard_new(void) {
    jclipboard_initclass();
    return g_class ? static_cast<object *>(object_new(gensym("nobox"), gensym("clipboard")))
                   : nullptr;
}

// Makes an object for this one question and frees it again; the answer is 0 when no object can be
// made.
qlong jclipboard_datatypes(void) {
    object *x = jclipboard_new();
    if (!x)
        return 0;
    const qlong kinds = qor::edge(qlong(0), [x] { return clipboard_datatypes(x); });
    object_free(x);
    return kinds;
}

} // extern "C"
