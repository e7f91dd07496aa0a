/*
** windows/auxiliary/livewind.cpp
** The host device window object: its messages, attributes and instances.
*/
#include "windows/auxiliary/livewind.h"

#include "windows/auxiliary/live_device_component.h"
#include "windows/auxiliary/parent_windows.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Registers the window class and carries out its messages. Creating an instance stores the view,
// attaches the window as a watcher of the view and of itself, and builds the component the other
// messages work on. Attribute changes and the view's end both come back through notify, which
// passes them to the component. Because the view can go first, code that calls into w_assoc checks
// it for null. Instances also sit in a shared list, which iterate walks and livewind_free prunes.
qorclass *s_livewind_class = nullptr;
// Every window object, in the order made.
std::vector<t_livewind *> *s_livewind_instances = nullptr;

symbol *sym(const char *s) { return gensym(s); }
// Packs a number into the pointer-sized result that messages return: -1 for done, 0 for refused,
// or a callback's own value.
void *answer(qlong v) { return reinterpret_cast<void *>(v); }
// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -0.5 gives -1.
int pixel(double v) { return int(std::lround(v)); }

void vis(t_livewind *x) {
    if (x->w_component)
        x->w_component->makeVisible(x->w_windowhandle);
}

void invis(t_livewind *x) {
    if (x->w_component)
        x->w_component->makeInvisible();
}

void close_window(t_livewind *x) {
    if (x->w_assoc)
        object_method(x->w_assoc, sym("close"));
}

void *getrect(t_livewind *x, qrect *r) {
    if (!x->w_component || !r)
        return answer(0);
    const auto b = x->w_component->getBounds();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return answer(-1);
}

void *setrect(t_livewind *x, const qrect *r) {
    if (!x->w_component || !r)
        return answer(0);
    x->w_component->setBounds(pixel(r->x), pixel(r->y), pixel(r->width), pixel(r->height));
    return answer(-1);
}

void *getassoc(t_livewind *x) { return x->w_assoc; }
void *getwind(t_livewind *x) { return x; }

void *getsyswind(t_livewind *x) {
    // A component inside another desktop window answers with that window's peer, so once embedded
    // this is the holder's native window. It is null while nothing is on the desktop.
    juce::ComponentPeer *peer = x->w_component ? x->w_component->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void *getcomponentpeer(t_livewind *x, juce::ComponentPeer **out) {
    juce::ComponentPeer *peer = x->w_component ? x->w_component->getPeer() : nullptr;
    if (out)
        *out = peer;
    return peer;
}

void repaint(t_livewind *x) {
    if (x->w_component)
        x->w_component->repaint();
}

void scrollto(t_livewind *x, void *a, void *b) {
    if (x->w_assoc)
        object_method(x->w_assoc, sym("scrollto"), a, b);
}

void screentocanvas(t_livewind *x, qlong sx, qlong sy, double *cx, double *cy) {
    if (!x->w_component || !cx || !cy)
        return;
    // A null source means the point is in screen coordinates. The conversion runs on whole pixels,
    // so the results carry no fractions.
    const auto p = x->w_component->getLocalPoint(nullptr, juce::Point<int>(int(sx), int(sy)));
    *cx = p.x;
    *cy = p.y;
}

void canvastoscreen(t_livewind *x, double cx, double cy, qlong *sx, qlong *sy) {
    if (!x->w_component || !sx || !sy)
        return;
    const auto p = x->w_component->localPointToGlobal(juce::Point<int>(pixel(cx), pixel(cy)));
    *sx = p.x;
    *sy = p.y;
}

void unselectdevice(t_livewind *x) {
    // True counts focus in child components too. Without this test the call could pull the
    // keyboard away from an unrelated window.
    if (x->w_component && x->w_component->hasKeyboardFocus(true))
        MakeParentKeyWindow(x->w_component);
}

// Windows made later and freed meanwhile are seen as the walk goes on.
void *iterate(t_livewind *, method fn, void *data) {
    using Fn = qlong (*)(object *, void *, object *);
    // The callback must have exactly this signature: it receives the view, the caller's data and
    // the window object.
    auto f = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(fn));
    if (!f || !s_livewind_instances)
        return answer(0);
    // The index and the size read anew each turn stay usable when a callback makes a window and
    // the vector moves its storage; an iterator would not.
    for (size_t i = 0; i < s_livewind_instances->size(); i++) {
        t_livewind *w = (*s_livewind_instances)[i];
        if (!w->w_assoc)
            continue;
        // The first nonzero result ends the walk and becomes the answer, so a callback can use it
        // to report a match.
        if (const qlong r = f(w->w_assoc, data, &w->w_ob))
            return answer(r);
    }
    return answer(0);
}

void notify(t_livewind *x, symbol *, symbol *message, void *sender, void *data) {
    // This branch is reached because livewind_new attaches the window to itself. The data is then
    // the attribute object, which is asked for its name.
    if (sender == x && x->w_assoc && message == sym("attr_modified") && data && x->w_component) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name == sym("devicerects") || name == sym("scalefactor"))
            x->w_component->updateDeviceRects();
        return;
    }
    // The view told its watchers it goes: nothing may call into it now.
    if (sender == x->w_assoc && message == sym("free")) {
        if (x->w_component)
            x->w_component->forgetView();
        // With this null, close and scrollto do nothing, iterate passes the window over, and
        // livewind_free does not detach from a view that is gone.
        x->w_assoc = nullptr;
    }
}

void add_attr(qorclass *c, object *attr) {
    if (!attr)
        return;
    // The class takes the attribute over only when adding succeeds; otherwise it is still ours to
    // free.
    if (class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

} // namespace

extern "C" {

void livewind_initclass(void) {
    if (s_livewind_class)
        return;
    qorclass *c = class_new("livewind", reinterpret_cast<method>(livewind_new),
                            reinterpret_cast<method>(livewind_free), sizeof(t_livewind), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_livewind, w_obex));
    // The methods registered with an explicit 0 take nothing but the window and return nothing.
    // The others pass raw pointers or numbers, or return a pointer, and keep the ATOM_CANT
    // default.
    const auto add = [c](auto fn, const char *name, qlong type = ATOM_CANT) {
        class_addmethod(c, reinterpret_cast<method>(fn), name, type, 0);
    };
    add(scrollto, "scrollto");
    add(iterate, "iterate");
    add(notify, "notify");
    add(close_window, "close", 0);
    add(vis, "vis", 0);
    add(invis, "invis", 0);
    add(getrect, "getrect");
    add(setrect, "setrect");
    add(getassoc, "getassoc");
    add(getsyswind, "getsyswind");
    add(repaint, "repaint", 0);
    add(screentocanvas, "screentocanvas");
    add(canvastoscreen, "canvastoscreen");
    add(getwind, "getwind");
    add(getcomponentpeer, "getcomponentpeer");
    add(unselectdevice, "unselectdevice", 0);
    add_attr(c, attr_offset_new(sym("assoc"), sym("object"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                offsetof(t_livewind, w_assoc)));
    // Holds up to eight values; the number actually set goes into w_devicerectscount, which starts
    // at 0.
    add_attr(c, attr_offset_array_new(sym("devicerects"), sym("long"), 8, 0, nullptr, nullptr,
                                      offsetof(t_livewind, w_devicerectscount),
                                      offsetof(t_livewind, w_devicerects)));
    add_attr(c, attr_offset_new(sym("scalefactor"), sym("float64"), 0, nullptr, nullptr,
                                offsetof(t_livewind, w_scalefactor)));
    add_attr(c, attr_offset_new(sym("windowhandle"), sym("object"), 0, nullptr, nullptr,
                                offsetof(t_livewind, w_windowhandle)));
    class_register(sym("nobox"), c);
    // Set last, so the guard at the top lets a later call try again if class_new failed.
    s_livewind_class = c;
}

void *livewind_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    livewind_initclass();
    auto *x = static_cast<t_livewind *>(object_alloc(s_livewind_class));
    if (!x)
        return nullptr;
    object_register_unique(sym("nobox"), symbol_unique(), x);
    // The fields are filled before anything is attached or built, since notify and
    // livewind_makewind both read them.
    x->w_assoc = static_cast<object *>(atom_getobj(argv));
    x->w_component = nullptr;
    x->w_devicerectscount = 0;
    x->w_scalefactor = 0;
    x->w_windowhandle = nullptr;
    object_attach_byptr_register(x, x->w_assoc, sym("nobox"));
    object_attach_byptr(x, x);
    livewind_makewind(x);
    if (!s_livewind_instances)
        s_livewind_instances = new std::vector<t_livewind *>;
    s_livewind_instances->push_back(x);
    return x;
}

void livewind_free(t_livewind *x) {
    // Leaves the list first, so a walk can no longer reach a window that is being taken apart.
    if (s_livewind_instances) {
        auto &v = *s_livewind_instances;
        v.erase(std::remove(v.begin(), v.end(), x), v.end());
    }
    if (x->w_assoc)
        object_detach_byptr(x, x->w_assoc);
    object_detach_byptr(x, x);
    // Comes after both detachments, so no notification is delivered to a deleted component.
    delete x->w_component;
    x->w_component = nullptr;
}

void livewind_makewind(t_livewind *x) {
    // The zeros remain if the view supplies no rectangle, which gives an empty component. A
    // windowrect of 0, 0, 400, 300 sets only the size, while 20, 0, 400, 300 sets the position as
    // well.
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->w_assoc, sym("windowrect"), 4, r);
    x->w_component = new LiveDeviceComponent(&x->w_ob, x->w_assoc);
    if (r[0] != 0 || r[1] != 0)
        x->w_component->setBounds(pixel(r[0]), pixel(r[1]), pixel(r[2]), pixel(r[3]));
    else
        x->w_component->setSize(pixel(r[2]), pixel(r[3]));
}

} // extern "C"
