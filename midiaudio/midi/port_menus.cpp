/*
** midiaudio/midi/port_menus.cpp
** A MIDI object's port menus: the pop-up a double-click shows and the
** items of its box's context menu. Deleted ports are left out of both, so
** a place in the menu and an index of sysmidi_indextoport agree.
*/
#include "midiaudio/midi/midi_layer.h"

#include "qor/jgraphics.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/sysmenu.h"
#include "qor/translation.h"

#include <string>

namespace qor::midi {
namespace {

// Offers a choice of port in two forms: a symbol list for the box's context menu and a pop-up that
// waits for an answer. Both start from visible_ports and use the same places: bit 0 of flags
// selects the raw layout, with ports from place 1, while the full layout has the all-devices row
// and a separator first and ports from place 3. A null port stands for all devices.
constexpr const char *kAllDevices = "All Devices by Channel";
constexpr qlong kRowHeight = 12;
constexpr qlong kLeftOfPointer = 50;

PortList visible_ports(bool isinput) {
    PortList ports;
    LayerState *state = layer_state();
    if (!state)
        return ports;
    // The lock covers only the walk. Callers work on the returned list after it is released, so an
    // open pop-up does not hold it.
    std::lock_guard<std::mutex> hold(state->lists);
    for (t_midiportinfo *p : port_list(*state, isinput))
        if (!p->deleted)
            ports.push_back(p);
    return ports;
}

symbol *marked(symbol *s, bool mark) {
    // The mark is a leading "!" on a separate symbol; s itself, shared by name, stays as it is.
    return mark ? gensym(("!" + std::string(s->name)).c_str()) : s;
}

// Raises the menu by the current port's position. With the pointer at 300 and position 2, the top
// is 276 in the raw layout and 264 in the full one; with no current port it is 312 and 300.
qlong menu_top(bool raw, qlong mousey, qlong position) {
    if (raw)
        return mousey - kRowHeight * (position < 0 ? -1 : position);
    return position < 0 ? mousey : mousey - kRowHeight * (position + 1);
}

} // namespace
} // namespace qor::midi

using namespace qor::midi;

extern "C" {

void sysmidi_listportitems(qlong flags, t_midiportinfo *current, qlong isinput, qlong *count,
                           symbol ***items) {
    if (!count || !items)
        return;
    const bool raw = flags & 1;
    const PortList ports = visible_ports(isinput != 0);
    // Two ports make 3 entries in the raw layout and 5 in the full one. The leading "-" fills
    // index 0, so an entry's index equals its 1-based place.
    const qlong n = qlong(ports.size()) + (raw ? 1 : 3);
    auto **list = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *)) * n));
    *count = list ? n : 0;
    *items = list;
    // The caller then sees a count of 0 and a null list. Otherwise the array passes to the caller.
    if (!list)
        return;
    qlong i = 0;
    list[i++] = gensym("-");
    if (!raw) {
        list[i++] = marked(gensym_tr(kAllDevices), current == nullptr);
        list[i++] = gensym("-");
    }
    for (t_midiportinfo *p : ports)
        list[i++] = marked(sysmidi_getportname_decorated(p), p == current);
}

qlong sysmidi_portdialog(qlong flags, t_midiportinfo **port, qlong isinput) {
    const bool raw = flags & 1;
    const PortList ports = visible_ports(isinput != 0);
    if (!layer_state() || ports.empty() || !port)
        return 0;
    t_jm *menu = sysmenu_new(0, "");
    if (!raw) {
        sysmenu_appendrawitem(menu, str_tr(kAllDevices));
        sysmenu_appendseparator(menu);
    }
    const qlong first = raw ? 1 : 3; // 1-based place of the first port
    // If *port matches no row, place 1 is checked: all devices in the full layout, the first port
    // in the raw one.
    qlong checked = 1, position = -1;
    for (size_t i = 0; i < ports.size(); i++) {
        sysmenu_appendrawitem(menu, sysmidi_getportname_decorated(ports[i])->name);
        if (ports[i] == *port) {
            position = qlong(i);
            checked = first + qlong(i);
        }
    }
    int mousex = 0, mousey = 0;
    jmouse_getposition_global(&mousex, &mousey);
    const qlong chosen = sysmenu_popup(menu, mousex - kLeftOfPointer,
                                       menu_top(raw, mousey, position), checked);
    sysmenu_dispose(menu);
    // No choice was made: *port keeps its value and 0 tells the caller to change nothing.
    if (chosen <= 0)
        return 0;
    if (!raw && chosen == 1) {
        *port = nullptr;
        return 1;
    }
    // In the full layout place 4 gives index 1, the second port, while the separator at place 2
    // gives -1 and is refused below.
    const qlong index = chosen - first;
    if (index < 0 || size_t(index) >= ports.size())
        return 0;
    *port = ports[size_t(index)];
    return 1;
}

qlong sysmidi_inputdialog(qlong flags, t_midiportinfo **port) {
    return sysmidi_portdialog(flags, port, 1);
}

qlong sysmidi_outputdialog(qlong flags, t_midiportinfo **port) {
    return sysmidi_portdialog(flags, port, 0);
}

} // extern "C"
