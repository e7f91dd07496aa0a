/*
** windows/auxiliary/jpopupholder.cpp
** The least pop-up holder window: made by its view, shown at the
** patcher's default rectangle, gone with the view it follows.
*/
#include "windows/auxiliary/jpopupholder.h"
#include "windows/auxiliary/popup_holder_window.h"

#include "core/classes/class_record.h"
#include "graphics/color/color_convert.h"
#include "patcherview/view/patcherview_toolkit.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cmath>
#include <mutex>

namespace {

struct t_jpopupholder {
    object ob;
    object *view;      // the view whose window this is
    object *ownerview; // followed; its going closes this window
    dictionary *options;
    PopupHolderWindow *window;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

double option_float(t_jpopupholder *x, const char *key, double otherwise) {
    double v = otherwise;
    if (x->options)
        dictionary_getfloat(x->options, sym(key), &v);
    return v;
}

void *holder_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<t_jpopupholder *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->view = static_cast<object *>(atom_getobj(argv));
    x->options = dictionary_new();
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ && atom_getobj(argv + 1) &&
        object_classname(atom_getobj(argv + 1)) == sym("dictionary")) {
        auto *given = static_cast<dictionary *>(atom_getobj(argv + 1));
        for (const char *key : {"autodismiss", "followownerview", "borderthickness", "bordercolor", "animationtime",
                                "animationgrowpos", "bordercornersize", "candragbackground"}) {
            qlong n = 0;
            atom *values = nullptr;
            if (dictionary_getatoms(given, sym(key), &n, &values) == QERR_NONE && n > 0)
                dictionary_appendatoms(x->options, sym(key), n, values);
        }
        qlong n = 0;
        atom *owner = nullptr;
        if (dictionary_getatoms(given, sym("ownerview"), &n, &owner) == QERR_NONE && n > 0 &&
            atom_gettype(owner) == ATOM_OBJ)
            x->ownerview = static_cast<object *>(atom_getobj(owner));
    }
    if (x->ownerview)
        object_attach_byptr_register(x, x->ownerview, sym("nobox"));
    return x;
}

void holder_free(t_jpopupholder *x) {
    delete x->window;
    x->window = nullptr;
    if (x->ownerview)
        object_detach_byptr(x, x->ownerview);
    if (x->options)
        object_free(x->options);
}

juce::Rectangle<int> patcher_rect(t_jpopupholder *x) {
    qrect r{0, 0, 204, 247};
    if (auto *patcher = static_cast<object *>(object_attr_getobj(x->view, sym("patcher"))))
        jpatcher_get_defrect(patcher, &r);
    return {int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)), int(std::lround(r.height))};
}

void make_window(t_jpopupholder *x) {
    if (x->window || !qor::patcherview_toolkit_running())
        return;
    juce::Component *content = nullptr;
    object_method(x->view, sym("getcomponent"), &content);
    if (!content)
        return;
    jrgba border{0.85, 0.85, 0.85, 0.};
    if (x->options) {
        qlong n = 0;
        atom *c = nullptr;
        if (dictionary_getatoms(x->options, sym("bordercolor"), &n, &c) == QERR_NONE && n >= 4)
            border = {atom_getfloat(c), atom_getfloat(c + 1), atom_getfloat(c + 2), atom_getfloat(c + 3)};
    }
    x->window = new PopupHolderWindow(content, juce_color_from_jrgba(&border),
                                      float(option_float(x, "borderthickness", 0)),
                                      float(option_float(x, "bordercornersize", 0)));
}

void *holder_vis(t_jpopupholder *x, qlong) {
    make_window(x);
    if (x->window)
        x->window->showAt(patcher_rect(x));
    return nullptr;
}

void *holder_invis(t_jpopupholder *x, qlong) {
    if (x->window)
        x->window->setVisible(false);
    return nullptr;
}

void *holder_close(t_jpopupholder *x) {
    object_attr_setlong(x->view, sym("visible"), 0);
    return nullptr;
}

void *holder_getwind(t_jpopupholder *x) { return x; }

void *holder_getcomponentpeer(t_jpopupholder *x, juce::ComponentPeer **out) {
    juce::ComponentPeer *peer = x->window ? x->window->getPeer() : nullptr;
    if (out)
        *out = peer;
    return peer;
}

void *holder_getrect(t_jpopupholder *x, qrect *r) {
    if (!r)
        return nullptr;
    const juce::Rectangle<int> b = x->window ? x->window->getBounds() : patcher_rect(x);
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return reinterpret_cast<void *>(qlong(-1));
}

void *holder_setrect(t_jpopupholder *x, const qrect *r) {
    if (r && x->window)
        x->window->setBounds(int(std::lround(r->x)), int(std::lround(r->y)), int(std::lround(r->width)),
                             int(std::lround(r->height)));
    return nullptr;
}

void *holder_getoption(t_jpopupholder *x, symbol *key, qlong *argc, atom **argv) {
    if (!x->options || !key || !argc || !argv)
        return nullptr;
    return reinterpret_cast<void *>(qlong(dictionary_getatoms(x->options, key, argc, argv)));
}

// The owner view gone or hidden closes the pop-up with it.
void *holder_notify(t_jpopupholder *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!sender || sender != x->ownerview)
        return nullptr;
    bool close = false;
    if (msg == sym("free")) {
        x->ownerview = nullptr;
        close = true;
    } else if (msg == sym("attr_modified") && data &&
               static_cast<symbol *>(object_method(data, sym("getname"))) == sym("visible")) {
        close = !object_attr_getlong(x->ownerview, sym("visible"));
    }
    if (close)
        holder_close(x);
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("jpopupholder", qor::as_method(holder_new), qor::as_method(holder_free),
                            sizeof(t_jpopupholder), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(holder_vis), "vis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_invis), "invis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_close), "close", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_getwind), "getwind", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_getcomponentpeer), "getcomponentpeer", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_getrect), "getrect", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_setrect), "setrect", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_getoption), "getoption", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(holder_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

void jpopupholder_initclass() { std::call_once(g_once, make_class); }
