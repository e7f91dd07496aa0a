/*
** docs/text_window.cpp
** The text window "vov" in its least form: an object that keeps a title,
** a dirty flag and the text inserted into it, without a window on screen.
*/
#include "docs/text_window.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace {

struct TextWindow {
    object ob;
    object *owner;
    symbol *title;
    char dirty;
    std::string *text;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

void *textwindow_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<TextWindow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->owner = argc > 0 && argv && argv->a_type == ATOM_OBJ ? argv->a_w.w_obj : nullptr;
    x->title = gensym("Untitled");
    x->text = new std::string;
    return x;
}

void textwindow_free(TextWindow *x) { delete x->text; }

// Text in any encoding other than UTF-8 has no converter here yet; it is
// refused rather than shown garbled.
void textwindow_insert(TextWindow *x, const char *text, symbol *encoding) {
    if (!text || (encoding && encoding->name[0] && encoding != gensym("utf-8")))
        return;
    x->text->append(text);
    x->dirty = 1;
}

// The whole text replaced, as a list of paths is shown.
void textwindow_settext(TextWindow *x, const char *text, symbol *encoding) {
    if (!text || (encoding && encoding->name[0] && encoding != gensym("utf-8")))
        return;
    x->text->assign(text);
    x->dirty = 0;
}

const char *textwindow_gettext(TextWindow *x) { return x->text->c_str(); }

void make_class() {
    qorclass *c = class_new("vov", qor::as_method(textwindow_new),
                            qor::as_method(textwindow_free), sizeof(TextWindow), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(textwindow_insert), "insert", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(textwindow_settext), "settext", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(textwindow_gettext), "gettext", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("title"), gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(TextWindow, title)));
    class_addattr(c, attr_offset_new(gensym("dirty"), gensym("char"), 0, nullptr, nullptr,
                                     offsetof(TextWindow, dirty)));
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void vov_initclass() { std::call_once(g_once, make_class); }

object *vov_new(object *owner, qlong) {
    vov_initclass();
    atom a;
    atom_setobj(&a, owner);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("vov"), owner ? 1 : 0, &a));
}

} // extern "C"
