/*
** windows/auxiliary/jpatcherholder.cpp
** The patcher holder object and its window.
*/
#include "windows/auxiliary/jpatcherholder.h"

#include "windows/auxiliary/jpatcherholder_component.h"
#include "windows/auxiliary/patcher_click_screen.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstddef>

namespace {

// Puts a patcher view's canvas in a modal, always-on-top window and lets window messages such as
// "vis" and "setrect" drive it. Making the object builds the component, which asks the view for
// its canvas and the handler for options and size limits; later messages are forwarded to that
// component. The closing paths share one flag, because leaving the modal state or hiding can call
// back into the focus and modal handlers. The class has to be registered before an object is made,
// since the constructor allocates from this pointer.
qorclass *s_jpatcherholder_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }
int pixel(double v) { return int(std::lround(v)); }

} // namespace

// ---- the window

JPatcherHolderComponent::JPatcherHolderComponent(object *view, object *target, object *handler)
    : RoundedResizableWindow("PatcherHolder", juce::Colours::white.withAlpha(0.4f), false),
      view_(view), target_(target), handler_(handler) {
    juce::Component *canvas = nullptr;
    // Without a view or a canvas screen_ stays null, which is why later uses of it test it first.
    if (view)
        canvas = static_cast<juce::Component *>(object_method(view, sym("patchercomponent")));
    if (canvas) {
        // The canvas stays the view's property: the window only shows it and sizes itself to fit.
        setContentNonOwned(canvas, true);
        screen_ = std::make_unique<PatcherClickScreen>(this, canvas);
    }
    // The look and feel may have painted over the window's own colour.
    setBackgroundColour(juce::Colours::white.withAlpha(0.4f));
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    addToDesktop(getDesktopWindowStyleFlags());
    // The handler fills this in through the pointer. The values combine: 5 makes the window
    // resizable (1) and gives it a constrainer of its own (4), while 0 does neither.
    qlong options = 0;
    if (handler && object_getmethod(handler, sym("holderoptions")))
        object_method(handler, sym("holderoptions"), &options);
    if (options & 1)
        setResizable(true, true);
    if (options & 4) {
        constrainer_ = std::make_unique<juce::ComponentBoundsConstrainer>();
        setConstrainer(constrainer_.get());
    }
    // Only the first entry is tested, so a handler that leaves it at -1 sets no limits. The order
    // is minimum width, minimum height, maximum width, maximum height: {100, 80, 400, 300} keeps
    // the window between 100x80 and 400x300.
    double limits[4] = {-1, -1, -1, -1};
    if (handler && object_getmethod(handler, sym("resizelimits")))
        object_method(handler, sym("resizelimits"), limits);
    if (limits[0] != -1) {
        const int l[4] = {pixel(limits[0]), pixel(limits[1]), pixel(limits[2]), pixel(limits[3])};
        // setResizeLimits works on the window's built-in constrainer, so once constrainer_ is
        // installed the limits must go to that one.
        if (constrainer_)
            constrainer_->setSizeLimits(l[0], l[1], l[2], l[3]);
        else
            setResizeLimits(l[0], l[1], l[2], l[3]);
    }
}

// Nothing may close or call out while the window goes.
JPatcherHolderComponent::~JPatcherHolderComponent() {
    closing_ = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    screen_.reset();
    // The base class holds a plain pointer to the constrainer, and constrainer_ is destroyed
    // before the base class is, so the pointer is cleared here.
    setConstrainer(nullptr);
    clearContentComponent();
}

int JPatcherHolderComponent::getDesktopWindowStyleFlags() const {
    return RoundedResizableWindow::getDesktopWindowStyleFlags() &
           ~(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
}

// Looked up afresh on each call, so it follows the patcher's colour. A view that has gone, a
// missing patcher or an unreadable colour gives half-transparent black.
juce::Colour JPatcherHolderComponent::getBackgroundColor() {
    object *view = view_.get();
    object *patcher = view ? static_cast<object *>(object_attr_getobj(view, sym("patcher"))) : nullptr;
    jrgba c{};
    if (!patcher || jpatcher_get_bgcolor(patcher, &c) != QERR_NONE)
        return juce::Colours::black.withAlpha(0.5f);
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

bool JPatcherHolderComponent::keyPressed(const juce::KeyPress &key) {
    return screen_ && screen_->keyPressed(key);
}

// The test with true counts the window's children too, so focus moving from one child to another
// does not close the holder.
void JPatcherHolderComponent::focusOfChildComponentChanged(FocusChangeType) {
    if (closing_ || !isVisible() || hasKeyboardFocus(true))
        return;
    closeHolder(true);
}

void JPatcherHolderComponent::inputAttemptWhenModal() {
    if (closing_)
        return;
    closeHolder(false);
}

void JPatcherHolderComponent::closeHolder(bool tellHandler) {
    if (closing_)
        return;
    // Stays set until the target has been told, so a handler or target that asks for a close in
    // the meantime is turned away.
    closing_ = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (tellHandler && screen_)
        screen_->tellHandlerInvisible();
    hide();
    if (object *target = target_.get())
        object_method(target, sym("showtarget"));
    closing_ = false;
}

void JPatcherHolderComponent::hide() {
    // Called from closeHolder the flag is already on and must stay on afterwards; called for
    // "invis" it goes back to off. Hence the saved value.
    const bool was = closing_;
    closing_ = true;
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (object *view = view_.get())
        object_attr_setlong(view, sym("visible"), 0);
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    closing_ = was;
}

void JPatcherHolderComponent::show() {
    if (screen_)
        screen_->reset();
    // hide() takes the window off the desktop, so each showing puts it back before asking for the
    // focus, which needs a window on screen.
    setVisible(true);
    addToDesktop(getDesktopWindowStyleFlags());
    toFront(true);
    grabKeyboardFocus();
    // A second show must not enter the modal state twice. The last argument keeps JUCE from
    // deleting the window on dismissal, as the object owns it.
    if (!isCurrentlyModal(false))
        enterModalState(true, nullptr, false);
}

void JPatcherHolderComponent::setrect(double x, double y, double w, double h) {
    // With a border of 10 on each side, a content rectangle of 100, 100, 300x200 gives window
    // bounds of 90, 90, 320x220.
    const juce::BorderSize<int> border = getContentComponentBorder();
    const int nw = pixel(w + border.getLeftAndRight()), nh = pixel(h + border.getTopAndBottom());
    setBounds(pixel(x - border.getLeft()), pixel(y - border.getTop()), nw, nh);
    // The ratio is that of the whole window, 320/220 in that example and not 300/200; the height
    // test avoids a division by zero.
    if (constrainer_ && nh > 0)
        constrainer_->setFixedAspectRatio(double(nw) / double(nh));
}

juce::Rectangle<int> JPatcherHolderComponent::getrect() {
    return getContentComponentBorder().subtractedFrom(getBounds());
}

// ---- the object

namespace {

void *holder_new(symbol *, qlong argc, atom *argv) {
    if (argc < 3 || !argv || atom_gettype(argv) != ATOM_OBJ)
        return nullptr;
    // All three are checked before anything is allocated, so a refused call leaves nothing to
    // free.
    for (int i = 0; i < 3; i++)
        if (atom_gettype(argv + i) != ATOM_OBJ || !atom_getobj(argv + i))
            return nullptr;
    auto *x = static_cast<t_jpatcherholder *>(object_alloc(s_jpatcherholder_class));
    if (!x)
        return nullptr;
    x->h_view = static_cast<object *>(atom_getobj(argv));
    x->h_target = static_cast<object *>(atom_getobj(argv + 1));
    x->h_window = new JPatcherHolderComponent(x->h_view, x->h_target,
                                              static_cast<object *>(atom_getobj(argv + 2)));
    // The four doubles are written from r.x onwards, which relies on qrect holding x, y, width and
    // height in that order. If the view gives fewer, the window keeps the size it has.
    qrect r{};
    if (object_attr_getdouble_array(x->h_view, sym("rect"), 4, &r.x) == 4)
        x->h_window->setrect(r.x, r.y, r.width, r.height);
    return x;
}

void holder_free(t_jpatcherholder *x) {
    delete x->h_window;
    x->h_window = nullptr;
}

void holder_vis(t_jpatcherholder *x) {
    if (x->h_window)
        x->h_window->show();
}

void holder_invis(t_jpatcherholder *x) {
    if (x->h_window)
        x->h_window->hide();
}

void holder_settitle(t_jpatcherholder *) {}

void *holder_getrect(t_jpatcherholder *x, qrect *r) {
    if (!x->h_window || !r)
        return nullptr;
    const auto b = x->h_window->getrect();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return nullptr;
}

void *holder_setrect(t_jpatcherholder *x, const qrect *r) {
    if (x->h_window && r)
        x->h_window->setrect(r->x, r->y, r->width, r->height);
    return nullptr;
}

void *holder_getdefaultfocuscomponent(t_jpatcherholder *x, juce::Component **out) {
    if (out)
        *out = x->h_window;
    return x->h_window;
}

void *holder_paintsbackground(t_jpatcherholder *) { return reinterpret_cast<void *>(qlong(1)); }

void *holder_getcomponentpeer(t_jpatcherholder *x, juce::ComponentPeer **out) {
    juce::ComponentPeer *peer = x->h_window ? x->h_window->getPeer() : nullptr;
    if (out)
        *out = peer;
    return peer;
}

} // namespace

extern "C" {

void jpatcherholder_initclass(void) {
    // A failed class_new leaves the pointer null, so a later call tries again.
    if (s_jpatcherholder_class)
        return;
    qorclass *c = class_new("jpatcherholder", reinterpret_cast<method>(holder_new),
                            reinterpret_cast<method>(holder_free), sizeof(t_jpatcherholder),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_jpatcherholder, h_obex));
    // ATOM_CANT methods get their C arguments unchecked, so each signature here must match what
    // the senders pass.
    const auto add = [c](auto fn, const char *name) {
        class_addmethod(c, reinterpret_cast<method>(fn), name, ATOM_CANT, 0);
    };
    add(holder_vis, "vis");
    add(holder_invis, "invis");
    add(holder_settitle, "settitle");
    add(holder_getrect, "getrect");
    add(holder_setrect, "setrect");
    add(holder_getdefaultfocuscomponent, "getdefaultfocuscomponent");
    add(holder_paintsbackground, "paintsbackground");
    add(holder_getcomponentpeer, "getcomponentpeer");
    class_register(sym("nobox"), c);
    s_jpatcherholder_class = c;
}

} // extern "C"
