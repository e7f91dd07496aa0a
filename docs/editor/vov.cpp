/*
** docs/editor/vov.cpp
** The editor object "vov": its class and attributes, making and freeing
** it, the syntax and the font, showing and hiding, the rectangles it
** asks its owner for first, and the window locations kept by title (or
** file name) while the program runs.
*/
#include "docs/editor/vov.h"

#include "docs/codebox/codebox.h"

#include "docs/editor/vov_line_component.h"
#include "docs/editor/vov_record.h"
#include "styles/fontpanel/fontpanel.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/fileformat.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Builds the editor object and ties together its three parts: the record (t_vov), the frame
// component holding the text editor, and the jwind window. vov_new makes the class on first use,
// fills the record, then makes the frame and the window; vov_free takes them down again, handing
// the text to the owner first. Syntax and rectangles are asked of the owner before the editor
// falls back on its own data. The default font and the table of window locations are shared by all
// editors, so what one editor applies or records affects others.
qorclass *s_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *s) { return gensym(s); }
symbol *empty() { return gensym(""); }

// The fonts new editors take; every font applied replaces them.
symbol *s_fontname = nullptr;
// Kept in unscaled points; the display's font scale is applied only when vov_setfont builds the
// font.
double s_fontsize = 12.0;

// The name is looked up on first use rather than at program start, and stays until a preference or
// an applied font replaces it.
symbol *default_fontname() {
    if (!s_fontname)
        s_fontname = gensym(juce::Font::getDefaultMonospacedFontName().toRawUTF8());
    return s_fontname;
}

// Kept until the program ends, never written to a file.
std::map<symbol *, std::array<double, 4>> &locations() {
    // Keys are compared by pointer, which works because gensym gives one symbol for each spelling.
    static std::map<symbol *, std::array<double, 4>> table;
    return table;
}

struct SyntaxEntry {
    const char *suffix;
    const char *syntax;
};
// The suffix is compared exactly, dot included, so ".cp" and ".cpp" both answer ".cpp" while
// ".CPP" matches nothing.
const SyntaxEntry s_syntaxes[] = {
    {".cp", ".cpp"}, {".cpp", ".cpp"}, {".js", ".js"}, {".lua", ".lua"}, {".yezexpr", ".yezexpr"},
};

bool fullscreen(t_vov *x) { return x->v_wind && object_attr_getlong(x->v_wind, sym("fullscreen")) != 0; }

// ---- rectangles: the owner first, then the window, then the record ----

using RectFunction = qlong (*)(object *owner, t_vov *x, qrect *r);

// True only if the owner has a method of this name and that method answers nonzero; otherwise the
// caller goes on to the next source. An owner of class "wug.gl.slab" is passed over for "getrect"
// alone, its other rectangle methods still being asked.
bool owner_rect(t_vov *x, const char *name, qrect *r) {
    if (!x->v_owner)
        return false;
    if (std::strcmp(name, "getrect") == 0 && object_classname(x->v_owner) == sym("wug.gl.slab"))
        return false;
    auto fn = qor::function_cast<RectFunction>(qor::vov_ownerfunction(x, name));
    return fn && fn(x->v_owner, x, r) != 0;
}

// Tries the owner, then the window, then v_rect, and stops at the first that answers. With neither
// an owner's answer nor a window, a new editor gives 0, 0, 640, 480.
void get_rect(t_vov *x, qrect *r) {
    if (owner_rect(x, "getrect", r))
        return;
    if (x->v_wind && object_method(x->v_wind, sym("getrect"), r))
        return;
    *r = {x->v_rect[0], x->v_rect[1], x->v_rect[2], x->v_rect[3]};
}

void store(t_vov *x, const qrect &r) {
    x->v_rect[0] = r.x;
    x->v_rect[1] = r.y;
    x->v_rect[2] = r.width;
    x->v_rect[3] = r.height;
}

// The owner is given the address of the local copy, so it may adjust the rectangle before it is
// stored. When the window takes the rectangle instead, v_rect is left as it was, since get_rect
// asks the window before the record.
void set_rect(t_vov *x, qrect r) {
    if (owner_rect(x, "setrect", &r)) {
        store(x, r);
        return;
    }
    if (x->v_wind) {
        qrect copy = r;
        object_method(x->v_wind, sym("setrect"), &copy);
        return;
    }
    store(x, r);
}

void get_windowrect(t_vov *x, qrect *r) {
    if (!owner_rect(x, "getwindowrect", r))
        get_rect(x, r);
}

// Unlike set_rect, this leaves v_rect alone when the owner accepts the rectangle, because an
// owner's window need not have the editor's own bounds.
void set_windowrect(t_vov *x, qrect r) {
    if (owner_rect(x, "setwindowrect", &r))
        return;
    if (x->v_wind) {
        qrect copy = r;
        object_method(x->v_wind, sym("setrect"), &copy);
    } else {
        store(x, r);
    }
}

// Takes x, y, width and height from the first four atoms and ignores the rest: 10 20 640 480 99
// gives a 640 by 480 rectangle at 10, 20. With fewer than four, r is untouched and the setters
// answer QERR_BADARG.
bool rect_of(qlong argc, atom *argv, qrect &r) {
    if (argc < 4 || !argv)
        return false;
    r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    return true;
}

qerr answer_rect(qlong *argc, atom **argv, const qrect &r) {
    const double v[4] = {r.x, r.y, r.width, r.height};
    return qor::attr_answer_doubles(argc, argv, 4, v);
}

qerr rect_get(t_vov *x, object *, qlong *argc, atom **argv) {
    qrect r;
    get_rect(x, &r);
    return answer_rect(argc, argv, r);
}

qerr rect_set(t_vov *x, object *, qlong argc, atom *argv) {
    qrect r;
    if (!rect_of(argc, argv, r))
        return QERR_BADARG;
    set_rect(x, r);
    return QERR_NONE;
}

qerr windowrect_get(t_vov *x, object *, qlong *argc, atom **argv) {
    qrect r;
    get_windowrect(x, &r);
    return answer_rect(argc, argv, r);
}

qerr windowrect_set(t_vov *x, object *, qlong argc, atom *argv) {
    qrect r;
    if (!rect_of(argc, argv, r))
        return QERR_BADARG;
    set_windowrect(x, r);
    return QERR_NONE;
}

// ---- the other attributes ----

qerr visible_set(t_vov *x, object *, qlong argc, atom *argv) {
    // vov_vis and vov_invis write v_visible themselves, so the attribute keeps its old value when
    // there is no window to show or hide.
    if (argc > 0 && argv && atom_getlong(argv))
        qor::vov_vis(x);
    else
        qor::vov_invis(x);
    return QERR_NONE;
}

qerr filename_set(t_vov *x, object *, qlong argc, atom *argv) {
    // Only the name changes here: no file is read and v_path stays. A location recorded under the
    // name is then applied, unless a title is set, which takes precedence as the key.
    x->v_filename = argc > 0 && argv ? atom_getsym(argv) : empty();
    qor::vov_restorelocation(x);
    return QERR_NONE;
}

qerr title_set(t_vov *x, object *, qlong argc, atom *argv) {
    x->v_title = argc > 0 && argv ? atom_getsym(argv) : empty();
    qor::vov_restorelocation(x);
    return QERR_NONE;
}

qerr syntax_get(t_vov *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, qor::vov_getsyntax(x));
}

qerr syntax_set(t_vov *x, object *, qlong argc, atom *argv) {
    x->v_syntax = argc > 0 && argv ? atom_getsym(argv) : empty();
    return QERR_NONE;
}

// Joins the folder and the file name into a full path. With path 0, or when the path cannot be
// built, the bare file name is the answer; with no file name, the empty symbol.
symbol *filepath_of(t_vov *x) {
    if (!x->v_filename || !x->v_filename->name[0])
        return empty();
    char full[PATH_CHARS_MAX];
    if (x->v_path && path_topathname(x->v_path, x->v_filename->name, full) == QERR_NONE)
        return gensym(full);
    return x->v_filename;
}

qerr filepath_get(t_vov *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, filepath_of(x));
}

void update_colors(t_vov *x, symbol *, short, atom *) {
    if (VovTextEditor *e = qor::vov_texteditor(x))
        e->getCodeEditor().updateColors();
}

// The theme's change arrives here; the colour itself is not kept.
qerr dummycolor_set(t_vov *x, object *, qlong, atom *) {
    // The repaint is put off with defer_low, so it happens after the current theme change has been
    // handled rather than in the middle of it.
    defer_low(x, reinterpret_cast<deferfn>(update_colors), nullptr, 0, nullptr);
    return QERR_NONE;
}

qerr refuse(t_vov *, object *, qlong, atom *) { return QERR_GENERIC; }

// ---- preferences ----

qerr fontname_pref_get(object *, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, default_fontname());
}
qerr fontname_pref_set(object *, object *, qlong argc, atom *argv) {
    // An empty name is ignored, so the default never becomes blank, and a given one passes through
    // the fixed-width check before it is kept. Open editors keep their fonts.
    if (argc > 0 && argv && atom_getsym(argv)->name[0])
        s_fontname = fontpanel_enforce_fixedwidth(atom_getsym(argv));
    return QERR_NONE;
}
qerr fontsize_pref_get(object *, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_float(argc, argv, s_fontsize);
}
qerr fontsize_pref_set(object *, object *, qlong argc, atom *argv) {
    // Zero and negative sizes are ignored without an error, leaving the former default.
    if (argc > 0 && argv && atom_getfloat(argv) > 0)
        s_fontsize = atom_getfloat(argv);
    return QERR_NONE;
}

// ---- life ----

void *vov_new_gimme(symbol *, qlong argc, atom *argv) {
    // The first atom counts as the owner only if it holds an object; anything else makes an editor
    // without one. The second atom, if given, is the flags value for vov_new.
    object *owner = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv))
                                                                     : nullptr;
    const qlong flags = argc > 1 && argv ? atom_getlong(argv + 1) : 0;
    return vov_new(owner, flags);
}

qlong free_item(void *item, void *) {
    object_free(item);
    return 0;
}

} // namespace

extern "C" {

void vov_free(t_vov *x) {
    // Hiding comes first, while the window still exists.
    qor::vov_invis(x);
    if (x->v_owner && x->v_frame) {
        qlong length = 0;
        // The text is copied out before the frame goes, because the document belongs to the
        // frame's editor. The owner only borrows the handle during "edclose"; it is freed straight
        // after the call.
        if (handle text = qor::vov_texthandle(x, &length)) {
            object_method(x->v_owner, sym("edclose"), text, length, x);
            sysmem_freehandle(text);
        } else {
            object_error(x->v_owner, "vov_free: error allocating memory");
        }
    }
    delete x->v_frame;
    // Cleared before the window is freed, so that vov_texteditor answers null to any call made on
    // the way.
    x->v_frame = nullptr;
    if (x->v_wind)
        object_free(x->v_wind);
    x->v_wind = nullptr;
    object_unregister(x);
    if (x->v_errors) {
        // The items are freed one by one before the list that holds them is given up.
        linklist_funall(x->v_errors, free_item, nullptr);
        linklist_chuck(x->v_errors);
    }
}

} // extern "C"

namespace {

void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method getter = nullptr,
              method setter = nullptr, qlong flags = 0) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), flags, getter, setter, qlong(offset)));
}

void add_rect_attr(qorclass *c, const char *name, method getter, method setter) {
    class_addattr(c, attribute_new(sym(name), sym("float64"), 0, getter, setter));
}

void make_class() {
    qorclass *c = class_new("vov", qor::as_method(vov_new_gimme), qor::as_method(vov_free), sizeof(t_vov),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_vov, v_obex));
    const qlong readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    add_attr(c, "dirty", "char", offsetof(t_vov, v_dirty));
    add_attr(c, "visible", "char", offsetof(t_vov, v_visible), nullptr, qor::as_method(visible_set));
    add_attr(c, "filename", "symbol", offsetof(t_vov, v_filename), nullptr, qor::as_method(filename_set));
    class_addattr(c, attribute_new(sym("syntax"), sym("symbol"), 0, qor::as_method(syntax_get),
                                   qor::as_method(syntax_set)));
    add_attr(c, "title", "symbol", offsetof(t_vov, v_title), nullptr, qor::as_method(title_set));
    // Reads the same byte as "visible", so the two agree, but it cannot be set: the flags mark it
    // read-only and the setter answers an error.
    add_attr(c, "listwindow", "char", offsetof(t_vov, v_visible), nullptr, qor::as_method(refuse), readonly);
    add_attr(c, "wind", "object", offsetof(t_vov, v_wind), nullptr, nullptr, readonly);
    add_attr(c, "scratch", "char", offsetof(t_vov, v_scratch));
    class_addattr(c, attribute_new(sym("filepath"), sym("symbol"), readonly, qor::as_method(filepath_get),
                                   qor::as_method(refuse)));
    add_rect_attr(c, "rect", qor::as_method(rect_get), qor::as_method(rect_set));
    add_rect_attr(c, "windowrect", qor::as_method(windowrect_get), qor::as_method(windowrect_set));
    class_addattr(c, attr_offset_array_new(sym("dummycolor"), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(dummycolor_set), 0, offsetof(t_vov, v_dummycolor)));
    class_attr_addattr_parse(c, sym("dummycolor"), sym("paint"), sym("long"), 0, "1");
    fontpanel_clientwindow_initclass(c);
    qor::vov_addtextmethods(c);
    qor::vov_addcommands(c);
    class_register(sym("nobox"), c);
    s_class = c;
    preferences_define("vov_fontname", "symbol", "Text Editor Font", "font", "Font", 0,
                       qor::as_method(fontname_pref_get), qor::as_method(fontname_pref_set), 1);
    preferences_define("vov_fontsize", "float64", "Text Editor Font Size", nullptr, "Font", 0,
                       qor::as_method(fontsize_pref_get), qor::as_method(fontsize_pref_set), 1);
}

} // namespace

namespace qor {

symbol *vov_defaultfontname() { return default_fontname(); }

// Accepts a null editor and one without a frame. The pointer leads into the frame, so it must not
// be kept beyond the frame's life.
VovTextEditor *vov_texteditor(t_vov *x) { return x && x->v_frame ? &x->v_frame->getTextEditor() : nullptr; }

method vov_ownerfunction(t_vov *x, const char *name) {
    return x->v_owner ? my_object_getmethod(x->v_owner, sym(name)) : nullptr;
}

// An owner with a "getsyntax" method is asked first and writes its answer through the pointer. If
// it leaves that null, the file name's suffix decides; with no file name or an unlisted suffix the
// answer is the empty symbol, never null.
symbol *vov_getsyntax(t_vov *x) {
    if (x->v_owner && my_object_getmethod(x->v_owner, sym("getsyntax"))) {
        symbol *answer = nullptr;
        object_method(x->v_owner, sym("getsyntax"), &answer, x);
        if (answer)
            return answer;
    }
    if (x->v_filename && x->v_filename->name[0]) {
        char suffix[FILEFORMAT_SUFFIX_MAX];
        fileformat_suffix(x->v_filename->name, suffix);
        for (const SyntaxEntry &e : s_syntaxes)
            if (std::strcmp(e.suffix, suffix) == 0)
                return sym(e.syntax);
    }
    return empty();
}

// Does nothing when the syntax is unchanged. Otherwise the editor components are made anew, since
// a JUCE code editor takes its tokeniser at construction, and what they held has to be put back.
void vov_updatesyntax(t_vov *x) {
    symbol *now = vov_getsyntax(x);
    if (now == x->v_syntax || !x->v_frame)
        return;
    x->v_syntax = now;
    // Must be read before makeEditorComponents replaces the document; the font, the text and the
    // annotations are then restored in the new components.
    const juce::String text = x->v_frame->getTextEditor().getDocument().getAllContent();
    x->v_frame->makeEditorComponents();
    x->v_frame->resized();
    vov_setfont(x);
    x->v_frame->getTextEditor().setText(text, true);
    auto &annotations = x->v_frame->getTextEditor().getAnnotationComponent();
    // The error dictionaries in v_errors outlive the components, so the annotations can be rebuilt
    // from them.
    for (qlong i = 0, n = linklist_getsize(x->v_errors); i < n; ++i)
        annotation_component_add_annotation_to_editor(
            &annotations, static_cast<dictionary *>(linklist_getindex(x->v_errors, i)));
}

void vov_setfont(t_vov *x) {
    VovTextEditor *e = vov_texteditor(x);
    if (!e)
        return;
    // The face is 0 plain, 1 bold, 2 italic, 3 both, so 3 passes both tests below.
    int style = juce::Font::plain;
    if (x->v_fontface == 1 || x->v_fontface == 3)
        style |= juce::Font::bold;
    if (x->v_fontface == 2 || x->v_fontface == 3)
        style |= juce::Font::italic;
    juce::Font font(juce::String::fromUTF8(x->v_fontname->name), 12.0f, style);
    // Replaces the 12.0f height given above: a size of 12 at a font scale of 1.5 becomes 18
    // points. The defaults saved below take the unscaled size, so the scale is not applied twice
    // to the next editor.
    font = font.withPointHeight(float(x->v_fontsize * jgraphics_getfontscale()));
    e->getCodeEditor().setFont(font);
    s_fontname = x->v_fontname;
    s_fontsize = x->v_fontsize;
}

void vov_vis(t_vov *x) {
    if (!x->v_wind)
        return;
    // The location is restored before the window is shown, so it does not appear in one place and
    // then jump. Without a title the window is shown where it stands.
    if (x->v_title && x->v_title->name[0])
        vov_restorelocation(x);
    object_method(x->v_wind, sym("vis"), qlong(1));
    x->v_visible = char(255);
    if (VovTextEditor *e = vov_texteditor(x))
        if (e->getCodeEditor().isShowing())
            e->getCodeEditor().grabKeyboardFocus();
}

void vov_invis(t_vov *x) {
    if (!x->v_wind || !x->v_visible)
        return;
    object_method(x->v_wind, sym("invis"), qlong(0));
    x->v_visible = 0;
}

void vov_restorelocation(t_vov *x) {
    // A full-screen window is left as it is, since a stored rectangle would pull it out of shape.
    if (!x->v_wind || fullscreen(x))
        return;
    symbol *key = x->v_title && x->v_title->name[0] ? x->v_title : x->v_filename;
    if (!key || !key->name[0])
        return;
    auto found = locations().find(key);
    if (found == locations().end())
        return;
    const auto &v = found->second;
    set_windowrect(x, {v[0], v[1], v[2], v[3]});
}

void vov_recordlocation(t_vov *x, symbol *key) {
    // A full-screen rectangle is not recorded, so the last ordinary one stays in the table. The
    // key should be the title, or the file name when there is no title, for vov_restorelocation to
    // find it.
    if (!key || !key->name[0] || fullscreen(x))
        return;
    qrect r;
    get_windowrect(x, &r);
    locations()[key] = {r.x, r.y, r.width, r.height};
}

void vov_setfilename(t_vov *x, const char *name, int16_t path) {
    // The record is written directly, and setting the title afterwards runs title_set, so a stored
    // location is looked up once, with name and path already in place.
    x->v_filename = gensym(name ? name : "");
    x->v_path = path;
    object_attr_setsym(x, sym("title"), x->v_filename);
}

// The caller owns the handle and frees it with sysmem_freehandle. The length counts UTF-8 bytes
// without the closing zero: "é" gives length 2 in a handle of 3 bytes. On failure the answer is
// null and length is not written.
handle vov_texthandle(t_vov *x, qlong *length) {
    VovTextEditor *e = vov_texteditor(x);
    if (!e)
        return nullptr;
    const juce::String text = e->getDocument().getAllContent();
    const size_t bytes = text.getNumBytesAsUTF8();
    handle h = sysmem_newhandle(qlong(bytes) + 1);
    if (!h)
        return nullptr;
    std::memcpy(*h, text.toRawUTF8(), bytes + 1);
    if (length)
        *length = qlong(bytes);
    return h;
}

} // namespace qor

extern "C" {

void vov_initclass(void) {
    // The class is made once, whichever thread comes first. vov_new calls this function itself, so
    // no separate call is needed before it.
    std::call_once(s_once, make_class);
    codebox_initclass();
}

object *vov_new(object *owner, qlong flags) {
    vov_initclass();
    auto *x = static_cast<t_vov *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // From here on the pointer object_register returns is the one used.
    x = static_cast<t_vov *>(object_register(sym("nobox"), symbol_unique(), x));
    if (!x)
        return nullptr;
    object_attr_setchar(x, sym("fontpanel_isfixedwidth"), 1);
    x->v_owner = owner;
    x->v_wind = nullptr;
    x->v_filename = empty();
    x->v_title = empty();
    // Needs v_owner and v_filename set, as both are read. The name is still empty here, so only
    // the owner can give a syntax.
    x->v_syntax = qor::vov_getsyntax(x);
    x->v_frame = new VovFrameComponent(&x->v_ob);
    x->v_path = 0;
    x->v_dirty = x->v_visible = x->v_scratch = 0;
    x->v_rect[0] = x->v_rect[1] = 0;
    x->v_rect[2] = 640;
    x->v_rect[3] = 480;
    x->v_errors = linklist_new();
    x->v_fontname = default_fontname();
    x->v_fontsize = s_fontsize;
    x->v_fontface = 0;
    fontpanel_clientwindow_setfontinfo(&x->v_ob, x->v_fontname, 0, x->v_fontsize);
    atom a;
    atom_setobj(&a, x);
    // The window receives the editor as its argument, so the frame and the other fields are filled
    // in before it is made.
    x->v_wind = static_cast<object *>(object_new_typed(sym("nobox"), sym("jwind"), 1, &a));
    jcolor_linkcolor(x, sym("vov_background"), sym("dummycolor"));
    qor::vov_setfont(x);
    // Bit 0 of flags keeps the new editor hidden until vov_vis is called: flags 0 shows it at
    // once, flags 1 does not.
    if (!(flags & 1))
        qor::vov_vis(x);
    return &x->v_ob;
}

} // extern "C"
