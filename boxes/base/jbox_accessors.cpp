/*
** boxes/base/jbox_accessors.cpp
** The box accessors of the C interface: each reads or sets one attribute
** of the box, so a set runs the attribute's own setter; the rest ask the
** box by message.
*/
#include "qor/jbox.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdint>

namespace {

// Names are turned into symbols on every call, with nothing cached here. A misspelt name still
// compiles and only shows up as an attribute or message that is not found at run time.
symbol *sym(const char *name) { return gensym(name); }

char get_char(object *box, const char *name) { return object_attr_getchar(box, sym(name)); }

qerr set_char(object *box, const char *name, char value) {
    return object_attr_setchar(box, sym(name), value);
}

// The cast is unchecked: the caller gets whatever object the attribute holds, possibly null.
object *get_obj(object *box, const char *name) {
    return static_cast<object *>(object_attr_getobj(box, sym(name)));
}

// The text of a symbol attribute; never null.
const char *get_text(object *box, const char *name) {
    symbol *s = object_attr_getsym(box, sym(name));
    // A missing symbol and an empty one both come back as "", so the caller cannot tell them
    // apart. The characters belong to the symbol and must not be freed or written to.
    return s ? s->name : "";
}

// Null text is stored as the empty symbol, so passing null clears the attribute instead of
// failing.
qerr set_text(object *box, const char *name, const char *text) {
    return object_attr_setsym(box, sym(name), gensym(text ? text : ""));
}

// Presentation first, and patching only when that worked: a box never
// ends up with one view moved and the other not because of a refusal.
template <typename T, typename F>
qerr set_both(object *box, const char *presentation, const char *patching, const T *value, F set) {
    // The first error met is the result, so QERR_NONE means both attributes took the value. The
    // setter is a parameter so that rectangles, positions and sizes share this one order.
    qerr err = set(box, sym(presentation), value);
    return err != QERR_NONE ? err : set(box, sym(patching), value);
}

} // namespace

extern "C" {

// As in most accessors here, neither pointer is checked: both go straight to the attribute call,
// and its error code is the result.
qerr jbox_get_patching_rect(object *box, qrect *rect) {
    return object_attr_get_rect(box, sym("patching_rect"), rect);
}

qerr jbox_set_patching_rect(object *box, const qrect *rect) {
    return object_attr_set_rect(box, sym("patching_rect"), rect);
}

qerr jbox_get_presentation_rect(object *box, qrect *rect) {
    return object_attr_get_rect(box, sym("presentation_rect"), rect);
}

qerr jbox_set_presentation_rect(object *box, const qrect *rect) {
    return object_attr_set_rect(box, sym("presentation_rect"), rect);
}

// Position and size are attributes of their own. The rectangle is not read and rewritten here, so
// how the two stay in step is up to the attributes.
qerr jbox_get_patching_position(object *box, qpt *pos) {
    return object_attr_getpt(box, sym("patching_position"), pos);
}

qerr jbox_set_patching_position(object *box, const qpt *pos) {
    return object_attr_setpt(box, sym("patching_position"), pos);
}

qerr jbox_get_presentation_position(object *box, qpt *pos) {
    return object_attr_getpt(box, sym("presentation_position"), pos);
}

qerr jbox_set_presentation_position(object *box, const qpt *pos) {
    return object_attr_setpt(box, sym("presentation_position"), pos);
}

qerr jbox_get_patching_size(object *box, qsize *size) {
    return object_attr_getsize(box, sym("patching_size"), size);
}

qerr jbox_set_patching_size(object *box, const qsize *size) {
    return object_attr_setsize(box, sym("patching_size"), size);
}

qerr jbox_get_presentation_size(object *box, qsize *size) {
    return object_attr_getsize(box, sym("presentation_size"), size);
}

qerr jbox_set_presentation_size(object *box, const qsize *size) {
    return object_attr_setsize(box, sym("presentation_size"), size);
}

qerr jbox_get_rect_for_view(object *box, object *view, qrect *rect) {
    // The mode asked for is the view's, not the box's own "presentation" attribute. Without a view
    // the test stops before the attribute call and the patching rectangle is used.
    bool presentation = view && object_attr_getchar(view, sym("presentation"));
    return object_attr_get_rect(box, sym(presentation ? "presentation_rect" : "patching_rect"),
                                rect);
}

// The choice must match jbox_get_rect_for_view, or a caller that reads, changes and writes back
// would alter the other rectangle. The view is asked again on each call, so a mode change between
// the two calls switches rectangles. Only one rectangle is written, unlike in jbox_set_rect.
qerr jbox_set_rect_for_view(object *box, object *view, const qrect *rect) {
    bool presentation = view && object_attr_getchar(view, sym("presentation"));
    return object_attr_set_rect(box, sym(presentation ? "presentation_rect" : "patching_rect"),
                                rect);
}

// The symbol is used as the attribute name as it stands, with no check that it names one of the
// two view rectangles.
qerr jbox_get_rect_for_sym(object *box, symbol *name, qrect *rect) {
    return object_attr_get_rect(box, name, rect);
}

qerr jbox_set_rect_for_sym(object *box, symbol *name, const qrect *rect) {
    return object_attr_set_rect(box, name, rect);
}

// Both views end up with the same rectangle, so any difference between the two layouts is lost.
// Use jbox_set_rect_for_view to change just one.
qerr jbox_set_rect(object *box, const qrect *rect) {
    return set_both(box, "presentation_rect", "patching_rect", rect, object_attr_set_rect);
}

qerr jbox_set_position(object *box, const qpt *pos) {
    return set_both(box, "presentation_position", "patching_position", pos, object_attr_setpt);
}

qerr jbox_set_size(object *box, const qsize *size) {
    return set_both(box, "presentation_size", "patching_size", size, object_attr_setsize);
}

symbol *jbox_get_qorclass(object *box) { return object_attr_getsym(box, sym("qorclass")); }

object *jbox_get_object(object *box) { return get_obj(box, "object"); }

char jbox_get_hidden(object *box) { return get_char(box, "hidden"); }

qerr jbox_set_hidden(object *box, char hidden) { return set_char(box, "hidden", hidden); }

symbol *jbox_get_fontname(object *box) { return object_attr_getsym(box, sym("fontname")); }

// The symbol is passed on as given: a null one is not replaced by the empty symbol, as set_text
// does for null text.
qerr jbox_set_fontname(object *box, symbol *name) {
    return object_attr_setsym(box, sym("fontname"), name);
}

double jbox_get_fontsize(object *box) { return object_attr_getfloat(box, sym("fontsize")); }

qerr jbox_set_fontsize(object *box, double size) {
    return object_attr_setfloat(box, sym("fontsize"), size);
}

qerr jbox_get_color(object *box, jrgba *color) {
    return object_attr_getcolor(box, sym("color"), color);
}

qerr jbox_set_color(object *box, const jrgba *color) {
    return object_attr_setcolor(box, sym("color"), color);
}

// This can return a null symbol where jbox_get_hintstring, reading the same attribute, returns "".
symbol *jbox_get_hint(object *box) { return object_attr_getsym(box, sym("hint")); }

const char *jbox_get_hintstring(object *box) { return get_text(box, "hint"); }

qerr jbox_set_hintstring(object *box, const char *text) { return set_text(box, "hint", text); }

const char *jbox_get_annotation(object *box) { return get_text(box, "annotation"); }

qerr jbox_set_annotation(object *box, const char *text) {
    return set_text(box, "annotation", text);
}

// Nothing is written through the extra arguments although the result is QERR_NONE, so a caller
// must give its variable a value beforehand.
qerr jbox_get_hinttrack(object *, ...) {
    error("jbox_get_hintrack: no longer supported");
    return QERR_NONE;
}

qerr jbox_set_hinttrack(object *, char flag, ...) {
    // Turning tracking off succeeds silently, since there is nothing to turn off; only a request
    // to turn it on is reported and refused.
    if (!flag)
        return QERR_NONE;
    error("jbox_set_hintrack: no longer supported");
    return QERR_GENERIC;
}

object *jbox_get_nextobject(object *box) { return get_obj(box, "nextobject"); }

object *jbox_get_prevobject(object *box) { return get_obj(box, "prevobject"); }

symbol *jbox_get_varname(object *box) { return object_attr_getsym(box, sym("varname")); }

qerr jbox_set_varname(object *box, symbol *name) {
    return object_attr_setsym(box, sym("varname"), name);
}

// The matching setter, jbox_set_id in jbox.cpp, writes the field directly and then tells the
// patcher, instead of going through the attribute.
symbol *jbox_get_id(object *box) { return object_attr_getsym(box, sym("id")); }

object *jbox_get_textfield(object *box) { return get_obj(box, "textfield"); }

char jbox_get_canhilite(object *box) { return get_char(box, "canhilite"); }

char jbox_get_background(object *box) { return get_char(box, "background"); }

qerr jbox_set_background(object *box, char background) {
    return set_char(box, "background", background);
}

char jbox_get_ignoreclick(object *box) { return get_char(box, "ignoreclick"); }

qerr jbox_set_ignoreclick(object *box, char ignoreclick) {
    return set_char(box, "ignoreclick", ignoreclick);
}

// Like growy, growboth, nogrow and drawinlast below, this has no setter here: jbox_new takes the
// starting value from the creation flags.
char jbox_get_drawfirstin(object *box) { return get_char(box, "drawfirstin"); }

char jbox_get_outline(object *box) { return get_char(box, "outline"); }

qerr jbox_set_outline(object *box, char outline) { return set_char(box, "outline", outline); }

char jbox_get_growy(object *box) { return get_char(box, "growy"); }

char jbox_get_growboth(object *box) { return get_char(box, "growboth"); }

char jbox_get_nogrow(object *box) { return get_char(box, "nogrow"); }

char jbox_get_drawinlast(object *box) { return get_char(box, "drawinlast"); }

char jbox_get_mousedragdelta(object *box) { return get_char(box, "mousedragdelta"); }

qerr jbox_set_mousedragdelta(object *box, char mousedragdelta) {
    return set_char(box, "mousedragdelta", mousedragdelta);
}

char jbox_get_presentation(object *box) { return get_char(box, "presentation"); }

qlong jbox_get_understanding(object *box, symbol *selector) {
    // The method is looked up first, so a box without "understands" answers 0 and is never sent
    // the message.
    if (!box || !selector || !zgetfn(box, sym("understands")))
        return 0;
    atom arg;
    atom rv;
    atom_setsym(&arg, selector);
    // Preset to a long 0, so a method that succeeds without writing an answer counts as a no.
    atom_setlong(&rv, 0);
    if (object_method_typed(box, sym("understands"), 1, &arg, &rv) != QERR_NONE)
        return 0;
    // Only a nonzero long is a yes, brought down to 1: a long 5 gives 1, while a float 1.0 or a
    // symbol gives 0.
    return rv.a_type == ATOM_LONG && rv.a_w.w_long ? 1 : 0;
}

object *jbox_get_autocompletion(object *box) {
    if (!box || !zgetfn(box, sym("autocompletion")))
        return nullptr;
    // The method writes its provider through its argument: called without
    // one, it wrote into whatever the argument word held.
    object *provider = nullptr;
    return static_cast<object *>(object_method(box, sym("autocompletion"), &provider));
}

object *jbox_get_dragtarget(object *box, char flag) {
    if (!box)
        return nullptr;
    // A box with no "dragtarget" method offers the object it holds as the target, whatever the
    // flag.
    if (!zgetfn(box, sym("dragtarget")))
        return jbox_get_object(box);
    // The flag travels as a pointer-sized word. Going through uint8_t first stops sign extension
    // where char is signed: -1 arrives as 255, not as a word with all its bits set.
    auto byte = static_cast<uintptr_t>(static_cast<uint8_t>(flag));
    return static_cast<object *>(
        object_method(box, sym("dragtarget"), reinterpret_cast<void *>(byte)));
}

// The name is only stored through the attribute; this call itself does not look up or apply a
// prototype.
qerr jbox_set_prototypename(object *box, symbol *name) {
    return object_attr_setsym(box, sym("prototypename"), name);
}

} // extern "C"
