/*
** patcherview/view/patcherview_document.cpp
** The document questions a view's window asks, each answered by the
** view's owner first when the owner has the method or attribute: whether
** the window may close, the file types and suffix to save under, the
** raw save and the save itself, the window title, the dirty mark and the patcher's names.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>

namespace {

symbol *sym(const char *name) { return gensym(name); }

bool owner_has(patcherview *x, const char *name) {
    return x->v_owner && my_object_getmethod(x->v_owner, sym(name));
}

bool owner_has_attr(patcherview *x, const char *name) {
    return x->v_owner && object_attr_get(x->v_owner, sym(name));
}

void *as_answer(qlong v) { return reinterpret_cast<void *>(v); }

void *okclose(patcherview *x, char *prompt, int16_t *result) {
    int16_t answer = 0;
    if (owner_has(x, "okclose")) {
        int16_t asked = 0;
        object_method(x->v_owner, sym("okclose"), prompt, &asked);
        answer = asked;
    }
    if (!answer && x->v_patcher)
        answer = object_attr_getlong(x->v_patcher, sym("numwindowviews")) >= 2 ? 3 : 0;
    if (result)
        *result = answer;
    return as_answer(answer);
}

// Typing in a box ends before the window may go; only the last view
// asks its patcher.
void *forbidclose(patcherview *x) {
    if (!x->v_patcher || object_attr_getlong(x->v_patcher, sym("numviews")) >= 2)
        return as_answer(0);
    return as_answer(jpatcher_forbidclose(x->v_patcher));
}

void *refcountoverride(patcherview *x) {
    if (!x || !x->v_patcher)
        return as_answer(0);
    jpatcher *p = qor::patcher_record(x->v_patcher);
    return as_answer(p && p->editedabstraction && p->vol < 0 ? 1 : 0);
}

void *gettypelist(patcherview *x, qlong *count, uint32_t **types) {
    if (owner_has(x, "gettypelist"))
        return object_method(x->v_owner, sym("gettypelist"), x, count, types);
    if (!x->v_patcher || !count || !types)
        return as_answer(-1);
    *types = static_cast<uint32_t *>(sysmem_newptr(sizeof(uint32_t)));
    if (!*types)
        return as_answer(-1);
    **types = jpatcher_filetype(x->v_patcher);
    *count = 1;
    return as_answer(0);
}

bool loaded_as_help(object *patcher) {
    symbol *name = object_attr_getsym(patcher, sym("filename"));
    if (!name)
        return false;
    const char *dot = std::strrchr(name->name, '.');
    return dot && std::strcmp(dot, ".help") == 0;
}

// ext holds at least a suffix and its end: the suffixes are short names.
void *getdefext(patcherview *x, char *ext) {
    if (owner_has(x, "getdefext"))
        return object_method(x->v_owner, sym("getdefext"), x, ext);
    if (!x->v_patcher || !ext)
        return as_answer(-1);
    symbol *suffix = nullptr;
    fileformat_typetofirstsuffix(jpatcher_filetype(x->v_patcher), &suffix);
    const char *text = suffix && suffix != sym("") ? suffix->name : ".qorpat";
    if (loaded_as_help(x->v_patcher))
        text = ".qorhelp";
    std::snprintf(ext, 32, "%s", text);
    return as_answer(0);
}

void *getdeftype(patcherview *x, uint32_t *type) {
    if (owner_has(x, "getdeftype"))
        return object_method(x->v_owner, sym("getdeftype"), x, type);
    if (type && x->v_patcher)
        *type = jpatcher_filetype(x->v_patcher);
    return as_answer(0);
}

void *rawsave(patcherview *x, qlong *result) {
    if (!x || !owner_has(x, "rawsave"))
        return as_answer(-1);
    if (result)
        *result = 1;
    return object_method(x->v_owner, sym("rawsave"), result);
}

// The window's save and save-as end here: an owner that keeps a document
// of its own writes it (the console its text); otherwise the patcher
// writes its file, in one step, so a failed save leaves the old file. The
// window's third word (the name came from "savefilepath") changes nothing
// for a patcher. Answers 0 once written.
void *saveto(patcherview *x, const char *name, qlong path, qlong fromsavefilepath) {
    if (!x || !name || !name[0])
        return as_answer(-1);
    if (owner_has(x, "saveto"))
        return object_method(x->v_owner, sym("saveto"), name, path, fromsavefilepath);
    if (!x->v_patcher)
        return as_answer(-1);
    return as_answer(jpatcher_saveto(x->v_patcher, &x->v_ob, name, int16_t(path), 0));
}

void *updatelookandfeel(patcherview *x) {
    if (owner_has(x, "updatelookandfeel"))
        object_method(x->v_owner, sym("updatelookandfeel"));
    return nullptr;
}

// The owner's component, else the frame, else the canvas.
void *getcomponent(patcherview *x, juce::Component **out) {
    juce::Component *c = nullptr;
    if (owner_has(x, "getcomponent"))
        object_method(x->v_owner, sym("getcomponent"), &c);
    else
        c = x->v_frame ? x->v_frame : static_cast<juce::Component *>(x->v_component);
    if (out)
        *out = c;
    return c;
}

bool title_overridden(patcherview *x) {
    qlong explicit_title = 0;
    if (owner_has_attr(x, "title") || (x->v_title && x->v_title != sym("")))
        return true;
    if (x->v_patcher)
        jpatcher_get_windowtitle(x->v_patcher, &explicit_title);
    return explicit_title != 0;
}

qerr get_title(patcherview *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, patcherview_gettitle(x));
}

qerr get_titleoverride(patcherview *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_long(argc, argv, title_overridden(x) ? 1 : 0);
}

// The owner's value when it has the attribute, else the patcher's.
object *source_of(patcherview *x, const char *name) {
    return owner_has_attr(x, name) ? x->v_owner : x->v_patcher;
}

template <const char *Name> qerr get_forwarded(patcherview *x, object *, qlong *argc, atom **argv) {
    object *from = source_of(x, Name);
    if (!from)
        return QERR_GENERIC;
    return object_attr_getvalueof(from, sym(Name), argc, argv);
}

constexpr char k_dirty[] = "dirty";
constexpr char k_name[] = "name";
constexpr char k_filepath[] = "filepath";
constexpr char k_savefilepath[] = "savefilepath";
constexpr char k_filename[] = "filename";

qerr set_dirty(patcherview *x, object *, qlong argc, atom *argv) {
    object *to = source_of(x, k_dirty);
    if (!to || argc < 1 || !argv)
        return QERR_GENERIC;
    return object_attr_setvalueof(to, sym("dirty"), argc, argv);
}

qerr get_bgcolor(patcherview *x, object *, qlong *argc, atom **argv) {
    if (!x->v_patcher)
        return QERR_GENERIC;
    return object_attr_getvalueof(x->v_patcher, sym("locked_bgcolor"), argc, argv);
}

qerr set_bgcolor(patcherview *x, object *, qlong argc, atom *argv) {
    if (!x->v_patcher || argc < 1 || !argv)
        return QERR_GENERIC;
    return object_attr_setvalueof(x->v_patcher, sym("locked_bgcolor"), argc, argv);
}

void add_computed(qorclass *c, const char *name, const char *type, qlong flags, method get,
                  method set) {
    class_addattr(c, attribute_new(sym(name), sym(type), flags, get, set));
}

} // namespace

extern "C" {

// The owner's title, the view's own, else the patcher's window title,
// in brackets for a subpatcher shown in a window of its own.
symbol *patcherview_gettitle(patcherview *x) {
    if (owner_has_attr(x, "title"))
        return object_attr_getsym(x->v_owner, sym("title"));
    if (x->v_title && x->v_title != sym(""))
        return x->v_title;
    if (!x->v_patcher)
        return sym("");
    qlong explicit_title = 0;
    symbol *title = jpatcher_get_windowtitle(x->v_patcher, &explicit_title);
    const char *text = title && title->name[0] ? title->name : str_tr("sub patch");
    char buffer[512];
    if (!jpatcher_get_box(x->v_patcher) || explicit_title ||
        object_attr_getlong(x->v_patcher, sym("editedabstraction"))) {
        if (x->v_locked && !x->v_presentation)
            return title ? title : sym("");
        std::snprintf(buffer, sizeof buffer, "%s", text);
    } else {
        std::snprintf(buffer, sizeof buffer, "[%s]", text);
    }
    return gensym(buffer);
}

_jgraphics *patcherview_get_jgraphics(object *view) {
    return view ? reinterpret_cast<patcherview *>(view)->v_jgraphics : nullptr;
}

qerr patcherview_set_jgraphics(object *view, _jgraphics *g) {
    if (!view)
        return QERR_GENERIC;
    reinterpret_cast<patcherview *>(view)->v_jgraphics = g;
    return QERR_NONE;
}

} // extern "C"

namespace qor {

void patcherview_document_initclass(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    cant(okclose, "okclose");
    cant(forbidclose, "forbidclose");
    cant(refcountoverride, "refcountoverride");
    cant(gettypelist, "gettypelist");
    cant(getdefext, "getdefext");
    cant(getdeftype, "getdeftype");
    cant(rawsave, "rawsave");
    cant(saveto, "saveto");
    cant(updatelookandfeel, "updatelookandfeel");
    cant(getcomponent, "getcomponent");
    const qlong hidden = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    add_computed(c, "titleoverride", "char", hidden, as_method(get_titleoverride), nullptr);
    add_computed(c, "dirty", "char", 0, as_method(get_forwarded<k_dirty>), as_method(set_dirty));
    add_computed(c, "name", "symbol", hidden, as_method(get_forwarded<k_name>), nullptr);
    add_computed(c, "filepath", "symbol", hidden, as_method(get_forwarded<k_filepath>), nullptr);
    add_computed(c, "savefilepath", "symbol", hidden, as_method(get_forwarded<k_savefilepath>),
                 nullptr);
    add_computed(c, "filename", "symbol", hidden, as_method(get_forwarded<k_filename>), nullptr);
    class_addattr(c, attr_offset_array_new(sym("bgcolor"), sym("float64"), 4, 0,
                                           as_method(get_bgcolor), as_method(set_bgcolor), 0, 0));
    // The title is stored on the view; reading it answers the window title.
    class_addattr(c, attr_offset_new(sym("title"), sym("symbol"), 0, as_method(get_title), nullptr,
                                     offsetof(patcherview, v_title)));
}

} // namespace qor
