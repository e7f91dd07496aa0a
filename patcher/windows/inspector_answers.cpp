/*
** patcher/windows/inspector_answers.cpp
** What the patcher tells the inspector that shows it: where the inspector
** window opens, its colour and title, how wide its name column is, which
** attributes set its font, and its toolbar.
*/
#include "patcher/windows/patcher_windows.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/symbol.h"

#include <cstdio>
#include <string>

namespace {

// Answers an inspector's questions about the patcher it shows, through methods that
// jpatcher_inspector_initclass adds to the class under their message names. Each answer is written
// through a pointer the caller passes, and a null pointer is skipped; the methods' own return
// value is null throughout. Only the title depends on the patcher, the other answers being fixed.
symbol *sym(const char *text) { return gensym(text); }

void *rect_msg(object *, qrect *rect) {
    if (rect)
        *rect = {100, 100, 560, 500};
    return nullptr;
}

void *color_msg(object *, jrgba *color) {
    // Dividing by 255.0 keeps the fractions: 243 / 255.0 is about 0.953, where whole numbers would
    // give 0.
    if (color)
        *color = {243 / 255.0, 237 / 255.0, 235 / 255.0, 1.0};
    return nullptr;
}

void *title_msg(object *p, symbol **title) {
    jpatcher *x = qor::patcher_record(p);
    if (!title)
        return nullptr;
    const char *format = str_tr("%s inspector");
    const char *name = x && x->name ? x->name->name : "";
    // The first call only measures, as the translated format can have any length. For a patcher
    // named "abc" the English text has 13 characters, so 14 are reserved for the closing zero. A
    // negative result gives an empty title.
    int n = std::snprintf(nullptr, 0, format, name);
    std::string text(n > 0 ? size_t(n) + 1 : 1, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size(), format, name);
    *title = gensym(text.c_str());
    return nullptr;
}

void *customize_msg(object *, object *inspector) {
    if (inspector)
        object_attr_setlong(inspector, sym("name_width"), 260);
    return nullptr;
}

void *fontattr_msg(object *, symbol **name, symbol **size, symbol **face) {
    if (name)
        *name = sym("default_fontname");
    if (size)
        *size = sym("default_fontsize");
    if (face)
        *face = sym("default_fontface");
    return nullptr;
}

void *toolbarid_msg(object *, symbol **id) {
    if (id)
        *id = sym("patcherinspector");
    return nullptr;
}

} // namespace

extern "C" void jpatcher_inspector_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(rect_msg), "inspector_rect", ATOM_CANT, 0);
    class_addmethod(c, as_method(color_msg), "inspector_color", ATOM_CANT, 0);
    class_addmethod(c, as_method(title_msg), "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, as_method(customize_msg), "inspector_customize", ATOM_CANT, 0);
    // Shares its method with "inspector_customize", so either message sets the name column to 260.
    class_addmethod(c, as_method(customize_msg), "inspector_editor", ATOM_CANT, 0);
    class_addmethod(c, as_method(fontattr_msg), "inspector_fontattr", ATOM_CANT, 0);
    class_addmethod(c, as_method(toolbarid_msg), "inspector_toolbarid", ATOM_CANT, 0);
}
