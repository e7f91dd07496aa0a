/*
** windows/auxiliary/popup.cpp
** The exported pop-up functions of the print object over PopupComponent.
*/
#include "windows/auxiliary/popup_component.h"

#include "core/utilities/c_edge.h"
#include "patcherview/canvas/patcher_component.h"
#include "qor/message.h"
#include "qor/popup.h"
#include "qor/symbol.h"

extern "C" {

// Shows one reusable text bubble beside a box through plain C calls. The Popper from popup_new
// keeps a weak reference to the bubble, popup_show makes or reuses it, and popup_free ends both.
Popper *popup_new(void) {
    return qor::edge(static_cast<Popper *>(nullptr), [] { return new Popper(); });
}

void popup_show(Popper *p, object *box, object *patcherview, const char *text) {
    if (!p || !box || !patcherview || !text)
        return;
    qor::edge(0, [&] {
        // Null when no bubble was made yet or the last one is gone. A living bubble stays at the
        // box it was made for, and a later call changes just its text.
        auto *popup = dynamic_cast<PopupComponent *>(p->popup.get());
        if (popup == nullptr) {
            auto *canvas =
                static_cast<PatcherComponent *>(object_method(patcherview, gensym("patchercomponent")));
            if (canvas == nullptr)
                return 0;
            BoxComponent *component = canvas->boxComponentFromBox(box);
            if (component == nullptr)
                return 0;
            popup = new PopupComponent(component);
            p->popup = popup;
        }
        popup->show(juce::String::fromUTF8(text));
        return 0;
    });
}

// The bubble goes first, while the Popper can still find it; a bubble already gone gives null,
// which delete accepts.
void popup_free(Popper *p) {
    if (!p)
        return;
    delete p->popup.get();
    delete p;
}

} // extern "C"
