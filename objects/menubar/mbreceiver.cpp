/*
** objects/menubar/mbreceiver.cpp
** "mbreceiver": the one object bound to "menubar", which the custom menu
** bar's commands reach. It hands each choice, as a notification, to the
** "menubar" object whose bar is shown, and drops it when none is.
*/
#include "objects/menubar/menubar_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace qor::menubar {

namespace {

struct Receiver {
    object ob;
};

Receiver *s_receiver = nullptr;
MenuBar *s_client = nullptr;

void tell(symbol *message, qlong value) {
    if (s_client)
        object_method(&s_client->ob, gensym("notify"), gensym("menubar"), message, s_receiver,
                      &value);
}

// Every item command of a custom bar has a name of its own and sends it
// with the item's id.
void receiver_anything(Receiver *, symbol *, qlong argc, atom *argv) {
    if (argc >= 1)
        tell(gensym("itemchosen"), atom_getlong(argv));
}

void receiver_fixed(Receiver *, symbol *s, qlong, atom *) { tell(s, 0); }

void receiver_windowmenuindex(Receiver *, symbol *s, qlong argc, atom *argv) {
    tell(s, argc >= 1 ? atom_getlong(argv) : 0);
}

} // namespace

void receiver_initclass() {
    if (s_receiver)
        return;
    qorclass *c = class_new("mbreceiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(receiver_anything), "anything", ATOM_GIMME, 0);
    for (const char *name : {"customabout", "customnew", "customopen", "customclose",
                             "customsaveas", "customsave", "backtoqor"})
        class_addmethod(c, as_method(receiver_fixed), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(receiver_windowmenuindex), "windowmenuindex", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    s_receiver = static_cast<Receiver *>(object_alloc(c));
    if (!s_receiver)
        return;
    object_register_unique(gensym("nobox"), symbol_unique(), s_receiver);
    gensym("menubar")->thing = &s_receiver->ob;
}

void receiver_attach(MenuBar *x) { s_client = x; }

void receiver_detach(MenuBar *x) {
    if (s_client == x)
        s_client = nullptr;
}

MenuBar *receiver_client() { return s_client; }

} // namespace qor::menubar
