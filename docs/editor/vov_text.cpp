/*
** docs/editor/vov_text.cpp
** The editor's text going in and out: setting and inserting text in an
** encoding, answering it, saving it (the owner first, else an atomic
** write of LF text), opening text files and message buffers in new
** editors, the external editor, and closing with the owner's answer.
*/
#include "docs/editor/vov.h"

#include "docs/editor/vov_line_component.h"
#include "docs/editor/vov_record.h"
#include "files/formats/fileformat_internal.h"
#include "files/handles/sysfile_atomic.h"
#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "core/posting/post_alert.h"
#include "styles/fontpanel/fontpanel.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/charset.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/filedialog.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/window.h"

#include <cstring>

namespace {

using qor::vov_texteditor;

// Moves text between the editor and its callers, files and message buffers. Incoming text is
// brought to UTF-8 and then handed to the editor component; outgoing text is copied into memory of
// its own. Several messages first look for a function of the same purpose in v_owner and fall back
// to a default here. Opening a file creates the editor, names it, settles its syntax, sets the
// text and shows the window, in that order. Closing, or passing the file to an external editor,
// frees the object, so nothing may touch it afterwards.
symbol *sym(const char *s) { return gensym(s); }
// Packs an integer result into the pointer-sized return value that the message handlers share.
void *answer(qlong v) { return reinterpret_cast<void *>(v); }

constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

bool valid_utf8(const char *text) { return charset_isvalidutf8(text, -1, nullptr) != 0; }

// The text as UTF-8: converted into `converted` (freed by the caller)
// when it is in another encoding; 0, or the conversion's error.
qerr to_utf8(const char *text, symbol *encoding, char *&converted, const char *&utf8) {
    converted = nullptr;
    utf8 = text;
    // Symbols are compared by address, since gensym() gives one symbol per name. UTF-8 input is
    // passed through without a copy or a check, and converted stays null, so the caller has
    // nothing to free.
    if (encoding == sym("utf-8"))
        return QERR_NONE;
    qlong count = 0;
    const qerr err = charset_convert(encoding, text, qlong(std::strlen(text)), sym("utf-8"), &converted, &count);
    // A conversion that reports success but yields no text still counts as a failure, so utf8 is
    // never pointed at null.
    if (err != QERR_NONE || !converted)
        return err != QERR_NONE ? err : qerr(QERR_GENERIC);
    utf8 = converted;
    return QERR_NONE;
}

void *settext(t_vov *x, const char *text, symbol *encoding) {
    if (!x || !text || !vov_texteditor(x))
        return answer(-1);
    // Without a named encoding the bytes decide: text that is valid UTF-8 is taken as such, the
    // rest as MacRoman. A lone byte 0x8E, for example, is not valid UTF-8 and is read as the
    // MacRoman é.
    if (!encoding || !encoding->name[0])
        encoding = valid_utf8(text) ? sym("utf-8") : sym("macroman");
    char *converted = nullptr;
    const char *utf8 = nullptr;
    if (const qerr err = to_utf8(text, encoding, converted, utf8))
        return answer(err);
    qlong result = 0;
    // Text that was declared as UTF-8 reaches this point unchecked, so it is tested before the
    // editor's content is replaced. On failure the old content stays and the answer is -1.
    if (!valid_utf8(utf8)) {
        object_error(x->v_owner, "invalid text data, could not display in editor window");
        result = -1;
    } else {
        vov_texteditor(x)->setText(juce::String::fromUTF8(utf8, int(std::strlen(utf8))), true);
    }
    // The converted copy can go only now, because utf8 points into it.
    if (converted)
        sysmem_freeptr(converted);
    return answer(result);
}

// Unlike settext(), a missing encoding means UTF-8 here; nothing is guessed from the bytes.
void *inserttext(t_vov *x, const char *text, symbol *encoding) {
    if (!x || !text || !vov_texteditor(x))
        return answer(-1);
    char *converted = nullptr;
    const char *utf8 = nullptr;
    if (const qerr err = to_utf8(text, encoding ? encoding : sym("utf-8"), converted, utf8))
        return answer(err);
    vov_texteditor(x)->getCodeEditor().insertTextAtCaret(juce::String::fromUTF8(utf8));
    if (converted)
        sysmem_freeptr(converted);
    return answer(0);
}

void *text_message(t_vov *x, char **out) {
    VovTextEditor *e = vov_texteditor(x);
    if (!e || !out)
        return answer(-1);
    const juce::String text = e->getDocument().getAllContent();
    // The count leaves out the terminating zero, so one byte is added for both the allocation and
    // the copy: "é" counts 2 and takes 3. The new block belongs to the caller.
    const size_t bytes = text.getNumBytesAsUTF8();
    *out = static_cast<char *>(sysmem_newptr(qlong(bytes) + 1));
    if (!*out)
        return answer(-1);
    std::memcpy(*out, text.toRawUTF8(), bytes + 1);
    return answer(0);
}

void *filename_message(t_vov *x, const char *name, qlong path) {
    qor::vov_setfilename(x, name, int16_t(path));
    return nullptr;
}

using TypelistFunction = void *(*)(t_vov *, qlong *, uint32_t **);
using DefextFunction = void *(*)(t_vov *, char *);
using DeftypeFunction = void *(*)(t_vov *, uint32_t *);

void *gettypelist(t_vov *x, qlong *count, uint32_t **types) {
    // The owner's function replaces the default entirely. Otherwise the answer is a list with one
    // entry, TEXT, in a newly allocated block that passes to the caller.
    if (auto fn = qor::function_cast<TypelistFunction>(qor::vov_ownerfunction(x, "gettypelist")))
        return fn(x, count, types);
    if (count)
        *count = 1;
    if (types) {
        *types = static_cast<uint32_t *>(sysmem_newptr(sizeof(uint32_t)));
        if (*types)
            **types = kText;
    }
    return nullptr;
}

void *getdefext(t_vov *x, char *ext) {
    if (auto fn = qor::function_cast<DefextFunction>(qor::vov_ownerfunction(x, "getdefext")))
        return fn(x, ext);
    // The caller's buffer needs room for at least five bytes, the four characters and the
    // terminating zero.
    if (ext)
        std::strcpy(ext, ".txt");
    return nullptr;
}

void *getdeftype(t_vov *x, uint32_t *type) {
    if (auto fn = qor::function_cast<DeftypeFunction>(qor::vov_ownerfunction(x, "getdeftype")))
        return fn(x, type);
    if (type)
        *type = kText;
    return nullptr;
}

// The window is given both through the out pointer and as the return value, so a caller may pass
// null and use the result alone.
void *getwind(t_vov *x, object **out) {
    if (out)
        *out = x->v_wind;
    return x->v_wind;
}

void *getcomponent(t_vov *x, juce::Component **out) {
    if (out)
        *out = x->v_frame;
    return x->v_frame;
}

void *getpath(t_vov *x, int16_t *out) {
    if (out)
        *out = x->v_path;
    return nullptr;
}

void vis(t_vov *x) { qor::vov_vis(x); }
void invis(t_vov *x) { qor::vov_invis(x); }

void normalize(t_vov *x) {
    if (VovTextEditor *e = vov_texteditor(x))
        e->normalize();
}

using EdsaveFunction = qlong (*)(object *, handle, qlong, const char *, int16_t);
using OkcloseFunction = void (*)(object *, char *, int16_t *);

// The owner saves first; else the text is written as LF text beside the
// old file and put in its place in one step, so a failed write leaves the
// old file as it was. Only a save that happened names the editor after
// the file and makes it clean.
void *saveto(t_vov *x, const char *name, qlong path) {
    if (!x || !name || !name[0])
        return answer(-1);
    qlong length = 0;
    handle text = qor::vov_texthandle(x, &length);
    if (!text) {
        object_error(x->v_owner, "%s: error allocating memory to write file", name);
        return answer(-1);
    }
    bool saved = false;
    // A nonzero answer means that the owner has saved the text and no file is written here. Zero
    // falls through to the normal write. The handle is freed below in both cases, so the owner
    // must neither free nor keep it.
    if (auto fn = qor::function_cast<EdsaveFunction>(qor::vov_ownerfunction(x, "edsave")))
        saved = fn(x->v_owner, text, length, name, int16_t(path)) != 0;
    qerr err = QERR_NONE;
    if (!saved) {
        // The writer takes the text without its terminating zero.
        sysmem_resizehandle(text, length);
        err = qor::sysfile_writetext_atomic(name, int16_t(path), kText, text, 1);
        if (err != QERR_NONE)
            object_error(x->v_owner, "%s: error %d writing file", name, int(err));
        saved = err == QERR_NONE;
    }
    sysmem_freehandle(text);
    if (!saved)
        return answer(-1);
    // The window location is stored under the name just saved to, so it can be found by that name
    // later.
    qor::vov_recordlocation(x, gensym(name));
    qor::vov_setfilename(x, name, int16_t(path));
    x->v_dirty = 0;
    // Marks the document's present state as the saved one, to agree with the cleared dirty flag.
    if (VovTextEditor *e = vov_texteditor(x))
        e->getDocument().setSavePoint();
    object_attr_setchar(x, sym("dirty"), 0);
    // Sent whichever way the text was saved, and only once the editor has its new name and counts
    // as clean.
    if (x->v_owner)
        object_method(x->v_owner, sym("eddidsave"), name, path);
    // The file name's suffix can decide the syntax, so this must follow the renaming. It may
    // rebuild the components, so an editor pointer fetched earlier must not be used after it.
    qor::vov_updatesyntax(x);
    return answer(0);
}

void *okclose(t_vov *x, char *prompt, int16_t *result) {
    // The default answer is written first so that the owner's function, called next, can replace
    // it.
    if (result)
        *result = x->v_scratch ? 3 : 0;
    if (auto fn = qor::function_cast<OkcloseFunction>(qor::vov_ownerfunction(x, "okclose"))) {
        if (object_class(x->v_owner)->c_flags & 0x800000)
            qor::savealert_flags_clear();
        fn(x->v_owner, prompt, result);
    }
    return nullptr;
}

void close_message(t_vov *x) {
    // The location has to be recorded while the object still exists, since the next call frees it.
    qor::vov_recordlocation(x, x->v_title);
    object_free(x);
}

// Only asks the window to close; the editor object is not freed here.
void wclose(t_vov *x) {
    if (x->v_wind)
        object_method(x->v_wind, sym("close"));
}

void errorstatuschanged(t_vov *x) {
    if (x->v_frame)
        x->v_frame->getStatusLine().repaint();
}

void *geterrorstatus(t_vov *x, const char **out) {
    // When the owner has no such method, out is left untouched. The caller must therefore set it
    // beforehand, as the status line does with null.
    if (x->v_owner && my_object_getmethod(x->v_owner, sym("geterrorstatus")))
        object_method(x->v_owner, sym("geterrorstatus"), out);
    return nullptr;
}

void fontinfochanged(t_vov *x) {
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    fontpanel_clientwindow_getfontinfo(&x->v_ob, &name, &size, &face);
    // An empty name or a size of zero keeps the present setting, while the face is always taken
    // over. The chosen name goes through the fixed-width check before it is stored.
    if (name && name->name[0])
        x->v_fontname = fontpanel_enforce_fixedwidth(name);
    if (size > 0)
        x->v_fontsize = size;
    x->v_fontface = face;
    qor::vov_setfont(x);
}

// The window hands the file to the external editor; this editor goes
// without asking to save.
void open_external(t_vov *x) {
    // The window must get this message before the object is freed below.
    if (x->v_wind)
        object_method(x->v_wind, sym("openexternaleditor"));
    qor::vov_recordlocation(x, x->v_title);
    object_free(x);
}

void openwindow(t_vov *x) {
    // The external editor is used only when the preference is on and the named file exists. An
    // untitled text, or a name with no file behind it yet, opens in the built-in window.
    if (preferences_getlong("useexternaleditor") && x->v_filename->name[0] &&
        path_exists(x->v_path, x->v_filename->name)) {
        open_external(x);
        // The object has been freed by now, so the code below must not run.
        return;
    }
    qor::vov_vis(x);
    if (x->v_wind)
        object_method(x->v_wind, sym("bringtofront"));
}

} // namespace

namespace qor {

void vov_addtextmethods(qorclass *c) {
    // These handlers take plain C arguments, such as out pointers, rather than atoms. Changing a
    // handler's parameters therefore means changing every caller of that message too.
    auto cant = [c](auto *fn, const char *name) { class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0); };
    cant(filename_message, "filename");
    cant(gettypelist, "gettypelist");
    cant(getdefext, "getdefext");
    cant(getdeftype, "getdeftype");
    cant(getwind, "getwind");
    cant(getcomponent, "getcomponent");
    cant(vis, "vis");
    cant(invis, "invis");
    cant(normalize, "normalize");
    cant(settext, "settext");
    cant(text_message, "gettext");
    cant(getpath, "getpath");
    cant(inserttext, "inserttext");
    cant(okclose, "okclose");
    cant(close_message, "close");
    cant(wclose, "wclose");
    cant(saveto, "saveto");
    cant(fontinfochanged, "fontinfochanged");
    cant(errorstatuschanged, "errorstatuschanged");
    cant(geterrorstatus, "geterrorstatus");
    cant(openwindow, "openwindow");
}

void vov_openexternal(t_vov *x) { open_external(x); }

// Returns the new editor holding the buffer's text, or null if there is no buffer, its conversion
// fails or no editor can be made. The buffer itself is not freed and stays the caller's.
object *vov_binbuf_titled(binbuf *b) {
    if (!b)
        return nullptr;
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    if (!h || binbuf_totext(b, h, &size) != QERR_NONE) {
        if (h)
            sysmem_freehandle(h);
        memouch();
        return nullptr;
    }
    // The handle is cut to the converted length and then terminated, because settext() measures
    // its text with strlen().
    sysmem_resizehandle(h, size);
    sysmem_nullterminatehandle(h);
    object *x = vov_new(nullptr, 0);
    if (x)
        settext(reinterpret_cast<t_vov *>(x), *h, sym("utf-8"));
    sysmem_freehandle(h);
    return x;
}

} // namespace qor

extern "C" {

qlong vov_openfile(const char *name, int16_t path) {
    if (!name || !name[0])
        return -1;
    // The type the file carries or its name gives, whichever says it
    // is a binary buffer.
    uint32_t type = 0;
    path_getqorfiletype(name, path, &type);
    // The second lookup is made only if the first did not say binary, and its answer then replaces
    // the first.
    if (type != BINBUF_FILETYPE_BINARY)
        type = qor::fileformat_listedtype(name, path);
    handle h = nullptr;
    qlong size = 0;
    const bool buffer = type == BINBUF_FILETYPE_BINARY;
    // A binary buffer is read and turned into text, other files are loaded as they are. Both ways
    // leave the text in h and its length in size, and the rest is shared.
    if (buffer) {
        binbuf *b = binbuf_new();
        if (!b || binbuf_read(b, name, path, 1) != QERR_NONE) {
            error("%s: read failed error %d", name, int(g_qor_fileerror));
            if (b)
                object_free(b);
            return -1;
        }
        h = sysmem_newhandle(0);
        if (!h || binbuf_totext(b, h, &size) != QERR_NONE) {
            if (h)
                sysmem_freehandle(h);
            object_free(b);
            memouch();
            return -1;
        }
        // The text now lives in h, so the buffer is no longer needed.
        object_free(b);
    } else if (readtohandle(name, path, &h, &size) != QERR_NONE || !h) {
        error("%s: can't open, error %d", name, int(g_qor_fileerror));
        return -1;
    }
    auto *x = reinterpret_cast<t_vov *>(vov_new(nullptr, 1));
    // The loaded text is still owned here, so it must be freed when no editor could be made.
    if (!x) {
        sysmem_freehandle(h);
        return -1;
    }
    sysmem_resizehandle(h, size);
    sysmem_nullterminatehandle(h);
    // A binary buffer shown as text keeps its file name only if the suffix could also stand for a
    // text file. Otherwise the editor gets the next untitled title and no file name.
    if (!buffer || fileformat_suffixcouldmap(name, BINBUF_FILETYPE_TEXT))
        qor::vov_setfilename(x, name, path);
    else
        object_attr_setsym(x, sym("title"), jwind_nextuntitled());
    // Comes after the naming, which can decide the syntax, and before the text is set, so the text
    // goes straight into the final components.
    qor::vov_updatesyntax(x);
    const qlong result = qlong(settext(x, *h, valid_utf8(*h) ? sym("utf-8") : sym("macroman")));
    // The editor holds its own copy of the text by now, so the handle can be freed.
    sysmem_freehandle(h);
    // This may pass the file to the external editor and free x. The result was taken beforehand,
    // and x must not be used after this call.
    openwindow(x);
    return result;
}

void vov_binbuf(binbuf *b) { qor::vov_binbuf_titled(b); }

void vov_open(void) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    dialog_setkey(FOURCC('o', 't', 'x', 't'));
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    // Any other result, such as a cancelled dialog, opens nothing.
    if (open_dialog(name, &path, &type, types, count) == QERR_NONE)
        vov_openfile(name, path);
}

} // extern "C"
