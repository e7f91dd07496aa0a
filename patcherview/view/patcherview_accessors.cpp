/*
** patcherview/view/patcherview_accessors.cpp
** The patcher-view accessors of the C interface: each reads or sets one
** attribute of the view, so a set runs the attribute's own setter; the
** canvas-to-screen conversions call the view's own methods directly.
*/
#include "qor/patcherview.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Interned on each call, so the accessors keep no symbols of their own. The strings must match the
// names the view's class registers, since that name is the only link between an accessor and its
// attribute.
symbol *sym(const char *name) { return gensym(name); }

using to_screen_fn = qerr (*)(object *, double, double, qlong *, qlong *);
using to_canvas_fn = qerr (*)(object *, qlong, qlong, double *, double *);

// Straight to the view's method: doubles do not travel as message words.
template <typename Fn> Fn view_method(object *view, const char *selector) {
    // A null view ends here with a null result, so the two conversions need just one check to
    // cover a missing view and a missing method.
    method m = view ? my_object_getmethod(view, sym(selector)) : nullptr;
    // The cast passes through a plain function type to reach the real signature. Nothing checks
    // the match at run time, so Fn has to agree exactly with the method registered under the
    // selector.
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m)) : nullptr;
}

// Lets a caller pass null for a coordinate it does not want.
void store(double *out, double value) {
    if (out)
        *out = value;
}

} // namespace

extern "C" {

char patcherview_get_visible(object *view) { return object_attr_getchar(view, sym("visible")); }
qerr patcherview_set_visible(object *view, char visible) {
    return object_attr_setchar(view, sym("visible"), visible);
}

qerr patcherview_get_rect(object *view, qrect *rect) {
    return object_attr_get_rect(view, sym("rect"), rect);
}
qerr patcherview_set_rect(object *view, const qrect *rect) {
    return object_attr_set_rect(view, sym("rect"), rect);
}

char patcherview_get_locked(object *view) { return object_attr_getchar(view, sym("locked")); }
qerr patcherview_set_locked(object *view, char locked) {
    return object_attr_setchar(view, sym("locked"), locked);
}

char patcherview_get_presentation(object *view) {
    return object_attr_getchar(view, sym("presentation"));
}
qerr patcherview_set_presentation(object *view, char presentation) {
    return object_attr_setchar(view, sym("presentation"), presentation);
}

double patcherview_get_zoomfactor(object *view) {
    return object_attr_getfloat(view, sym("zoomfactor"));
}
// The zoom is kept by the canvas and not in the view's record. The attribute's setter refuses a
// view without a canvas, while its getter answers 1.0 there.
qerr patcherview_set_zoomfactor(object *view, double zoom) {
    return object_attr_setfloat(view, sym("zoomfactor"), zoom);
}

object *patcherview_get_nextview(object *view) {
    return static_cast<object *>(object_attr_getobj(view, sym("nextview")));
}
object *patcherview_get_topview(object *view) {
    return static_cast<object *>(object_attr_getobj(view, sym("topview")));
}
object *patcherview_get_patcher(object *view) {
    return static_cast<object *>(object_attr_getobj(view, sym("patcher")));
}

qerr patcherview_canvas_to_screen(object *view, double x, double y, double *sx, double *sy) {
    auto fn = view_method<to_screen_fn>(view, "canvastoscreen");
    if (!fn)
        return QERR_GENERIC;
    // The method answers in whole screen units, so the results land in integer locals first. The
    // caller's doubles are written after success only and keep their old values on an error.
    qlong px = 0, py = 0;
    const qerr err = fn(view, x, y, &px, &py);
    if (err == QERR_NONE) {
        store(sx, double(px));
        store(sy, double(py));
    }
    return err;
}
qerr patcherview_screen_to_canvas(object *view, double x, double y, double *cx, double *cy) {
    auto fn = view_method<to_canvas_fn>(view, "screentocanvas");
    // Screen coordinates are rounded to the nearest whole number, halves away from zero: 10.5
    // becomes 11 and -10.5 becomes -11. The two output pointers go to the method just as the
    // caller gave them.
    return fn ? fn(view, qlong(std::lround(x)), qlong(std::lround(y)), cx, cy) : QERR_GENERIC;
}

} // extern "C"
