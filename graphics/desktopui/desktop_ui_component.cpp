/*
** graphics/desktopui/desktop_ui_component.cpp
** The overlay window: its owner's messages are direct calls, found again
** for each event so that an owner without a method costs one lookup and
** is never called. Clicks the owner's "hittest" refuses must reach the
** window underneath, which the toolkit's hit test alone cannot do: after
** each paint the X input shape is set to the cells of a 4-pixel grid the
** owner accepts. Fades are timed by a replaceable millisecond counter.
*/
#include "graphics/desktopui/desktop_ui_component.h"

#include "graphics/context/context_create.h"
#include "graphics/input/modifier_keys.h"
#include "platform/x11/window_hit_test.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <mutex>
#include <unordered_set>

namespace {

using mouse_fn = void *(*)(object *, t_jdesktopui *, qpt, qlong);
using wheel_fn = void *(*)(object *, t_jdesktopui *, qpt, qlong, double, double);
using paint_fn = void *(*)(object *, t_jdesktopui *);
using hittest_fn = qlong (*)(object *, t_jdesktopui *, qlong, qlong);

constexpr int kTickMs = 33;
constexpr int kShapeCell = 4;

// Windows alive now: a handle whose window destroyed itself with its owner
// is found nowhere and ignored. Main thread only, like the windows.
std::unordered_set<const DesktopUIComponent *> &live() {
    static std::unordered_set<const DesktopUIComponent *> windows;
    return windows;
}

uint32_t toolkit_millis() { return juce::Time::getMillisecondCounter(); }
DesktopUIComponent::MillisecondSource g_millis = toolkit_millis;

// The owner's own method for a selector, with the object that takes it;
// null when the owner has none.
template <typename Fn> Fn owner_method(object *owner, const char *selector, object **receiver) {
    if (!owner)
        return nullptr;
    symbol *s = gensym(selector);
    method m = object_method_direct_getmethod(owner, s);
    if (!m || m == reinterpret_cast<method>(nullfn))
        return nullptr;
    *receiver = static_cast<object *>(object_method_direct_getobject(owner, s));
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
}

// ---- the link: a client of the owner that hears it go ----

struct t_desktopui_link {
    object ob;
    DesktopUIComponent *window;
};

qorclass *g_link_class = nullptr;

void *link_new() {
    auto *x = static_cast<t_desktopui_link *>(object_alloc(g_link_class));
    if (x)
        x->window = nullptr;
    return x;
}

qerr link_notify(t_desktopui_link *x, symbol *, symbol *msg, void *sender, void *) {
    if (x->window && msg == gensym("free") && sender == x->window->owner())
        x->window->ownerFreed(); // frees x too
    return QERR_NONE;
}

object *make_link(DesktopUIComponent *window) {
    static std::once_flag once;
    std::call_once(once, [] {
        g_link_class = class_new("jdesktopui_link", qor::as_method(link_new), nullptr,
                                 sizeof(t_desktopui_link), nullptr, 0);
        class_addmethod(g_link_class, qor::as_method(link_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), g_link_class);
    });
    auto *link = static_cast<t_desktopui_link *>(object_new(gensym("nobox"), gensym("jdesktopui_link")));
    if (link)
        link->window = window;
    return reinterpret_cast<object *>(link);
}

} // namespace

DesktopUIComponent::DesktopUIComponent(object *owner, t_jdesktopui_flags flags,
                                       juce::Rectangle<int> bounds)
    : owner_(owner), flags_(flags) {
    live().insert(this);
    setOpaque(false);
    setBounds(bounds);
    // A temporary window that never takes the keyboard: no title bar, no
    // task-bar entry.
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(false);
    link_ = make_link(this);
    if (link_ && object_attach_byptr_register(link_, owner_, gensym("nobox")) != QERR_NONE) {
        object_free(link_);
        link_ = nullptr;
    }
}

DesktopUIComponent::~DesktopUIComponent() {
    stopTimer();
    live().erase(this);
    if (link_) {
        reinterpret_cast<t_desktopui_link *>(link_)->window = nullptr;
        object_detach_byptr(link_, owner_);
        object_free(link_);
    }
    removeFromDesktop();
}

DesktopUIComponent *DesktopUIComponent::fromHandle(t_jdesktopui *x) {
    auto *c = reinterpret_cast<DesktopUIComponent *>(x);
    return c && live().count(c) ? c : nullptr;
}

void DesktopUIComponent::ownerFreed() { delete this; }

void DesktopUIComponent::setMillisecondSource(MillisecondSource source) {
    g_millis = source ? source : toolkit_millis;
}

uint32_t DesktopUIComponent::now() { return g_millis(); }

// ---- the owner's messages ----

void DesktopUIComponent::tellOwner(const char *selector, const juce::MouseEvent &e) {
    object *receiver = nullptr;
    if (auto fn = owner_method<mouse_fn>(owner_, selector, &receiver))
        fn(receiver, handle(), qpt{double(e.x), double(e.y)},
           qor_modifiers_from_juce_modifier_keys(e.mods, 0));
}

void DesktopUIComponent::mouseMove(const juce::MouseEvent &e) { tellOwner("mousemove", e); }
void DesktopUIComponent::mouseEnter(const juce::MouseEvent &e) { tellOwner("mouseenter", e); }
void DesktopUIComponent::mouseExit(const juce::MouseEvent &e) { tellOwner("mouseleave", e); }
void DesktopUIComponent::mouseDown(const juce::MouseEvent &e) { tellOwner("mousedown", e); }
void DesktopUIComponent::mouseDrag(const juce::MouseEvent &e) { tellOwner("mousedrag", e); }
void DesktopUIComponent::mouseUp(const juce::MouseEvent &e) { tellOwner("mouseup", e); }
void DesktopUIComponent::mouseDoubleClick(const juce::MouseEvent &e) { tellOwner("mousedoubleclick", e); }

void DesktopUIComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) {
    object *receiver = nullptr;
    if (auto fn = owner_method<wheel_fn>(owner_, "mousewheel", &receiver))
        fn(receiver, handle(), qpt{double(e.x), double(e.y)}, qor_modifiers_from_juce_modifier_keys(e.mods, 0),
           double(wheel.deltaX), double(wheel.deltaY));
}

bool DesktopUIComponent::hitTest(int x, int y) {
    object *receiver = nullptr;
    if (auto fn = owner_method<hittest_fn>(owner_, "hittest", &receiver))
        return fn(receiver, handle(), x, y) != 0;
    return juce::Component::hitTest(x, y);
}

// ---- painting and the input shape ----

void DesktopUIComponent::paint(juce::Graphics &g) {
    t_jgraphics *context = jgraphics_create_internal(&g, juce::AffineTransform(), getWidth(), getHeight());
    graphics_ = context;
    object *receiver = nullptr;
    juce::Component::SafePointer<DesktopUIComponent> alive(this);
    if (auto fn = owner_method<paint_fn>(owner_, "paint", &receiver)) {
        g.setOpacity(opacity_);
        fn(receiver, handle());
    }
    if (context)
        jgraphics_destroy(context);
    // The owner may have destroyed its window while painting it.
    if (!alive)
        return;
    graphics_ = nullptr;
    updateInputShape();
}

void DesktopUIComponent::updateInputShape() {
    juce::ComponentPeer *peer = getPeer();
    if (!peer)
        return;
    const int w = getWidth(), h = getHeight();
    std::vector<int> runs;
    object *receiver = nullptr;
    if (auto fn = owner_method<hittest_fn>(owner_, "hittest", &receiver)) {
        // Each accepted cell, asked at its middle, joined along its row.
        for (int y = 0; y < h; y += kShapeCell) {
            const int ch = std::min(kShapeCell, h - y);
            int start = -1;
            for (int x = 0; x <= w; x += kShapeCell) {
                const bool in = x < w && fn(receiver, handle(), std::min(x + kShapeCell / 2, w - 1),
                                            std::min(y + kShapeCell / 2, h - 1)) != 0;
                if (in && start < 0)
                    start = x;
                if (!in && start >= 0) {
                    runs.insert(runs.end(), {start, y, std::min(x, w) - start, ch});
                    start = -1;
                }
            }
        }
    } else {
        runs = {0, 0, w, h};
    }
    if (shape_set_ && runs == shape_)
        return;
    std::vector<qor::platform::InputRect> rects;
    rects.reserve(runs.size() / 4);
    for (size_t i = 0; i + 3 < runs.size(); i += 4)
        rects.push_back({runs[i], runs[i + 1], runs[i + 2], runs[i + 3]});
    if (qor::platform::setWindowInputRectangles(*peer, rects)) {
        shape_ = std::move(runs);
        shape_set_ = true;
    }
}

// ---- showing, hiding and fades ----

void DesktopUIComponent::setFadeTimes(int fade_in_ms, int fade_out_ms) {
    fade_in_ = fade_in_ms;
    fade_out_ = fade_out_ms;
}

void DesktopUIComponent::setShown(bool shown) {
    if (shown && fade_in_ != 0) {
        startFadeIn();
    } else if (shown) {
        // A fade-out still running would hide the window it was asked to show.
        stopTimer();
        setVisible(true);
    } else if (fade_out_ != 0) {
        startFadeOut();
    } else {
        stopTimer();
        setVisible(false);
    }
}

void DesktopUIComponent::startFadeIn() {
    fade_direction_ = 1.0f;
    double fraction = 1.0;
    if (!isVisible()) {
        opacity_ = 0.0f;
        setVisible(true);
    } else if (opacity_ == 1.0f) {
        return;
    } else {
        fraction = opacity_ > 0.0f && opacity_ < 1.0f ? 1.0 - opacity_ : 1.0;
        repaint();
    }
    fade_end_ = now() + uint32_t(int(fade_in_ * fraction));
    startTimer(kTickMs);
}

void DesktopUIComponent::startFadeOut() {
    fade_direction_ = 0.0f;
    fade_end_ = now() + uint32_t(fade_out_);
    startTimer(kTickMs);
    repaint();
}

void DesktopUIComponent::timerCallback() {
    const int32_t left = int32_t(fade_end_ - now());
    const double remaining = left > 0 ? left : 0;
    if (fade_direction_ == 1.0f)
        opacity_ = fade_in_ != 0 ? float(1.0 - remaining / fade_in_) : 1.0f;
    else
        opacity_ = fade_out_ != 0 ? float(remaining / fade_out_) : 0.0f;
    if (opacity_ != 0.0f) {
        repaint();
        // A finished fade-in has nothing more to step.
        if (remaining == 0)
            stopTimer();
        return;
    }
    setVisible(false);
    stopTimer();
}
