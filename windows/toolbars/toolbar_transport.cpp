/*
** windows/toolbars/toolbar_transport.cpp
** The transport button: starts and pauses the transport of the window's
** patcher and shows the current beat on a ring cut into one segment per
** beat of the bar. A clock wakes at each next beat. It may run on a
** scheduler thread, so it only reads the transport, sets a queue element
** and sets itself again: no allocation and no component is touched
** there; the queue element repaints on the main thread.
*/
#include "windows/toolbars/toolbar_transport.h"

#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/itm.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Draws a toolbar button for the patcher's transport and lets a click start or pause it. The
// component keeps no transport state: each paint and click asks the item object by message, and
// the object reads the transport it references from creation to free. A "start" notification, or a
// component made while the transport runs, begins a chain of ticks; each tick requests a repaint
// and sets the clock for the next, until one finds the transport stopped. The class must be set up
// before a button is made, since allocation uses the stored class pointer.
symbol *sym(const char *s) { return gensym(s); }

qorclass *s_transport = nullptr;

class ToolbarTransportComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    void paint(juce::Graphics &g) override {
        object *x = getItemObject();
        // These values stand for any answer the object leaves unwritten: stopped, four segments,
        // first beat.
        qlong state = 0, n = 4, beat = 1;
        object_method(x, sym("getstate"), &state);
        object_method(x, sym("getnum"), &n);
        object_method(x, sym("getbeat"), &beat);
        juce::Colour on, off;
        getEnabledColors(on, off);
        toolbar_transport_paint(g, getWidth(), getHeight(), state != 0, int(n), int(beat), getDisabledColor(),
                                off, getBackgroundColor());
    }
    void mouseDown(const juce::MouseEvent &e) override {
        if (checkEditClick(e) || e.mods.isAltDown())
            return;
        qlong state = 0;
        object_method(getItemObject(), sym("getstate"), &state);
        object_method(getItemObject(), sym("setstate"), reinterpret_cast<void *>(qlong(state ? 0 : 1)));
        // Needed for a pause above all: the object reacts only to "start", so the sign would
        // otherwise change only at the next clock wake.
        repaint();
    }
};

void transport_repaint(t_toolbartransport *x) {
    x->repaints++;
    if (x->common.component)
        x->common.component->repaint();
}

void *transport_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_toolbartransport *>(qor::toolbaritem_alloc(s_transport, button, control));
    if (!x)
        return nullptr;
    // The clock and queue element are made before the attach below, since a "start" notification
    // leads to a tick that uses both.
    x->clock = clock_new(x, reinterpret_cast<clockfn>(toolbartransport_tick));
    x->repaint = qelem_new(x, reinterpret_cast<qelemfn>(transport_repaint));
    x->repaints = 0;
    object *view = button->getActivePatcherview();
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    x->transport = itm_getfromarg(patcher, sym(""));
    if (x->transport) {
        itm_reference(x->transport);
        object_attach_byptr(x, x->transport);
    }
    return x;
}

void transport_free(t_toolbartransport *x) {
    // The clock goes before the queue element, because its function sets that element.
    if (x->clock)
        clock_free(x->clock);
    if (x->repaint)
        qelem_free(x->repaint);
    if (x->transport) {
        object_detach_byptr(x, x->transport);
        itm_dereference(x->transport);
    }
}

void *transport_createcomponent(t_toolbartransport *x, juce::Component **out) {
    auto *c = new ToolbarTransportComponent(x->common.button, &x->common.ob, x->common.control);
    qor::toolbaritem_deliver(&x->common, c, out);
    // A transport already running gave its "start" earlier, so the chain of ticks is begun here.
    if (x->transport && itm_getstate(x->transport))
        toolbartransport_tick(x);
    return nullptr;
}

// A stop needs no case: the pending tick repaints, sees the transport stopped and leaves the clock
// unset.
void *transport_notify(t_toolbartransport *x, symbol *, symbol *msg, void *, void *) {
    if (msg == sym("start"))
        toolbartransport_tick(x);
    return nullptr;
}

void *transport_getstate(t_toolbartransport *x, qlong *state) {
    if (state)
        *state = x->transport ? itm_getstate(x->transport) : 0;
    return nullptr;
}

void *transport_getnum(t_toolbartransport *x, qlong *numerator) {
    qlong num = 4, den = 4;
    if (x->transport)
        itm_gettimesignature(x->transport, &num, &den);
    if (numerator)
        *numerator = num;
    return nullptr;
}

void *transport_getbeat(t_toolbartransport *x, qlong *beat) {
    // Beats count from 1, as the paint expects when it subtracts one for the segment's start.
    qlong bars = 1, beats = 1;
    double units = 0;
    if (x->transport)
        itm_tickstobarbeatunits(x->transport, itm_getticks(x->transport), &bars, &beats, &units, 1);
    if (beat)
        *beat = beats;
    return nullptr;
}

void *transport_setstate(t_toolbartransport *x, qlong on) {
    if (!x->transport)
        return nullptr;
    if (on)
        itm_resume(x->transport);
    else
        itm_pause(x->transport);
    return nullptr;
}

} // namespace

double toolbartransport_nextbeat_ticks(double ticks, double beat) {
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(beat > 0))
        return 0;
    // With ticks 1000 and beat 480, floor gives 2, so the next beat is 1440 and the answer 440.
    // Exactly on a beat, at 960, the answer is a whole 480 and not 0.
    return (std::floor(ticks / beat) + 1) * beat - ticks;
}

void toolbartransport_tick(t_toolbartransport *x) {
    // Set before the state is checked, so the last tick after a pause still repaints.
    qelem_set(x->repaint);
    itm *t = x->transport;
    if (!t || !itm_getstate(t))
        return;
    double beat = 0;
    itm_barbeatunitstoticks(t, 0, 1, 0, &beat, 0);
    // Measured afresh from the current position at each tick, so rounding in one delay does not
    // add up over the beats.
    const double ms = itm_tickstoms(t, toolbartransport_nextbeat_ticks(itm_getticks(t), beat));
    // Dropping the fraction, 458.33 to 458, can wake the clock just before the beat; that tick
    // then waits only for the small remainder.
    clock_fdelay(x->clock, std::trunc(ms));
}

void toolbar_transport_paint(juce::Graphics &g, int width, int height, bool running, int n, int beat,
                             juce::Colour ring, juce::Colour lit, juce::Colour background) {
    const float cx = float(width) / 2, cy = float(height) / 2, r = 9.5f;
    const float twoPi = juce::MathConstants<float>::twoPi;
    // Keeps the divisions by n below from dividing by zero.
    n = std::max(1, n);
    juce::Path circle;
    circle.addCentredArc(cx, cy, r, r, 0, 0, twoPi, true);
    g.setColour(ring);
    g.strokePath(circle, juce::PathStrokeType(3.5f));
    if (running) {
        juce::Path arc;
        // Angles run clockwise from the top: with n 4 and beat 2 the arc goes from a quarter to a
        // half turn.
        arc.addCentredArc(cx, cy, r, r, 0, float(beat - 1) * twoPi / float(n), float(beat) * twoPi / float(n), true);
        g.setColour(lit);
        g.strokePath(arc, juce::PathStrokeType(3.5f));
    }
    g.setColour(background);
    // The cuts are drawn over both ring and lit arc, reaching past the ring's outer edge at 11.25.
    // They start at the centre, so the sign must be drawn after them.
    for (int i = 0; i < n; i++) {
        const float a = float(i) * twoPi / float(n);
        g.drawLine(cx, cy, cx + 24 * std::sin(a), cy - 24 * std::cos(a), 1.5f);
    }
    // Corner of a 19 by 19 box around the centre; the pause bars span 5.5 to 13.5 in it both ways,
    // so their middle is 9.5.
    const float x0 = cx - 9.5f, y0 = cy - 9.5f;
    g.setColour(lit);
    if (running) {
        g.fillRect(x0 + 5.5f, y0 + 5.5f, 2.5f, 8.0f);
        g.fillRect(x0 + 11.0f, y0 + 5.5f, 2.5f, 8.0f);
    } else {
        juce::Path play;
        play.addTriangle(x0 + 7, y0 + 5.5f, x0 + 14, y0 + 9.5f, x0 + 7, y0 + 13.5f);
        g.fillPath(play);
    }
}

namespace qor {

void toolbar_transport_initclass() {
    if (s_transport)
        return;
    s_transport = toolbaritem_class("toolbartransport", as_method(transport_new), as_method(transport_free),
                                    sizeof(t_toolbartransport));
    // These methods are untyped, so each signature must match what its sender passes, such as the
    // qlong pointers from the component's paint.
    class_addmethod(s_transport, as_method(transport_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_transport, as_method(transport_notify), "notify", ATOM_CANT, 0);
    class_addmethod(s_transport, as_method(transport_getstate), "getstate", ATOM_CANT, 0);
    class_addmethod(s_transport, as_method(transport_getnum), "getnum", ATOM_CANT, 0);
    class_addmethod(s_transport, as_method(transport_getbeat), "getbeat", ATOM_CANT, 0);
    class_addmethod(s_transport, as_method(transport_setstate), "setstate", ATOM_CANT, 0);
}

} // namespace qor
