/*
** patcherview/view/patcherview_rects.cpp
** The rectangles a view answers for: its own on the screen, its window's,
** the one saved with the patcher, the span of its canvas and the part of
** it shown (which, when set, zooms to fit); the display scale, the zoom
** steps the menus offer and the view under a screen point. The owner
** answers first where it has the method; the window is asked last.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/view_hooks.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads and sets a view's rectangles, each as x, y, width and height. The view and window
// rectangles are in screen coordinates, while the span and the visible part are in canvas
// coordinates converted by the canvas. Screen requests go to the owner first and then to whichever
// of frame, canvas, native window or window object is present. A getter that finds nothing to
// measure leaves the caller's rectangle alone, which is why the attribute templates near the end
// start from a zeroed one. Those templates turn the plain getters and setters into attribute
// accessors.
symbol *sym(const char *name) { return gensym(name); }

// The zoom steps of the menus, in percent.
int k_zoomtable[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

// Whether the owner took the request: it has the method and answered
// nonzero.
bool owner_answers(patcherview *x, const char *name, qrect *r) {
    // An owner without the method and an owner that answers zero are treated alike: the view goes
    // on with its own way.
    object *owner = x->v_owner;
    if (!owner || !my_object_getmethod(owner, sym(name)))
        return false;
    return object_method(owner, sym(name), x, r) != nullptr;
}

// Quietly does nothing without a window or when the window lacks the method. Messages that carry
// no data pass a null argument.
void tell_window(patcherview *x, const char *name, void *arg = nullptr) {
    if (x->v_window && my_object_getmethod(x->v_window, sym(name)))
        object_method(x->v_window, sym(name), arg);
}

qrect of(juce::Rectangle<int> r) {
    return {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
}

// lround sends halves away from zero; the small addition makes negative halves go up as well. So
// 10.5 gives 11, and -0.5 becomes -0.499999985 and gives 0 instead of -1. A value a hair under a
// half, such as 2.49999999, also goes up, to 3.
long pixel(double v) { return std::lround(v + 1.5e-8); }

juce::Component *tab_component(patcherview *x) {
    auto hook = qor::view_hooks().frame_tab_component;
    return x->v_frame && hook ? hook(x->v_frame) : nullptr;
}

} // namespace

namespace qor {

void patcherview_getrect(patcherview *x, qrect *r) {
    if (!r || owner_answers(x, "getrect", r))
        return;
    // The tab's component is preferred and the canvas is the second choice. With neither, the
    // patcher's default rectangle is the answer, provided there is a patcher.
    juce::Component *measured = tab_component(x);
    if (!measured)
        measured = x->v_component;
    if (!measured) {
        if (x->v_patcher)
            jpatcher_get_defrect(x->v_patcher, r);
        return;
    }
    *r = of(measured->getScreenBounds());
}

void patcherview_setrect(patcherview *x, const qrect *given) {
    if (!given)
        return;
    // A copy, because the owner and the frame may adjust the numbers. If the owner changes them
    // and still answers zero, the changed numbers are the ones used below.
    qrect r = *given;
    if (owner_answers(x, "setrect", &r) || !x->v_window)
        return;
    auto bounds_for = view_hooks().frame_bounds_for_canvas;
    if (x->v_frame && bounds_for) {
        // The four longs go in as the bounds wanted for the canvas and come back as the bounds to
        // give the window. Without a frame or hook the rectangle reaches the window unconverted.
        long b[4] = {pixel(r.x), pixel(r.y), pixel(r.width), pixel(r.height)};
        bounds_for(x->v_frame, b);
        r = {double(b[0]), double(b[1]), double(b[2]), double(b[3])};
    }
    if (my_object_getmethod(x->v_window, sym("setrect")))
        object_method(x->v_window, sym("setrect"), &r);
}

void patcherview_getwindowrect(patcherview *x, qrect *r) {
    if (!r || owner_answers(x, "getwindowrect", r))
        return;
    juce::Component *measured = x->v_frame ? x->v_frame : x->v_component;
    if (!measured)
        return;
    // With a peer, the position and size are those of the native window. Without one, the
    // component's own screen bounds have to do.
    if (juce::ComponentPeer *peer = measured->getPeer()) {
        const juce::Point<int> at = peer->localToGlobal(juce::Point<int>());
        const juce::Rectangle<int> b = peer->getBounds();
        *r = {double(at.x), double(at.y), double(b.getWidth()), double(b.getHeight())};
        return;
    }
    *r = of(measured->getScreenBounds());
}

void patcherview_setwindowrect(patcherview *x, const qrect *given) {
    if (!given)
        return;
    qrect r = *given;
    if (owner_answers(x, "setwindowrect", &r) || !x->v_window)
        return;
    // This message and "didsetwindowrect" enclose the change on both paths, so a return added
    // between them would leave the window without the second.
    tell_window(x, "willsetwindowrect");
    juce::Component *measured = x->v_frame ? x->v_frame : x->v_component;
    if (juce::ComponentPeer *peer = measured ? measured->getPeer() : nullptr) {
        // Rounds outward so that nothing is cut off: x 10.4 with width 100.2 spans 10.4 to 110.6,
        // which becomes 10 to 111, a width of 101.
        const auto enclosing =
            juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer();
        // The false says that the window is not full screen.
        peer->setBounds(enclosing, false);
    } else {
        tell_window(x, "setrect", &r);
    }
    tell_window(x, "didsetwindowrect");
}

void patcherview_getsaverect(patcherview *x, qrect *r) {
    if (!r)
        return;
    object *window = x->v_window;
    // The attribute is looked up before its value is read, since the window's class may not have
    // it. In full screen the patcher's default rectangle is saved, so the screen-filling size does
    // not replace it.
    if (window && object_attr_get(window, sym("fullscreen")) &&
        object_attr_getlong(window, sym("fullscreen")) && x->v_patcher)
        jpatcher_get_defrect(x->v_patcher, r);
    else
        patcherview_getrect(x, r);
    // Applies to whichever rectangle was chosen above, the default one included.
    if (x->v_frame && view_hooks().frame_adjust_rect_for_save)
        view_hooks().frame_adjust_rect_for_save(x->v_frame, r);
}

void patcherview_getviewspan(patcherview *x, qrect *r) {
    PatcherComponent *canvas = x->v_component;
    juce::Component *viewed =
        canvas && canvas->getViewport() ? canvas->getViewport()->getViewedComponent() : nullptr;
    if (!r || !viewed)
        return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Converts two opposite corners and subtracts, so the size is in canvas units too. Corners at
    // (-50, 0) and (750, 600) give x -50, y 0, width 800 and height 600.
    canvas->componentPositionToCanvas(viewed, 0, 0, x0, y0);
    canvas->componentPositionToCanvas(viewed, viewed->getWidth(), viewed->getHeight(), x1, y1);
    *r = {x0, y0, x1 - x0, y1 - y0};
}

// The content clipped by every component above it, in canvas coordinates.
void patcherview_getvisiblecanvasrect(patcherview *x, qrect *r) {
    PatcherComponent *canvas = x->v_component;
    if (!r || !canvas)
        return;
    juce::Component *content = canvas->getContentComponent();
    juce::Rectangle<int> area = content->getBounds();
    juce::Component *c = content->getParentComponent();
    // Each step shifts the area from the coordinates of c to those of its parent and clips it to
    // c. Content at (-100, 0), 1000 by 800, inside a component at (20, 30), 400 by 300, moves to
    // (-80, 30) and is cut to (20, 30), 400 by 300. The loop stops at the topmost component, whose
    // coordinates the area is then in.
    for (; c && c->getParentComponent(); c = c->getParentComponent())
        area = (area + c->getPosition()).getIntersection(c->getBounds());
    // Brings the area back to the content's own coordinates: in the example above, (20, 30)
    // becomes (100, 0). Content without a parent was never clipped and counts as a whole.
    area = c ? content->getLocalArea(c, area) : content->getLocalBounds();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->componentPositionToCanvas(content, area.getX(), area.getY(), x0, y0);
    canvas->componentPositionToCanvas(content, area.getRight(), area.getBottom(), x1, y1);
    *r = {x0, y0, x1 - x0, y1 - y0};
}

// Zooms so that the rectangle fills the viewport, leaving room for a scroll
// bar that the rest of the canvas will need, and scrolls its corner to the
// top-left. Never zooms out below 1.0 for a rectangle that fits already.
void patcherview_setvisiblecanvasrect(patcherview *x, const qrect *r) {
    PatcherComponent *canvas = x->v_component;
    PatcherViewport *viewport = canvas ? canvas->getViewport() : nullptr;
    juce::Component *viewed = viewport ? viewport->getViewedComponent() : nullptr;
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones. The divisions below rely on this.
    if (!r || !viewed || !(r->width > 0) || !(r->height > 0))
        return;
    qrect span{};
    patcherview_getviewspan(x, &span);
    const double t = viewport->getScrollBarThickness();
    const double W = viewport->getWidth(), H = viewport->getHeight();
    // The zoom at which the rectangle would fit if no scroll bar took any room. It only decides
    // whether the limit of 1.0 applies.
    const double fit = std::min(W / r->width, H / r->height);
    // True when the canvas reaches past the rectangle on the left or right, so that there is still
    // something to scroll to.
    const bool beyond_h = r->x > span.x || span.x + span.width > r->x + r->width;
    const bool beyond_v = r->y > span.y || span.y + span.height > r->y + r->height;
    // A horizontal bar costs height and a vertical one costs width. For a 400 by 200 rectangle in
    // an 800 by 600 viewport with both bars 10 thick, fit is 2, the room left is 790 by 590, and c
    // is 1.975.
    const double H2 = H - (viewport->isHorizontalScrollBarShown() && beyond_h ? t : 0);
    const double W2 = W - (viewport->isVerticalScrollBarShown() && beyond_v ? t : 0);
    const double c = std::min(W2 / r->width, H2 / r->height);
    // A rectangle 795 wide and 300 high in an 800 by 600 viewport has a fit just above 1, but a
    // vertical bar 10 thick brings c down to about 0.994. The limit then keeps the zoom at 1.0.
    patcherview_set_zoomfactor(&x->v_ob, fit > 1.0 ? std::max(c, 1.0) : c);
    int px = 0, py = 0;
    // Has to follow the zoom change, because the component position of a canvas point depends on
    // the zoom.
    canvas->canvasToComponentPosition(viewed, r->x, r->y, px, py);
    viewport->setViewPosition(px, py);
}

} // namespace qor

namespace {

using namespace qor;

qerr answer_rect(qlong *argc, atom **argv, const qrect &r) {
    const double d[4] = {r.x, r.y, r.width, r.height};
    return attr_answer_doubles(argc, argv, 4, d);
}

// Refuses fewer than four atoms and ignores any after the fourth.
bool rect_of(qlong argc, atom *argv, qrect *r) {
    if (argc < 4 || !argv)
        return false;
    *r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
          atom_getfloat(argv + 3)};
    return true;
}

// Reading the attribute gives four zeros when Get leaves the rectangle alone, for instance for a
// view without a canvas.
template <void (*Get)(patcherview *, qrect *)>
qerr get_rect_attr(patcherview *x, object *, qlong *argc, atom **argv) {
    qrect r{};
    Get(x, &r);
    return answer_rect(argc, argv, r);
}

// Fewer than four atoms is an error and Set is not called. Otherwise the answer is success even
// when Set had nothing to act on, since it returns nothing.
template <void (*Set)(patcherview *, const qrect *)>
qerr set_rect_attr(patcherview *x, object *, qlong argc, atom *argv) {
    qrect r{};
    if (!rect_of(argc, argv, &r))
        return QERR_GENERIC;
    Set(x, &r);
    return QERR_NONE;
}

void *getvisiblecanvasrect(patcherview *x, qrect *r) {
    patcherview_getvisiblecanvasrect(x, r);
    return nullptr;
}

void *getsaverect(patcherview *x, qrect *r) {
    patcherview_getsaverect(x, r);
    return nullptr;
}

void *getdevicescalefactor(patcherview *x, double *scale) {
    if (!scale)
        return nullptr;
    *scale = 1.0;
    PatcherComponent *canvas = x->v_component;
    if (!canvas)
        return nullptr;
    // The native window knows its own scale. Without one, the scale is that of the display holding
    // the canvas's screen position, or 1.0 when no display is found.
    if (juce::ComponentPeer *peer = canvas->getPeer()) {
        *scale = peer->getPlatformScaleFactor();
        return nullptr;
    }
    const juce::Point<int> at = canvas->getScreenPosition();
    if (const juce::Displays::Display *d =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint(at))
        *scale = d->scale;
    return nullptr;
}

void *moveifoffdisplay(patcherview *x) {
    tell_window(x, "moveifoffdisplay");
    return nullptr;
}

void *refreshscrollbarmode(patcherview *x) {
    if (x->v_component && x->v_component->getViewport())
        x->v_component->getViewport()->lookAndFeelChanged();
    return nullptr;
}

void *updateoffset(patcherview *x, double ox, double oy) {
    if (x->v_component)
        x->v_component->updateOffset(ox, oy);
    return nullptr;
}

void add_rect_attr(qorclass *c, const char *name, qlong flags, method get, method set) {
    object *attr = attribute_new(sym(name), sym("float64"), flags, get, set);
    // A refused attribute does not belong to the class, so it is freed here.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

} // namespace

extern "C" {

// Either pointer may be null. The values point at the shared table itself, so the caller must
// neither free nor change them.
void patcherview_get_zoomtable(object *, int *count, int **values) {
    if (count)
        *count = int(std::size(k_zoomtable));
    if (values)
        *values = k_zoomtable;
}

object *patcherview_findpatcherview(int x, int y) {
    // Without a JUCE message manager no component can be on the screen, and asking must not create
    // one.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;
    // This finds the innermost component at the point, which may be a part of a box. Walking up
    // from there reaches the nearest canvas, so for a view shown inside another the inner view is
    // returned.
    juce::Component *c = juce::Desktop::getInstance().findComponentAt({x, y});
    for (; c; c = c->getParentComponent())
        if (auto *canvas = dynamic_cast<PatcherComponent *>(c))
            return canvas->getPatcherView();
    return nullptr;
}

} // extern "C"

namespace qor {

void patcherview_rects_initclass(qorclass *c) {
    // Marks the attributes that are only measured; these are registered with a null setter.
    constexpr qlong computed = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    add_rect_attr(c, "rect", 0, as_method(get_rect_attr<patcherview_getrect>),
                  as_method(set_rect_attr<patcherview_setrect>));
    add_rect_attr(c, "windowrect", 0, as_method(get_rect_attr<patcherview_getwindowrect>),
                  as_method(set_rect_attr<patcherview_setwindowrect>));
    add_rect_attr(c, "visiblecanvasrect", 0,
                  as_method(get_rect_attr<patcherview_getvisiblecanvasrect>),
                  as_method(set_rect_attr<patcherview_setvisiblecanvasrect>));
    add_rect_attr(c, "viewspan", computed, as_method(get_rect_attr<patcherview_getviewspan>),
                  nullptr);
    // Uses the same getter as "visiblecanvasrect" but cannot be set.
    add_rect_attr(c, "unclippedcanvasrect", computed,
                  as_method(get_rect_attr<patcherview_getvisiblecanvasrect>), nullptr);
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    cant(getvisiblecanvasrect, "getvisiblecanvasrect");
    cant(getsaverect, "getsaverect");
    cant(getdevicescalefactor, "getdevicescalefactor");
    cant(moveifoffdisplay, "moveifoffdisplay");
    cant(refreshscrollbarmode, "refreshscrollbarmode");
    cant(updateoffset, "updateoffset");
}

} // namespace qor
