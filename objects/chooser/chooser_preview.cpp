/*
** objects/chooser/chooser_preview.cpp
** The chooser's preview: a player joined to the "Preview Control" outlet
** links itself to the box, plays the row whose control is clicked and
** reports how far it is. The clock runs on the box's scheduler and only
** sets the queue element, which asks the player on the main thread.
*/
#include "objects/chooser/chooser.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/defer.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace qor::chooser {
namespace {

// Keeps one player object linked to the box, has it load and run the text of a row, and copies
// back what it reports. chooser_play, chooser_stop and chooser_click go through doplay. The answer
// returns through ask_playstate, called for the queue element and for the player's update notice,
// and updatepreviewposition stores it in playing and progress and asks for a redraw. previewrow
// names the current row, with -1 for none. preview_init has to come first, since the handlers use
// the clock and the element it makes.
constexpr double kMovieFrameMs = 1000.0 / 30;
constexpr double kIdleMs = 200;

symbol *sym(const char *text) { return gensym(text); }

bool is_player_class(symbol *name) {
    for (const char *n : {"sfplay~", "movie", "imovie", "wug.movie", "wug.movie~"})
        if (name == sym(n))
            return true;
    return false;
}

char kind_of(symbol *name) {
    if (name == sym("wug.movie") || name == sym("wug.movie~"))
        return 1;
    if (name == sym("movie") || name == sym("imovie"))
        return 2;
    return 3;
}

void redraw_column(Chooser *x, symbol *, short, atom *) {
    if (x->dv)
        jdataview_redrawcolumn(x->dv, list_column());
}

void redraw(Chooser *x) { defer(x, reinterpret_cast<deferfn>(redraw_column), nullptr, 0, nullptr); }

void send(Chooser *x, const char *message) {
    if (x->player)
        object_method(x->player, sym(message));
}

// Start loads the row's text and makes it the current row; stop leaves previewrow alone, so a
// later click can still find the row that was playing.
void doplay(Chooser *x, qlong row, bool start) {
    if (!x->player)
        return;
    if (start)
        x->previewrow = row;
    x->playing = start ? 1 : 0;
    std::string text;
    // A row without text ends here: previewrow goes back to -1 and the player gets no message.
    if (!item_text(x, row, text)) {
        x->previewrow = -1;
        x->playing = 0;
        return;
    }
    if (start) {
        x->progress = 0;
        atom a;
        atom_setsym(&a, gensym(text.c_str()));
        object_method_typed(x->player, x->loadmessage, 1, &a, nullptr);
        atom_setlong(&a, 0);
        object_method_typed(x->player, sym("loop"), 1, &a, nullptr);
    }
    // The same message starts and stops, so playing has to agree with the player before doplay is
    // called.
    send(x, "toggleplay");
    redraw(x);
}

// The player's report wins over what doplay assumed. Any non-zero state counts as playing: with
// playing at 1, a state of 0 is a change, while a state of 2 is not.
void updatepreviewposition(Chooser *x, qlong state, double position) {
    const bool changed = (state != 0) != (x->playing != 0);
    if (changed) {
        x->playing = state ? 1 : 0;
        if (!state) {
            if (x->playerkind == 1)
                clock_unset(x->previewclock);
            qelem_unset(x->previewqelem);
        } else if (x->playerkind == 1) {
            clock_fdelay(x->previewclock, kMovieFrameMs);
        }
    }
    if (position != x->progress) {
        x->progress = position;
        redraw(x);
    } else if (changed) {
        redraw(x);
    }
}

void ask_playstate(Chooser *x) {
    if (!x->player)
        return;
    // All three start at zero, so a player that writes nothing reads as stopped at 0.
    qlong state = 0;
    double position = 0, unused = 0;
    object_method(x->player, sym("getplaystate"), &state, &position, &unused);
    updatepreviewposition(x, state, position);
}

// Sets itself again on each run, so it goes on until clock_unset: about 33.3 ms apart while
// playing, 200 ms otherwise.
void preview_tick(Chooser *x) {
    qelem_set(x->previewqelem);
    clock_fdelay(x->previewclock, x->playing ? kMovieFrameMs : kIdleMs);
}

void preview_qfn(Chooser *x) {
    if (!x->player)
        return;
    ask_playstate(x);
    if (x->playing && object_attr_getlong(x->player, sym("automatic")) == 0)
        send(x, "bang");
}

// disconnect is false when the player itself is being freed. Zeroing progress matters to
// chooser_click: its resume branch needs a non-zero value, so the next player is given the row to
// load instead of a bare toggleplay.
void unlink(Chooser *x, bool disconnect) {
    if (!x->player)
        return;
    if (disconnect) {
        // The clock goes first, because its tick sets the element again.
        clock_unset(x->previewclock);
        qelem_unset(x->previewqelem);
    }
    object_detach_byptr(x, x->player);
    x->player = nullptr;
    x->progress = 0;
    x->playing = 0;
}

void chooser_link(Chooser *x, symbol *, qlong argc, atom *argv) {
    object *player = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                         ? static_cast<object *>(atom_getobj(argv))
                         : nullptr;
    if (!player || player == x->player)
        return;
    if (x->player)
        unlink(x, true);
    x->player = player;
    symbol *cls = object_classname(player);
    x->playerkind = kind_of(cls);
    x->loadmessage = sym(x->playerkind == 3 ? "open" : "read");
    symbol *space = nullptr, *name = nullptr;
    // A fresh unique name is never held, so the player is never freed here.
    if (object_findregisteredbyptr(&space, &name, player) != QERR_NONE &&
        !object_register(sym("box"), symbol_unique(), player))
        return;
    // Attaching is what brings the player's update and free notices to preview_notify.
    object_attach_byptr(x, player);
}

void chooser_play(Chooser *x, qlong n) { doplay(x, n, true); }

void chooser_stop(Chooser *x) {
    if (x->playing && x->previewrow >= 0)
        doplay(x, x->previewrow, false);
}

// Stored as given; arc_end limits it when it is drawn.
void chooser_progress(Chooser *x, double p) {
    x->progress = p;
    redraw(x);
}

void chooser_patchlineupdate(Chooser *x, object *, qlong kind, object *src, qlong outletnum,
                             object *dst, qlong) {
    if (src != &x->b.b_ob || outletnum != kPreview || !dst)
        return;
    symbol *cls = object_classname(dst);
    if (kind == 1 && is_player_class(cls)) {
        // Bound only while the player answers: a binding left behind would
        // name this box after it is freed.
        symbol *controller = sym("__controller__");
        object *before = controller->thing;
        controller->thing = &x->b.b_ob;
        object_method(dst, controller);
        controller->thing = before;
        if (kind_of(cls) == 1)
            qelem_set(x->previewqelem);
    } else if (kind == 0 && dst == x->player) {
        unlink(x, true);
        redraw(x);
    }
}

// A click on a row's cell, the point relative to the cell.
void chooser_click(Chooser *x, symbol *, t_rowref row, double px, double py) {
    if (!row)
        return;
    // Row references count from 1 so that null can mean no row: reference 3 is index 2.
    const qlong index = qlong(reinterpret_cast<intptr_t>(row)) - 1;
    // A click on the row already selected counts once the double-click time has passed since the
    // last selection.
    if (index == x->selected && x->selectedclick) {
        double now = 0;
        clock_getftime(&now);
        if (now - x->lastselection > double(juce::MouseEvent::getDoubleClickTimeout()))
            doselected(x, row, false);
    }
    if (!x->preview || !x->player)
        return;
    const double h = x->lastrowheight, e = 0.2 * h;
    // The middle 60 percent of the drawn control: a row 20 high with margin 4 gives x 8 to 20 and
    // y 4 to 16. Height and margin are those the last paint stored.
    const qrect hit = {double(x->effectivemargin) + e, e, h - 2 * e, h - 2 * e};
    if (!jgraphics_ptinrect(qpt{px, py}, hit))
        return;
    if (x->previewrow >= 0) {
        // Pausing or resuming the current row needs no loading. playing stays as it is until the
        // player reports.
        if (index == x->previewrow && x->progress != 0) {
            send(x, "toggleplay");
            redraw(x);
            return;
        }
        if (index != x->previewrow && x->playing)
            doplay(x, x->previewrow, false);
    }
    // With row 2 playing, a click on row 5 first stops row 2, which clears playing, so this call
    // starts row 5.
    doplay(x, index, !x->playing);
}

} // namespace

void preview_init(Chooser *x) {
    x->previewclock = clock_new(x, reinterpret_cast<clockfn>(preview_tick));
    x->previewqelem = qelem_new(x, reinterpret_cast<qelemfn>(preview_qfn));
}

// The clock and the element go first: either could fire on a freed record.
void preview_free(Chooser *x) {
    if (x->previewclock) {
        clock_unset(x->previewclock);
        clock_free(x->previewclock);
    }
    x->previewclock = nullptr;
    if (x->previewqelem) {
        qelem_unset(x->previewqelem);
        qelem_free(x->previewqelem);
    }
    x->previewqelem = nullptr;
    // Detached by hand: unlink(x, true) would turn to the clock and element already freed.
    if (x->player) {
        object_detach_byptr(x, x->player);
        x->player = nullptr;
    }
}

void preview_notify(Chooser *x, symbol *msg, void *sender) {
    if (!sender || sender != x->player)
        return;
    if (msg == sym("update")) {
        ask_playstate(x);
    } else if (msg == sym("free")) {
        unlink(x, false);
        redraw(x);
    }
}

void add_preview_methods(qorclass *c) {
    class_addmethod(c, as_method(chooser_play), "play", ATOM_LONG, 0);
    class_addmethod(c, as_method(chooser_stop), "stop", 0);
    class_addmethod(c, as_method(chooser_progress), "progress", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(chooser_link), "link", ATOM_GIMME, 0);
    class_addmethod(c, as_method(chooser_patchlineupdate), "patchlineupdate", ATOM_CANT, 0);
    class_addmethod(c, as_method(chooser_click), "click", ATOM_CANT, 0);
}

} // namespace qor::chooser
