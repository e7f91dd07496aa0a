/*
** objects/widgets/playcircle.cpp
** The "playcircle" box: "int" 1 runs a fifteen-second progress ring with
** the pause glyph shown, 0 stops it where it is. The tick runs on the
** clock's scheduler and only advances the progress and sets the queue
** element; the element hands the progress to the component on the main
** thread. The progress is atomic because the two threads share it.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/play_circle_component.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/clock.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <atomic>
#include <new>

namespace {

constexpr double kStep = 1.0 / 150; // 150 ticks of 100 ms: fifteen seconds
constexpr qlong kTickMs = 100;

struct PlayCircle {
    jbox b;
    PlayCircleComponent *component; // the last view's, which owns it
    object *view;
    qorclock *clock;
    qelem *update;
    std::atomic<double> progress;
};

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;

using qor::as_method;

void playcircle_stop(PlayCircle *x) {
    if (x->component)
        x->component->setState(0);
    clock_unset(x->clock);
}

void playcircle_tick(PlayCircle *x) {
    const double p = x->progress.load() + kStep;
    x->progress.store(p);
    qelem_set(x->update);
    if (p < 1)
        clock_delay(x->clock, kTickMs);
}

void playcircle_update(PlayCircle *x) {
    const double p = x->progress.load();
    if (x->component)
        x->component->setProgress(p);
    if (p >= 1)
        playcircle_stop(x);
}

void init(jbox *b) {
    auto *x = reinterpret_cast<PlayCircle *>(b);
    x->component = nullptr;
    x->view = nullptr;
    new (&x->progress) std::atomic<double>(0.0);
    x->clock = clock_new(x, reinterpret_cast<clockfn>(playcircle_tick));
    x->update = qelem_new(x, reinterpret_cast<qelemfn>(playcircle_update));
}

void *playcircle_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

// The clock and the element go before the box: either could otherwise
// fire on the freed record.
void playcircle_free(PlayCircle *x) {
    if (x->clock) {
        clock_unset(x->clock);
        clock_free(x->clock);
        x->clock = nullptr;
    }
    if (x->update) {
        qelem_unset(x->update);
        qelem_free(x->update);
        x->update = nullptr;
    }
    jbox_free(&x->b);
}

void playcircle_int(PlayCircle *x, qlong n) {
    if (!n) {
        playcircle_stop(x);
        return;
    }
    if (x->component)
        x->component->setState(1);
    if (x->progress.load() >= 1)
        x->progress.store(0);
    clock_delay(x->clock, kTickMs);
}

void playcircle_newpatcherview(PlayCircle *x, object *view) {
    auto *c = new (std::nothrow) PlayCircleComponent(&x->b.b_ob);
    if (!c)
        return;
    c->setVisible(true);
    object_method(view, gensym("setcontainedcomponent"), x, c);
    x->component = c;
    c->setState(0);
    c->setProgress(0);
}

// The view deletes the component with the box's component.
void playcircle_freepatcherview(PlayCircle *x, object *) { x->component = nullptr; }

void playcircle_vis(PlayCircle *x, object *view) {
    if (x->view == view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr_register(x, view, gensym("nobox"));
}

void playcircle_invis(PlayCircle *x, object *view) {
    if (!view || view != x->view)
        return;
    object_detach_byptr(x, view);
    x->view = nullptr;
}

void *playcircle_notify(PlayCircle *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == gensym("free") && sender && sender == x->view)
        x->view = nullptr;
    return jbox_notify(&x->b, s, msg, sender, data);
}

} // namespace

void playcircle_initclass(void) {
    if (g_class)
        return;
    qorclass *c = class_new("playcircle", as_method(playcircle_new), as_method(playcircle_free), sizeof(PlayCircle),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(playcircle_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(playcircle_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(playcircle_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(playcircle_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(playcircle_vis), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(playcircle_invis), "patcherview_invis", ATOM_CANT, 0);
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0, "0. 0. 22. 22.");
    class_register(gensym("box"), c);
    g_class = c;
}
