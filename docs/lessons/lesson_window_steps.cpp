/*
** docs/lessons/lesson_window_steps.cpp
** The lesson window's moves: the tick that follows the movie, the play
** state and time shown only when they change, automute and autostop, the
** step shown with its panel, counter, text and button looks, and the
** transport: previous, play and pause, next, replay, seek and scrub.
*/
#include "docs/lessons/lesson_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/colors.h"
#include "qor/message.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/translation.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

symbol *sym(const char *name) { return gensym(name); }

// Unchecked: step has to lie between 0 and stepcount - 1, which prev, next and seek maintain.
_lessonstep &current(_lessonwindow *x) { return x->lessonobj->steps[x->step]; }
// False also when the movie box could not be made, so a movie lesson without content is treated as
// standing still at time 0.
bool movie(_lessonwindow *x) { return x->lessonobj->hasmovie && x->content; }
bool last(_lessonwindow *x) { return x->step == x->lessonobj->stepcount - 1; }

void send(object *o, const char *message) {
    if (o)
        object_method(o, sym(message));
}

void send_float(object *o, const char *message, double value) {
    if (!o)
        return;
    atom a;
    atom_setfloat(&a, value);
    object_method_typed(o, sym(message), 1, &a, nullptr);
}

void send_long(object *o, const char *message, qlong value) {
    if (!o)
        return;
    atom a;
    atom_setlong(&a, value);
    object_method_typed(o, sym(message), 1, &a, nullptr);
}

void set_text(object *o, const char *text) {
    if (!o)
        return;
    atom a;
    atom_setsym(&a, sym(text));
    object_method_typed(o, sym("set"), 1, &a, nullptr);
}


void updateplaycolor(_lessonwindow *x) {
    if (!x->playbutton)
        return;
    const _lessonstep &s = current(x);
    // The play button is lit when pressing it is the natural next move: paused, with another step
    // to come, and either untouched at the start of the first step or at the end of the current
    // one.
    const bool highlighted = !x->playing && !last(x) &&
                             ((x->step == 0 && x->currenttime == s.start) || x->currenttime >= s.stop);
    qor::lessonwindow_remap(x->playbutton, false, highlighted ? "lesson_play" : "patcherbrowser_results_textcolor");
    send_long(x->playbutton, "pulsate", x->intro);
}

void updateplaystate(_lessonwindow *x) {
    // The tick calls this about ten times a second, so the button and the audio command are
    // touched only when the state differs from the one last shown.
    if ((unsigned char)x->playing == x->shownplaying)
        return;
    if (x->playbutton)
        object_attr_setsym(x->playbutton, sym("filename"), sym(x->playing ? "roundpause.svg" : "roundplay.svg"));
    // Automute: the work patcher's audio is silent while the movie talks.
    if (x->ownerpatcherview) {
        atom words[2];
        atom_setsym(words, sym("audiomute"));
        atom_setlong(words + 1, x->playing);
        object_method_typed(x->ownerpatcherview, sym("command"), 2, words, nullptr);
    }
    x->shownplaying = (unsigned char)x->playing;
    updateplaycolor(x);
}

void updatetime(_lessonwindow *x) {
    if (x->currenttime == x->showntime)
        return;
    if (x->timedisplay)
        set_text(x->timedisplay, qor::lessonwindow_timetext(x->currenttime, x->duration).c_str());
    // The scrubber takes a fraction: 30000 of 120000 ms sends 0.25. A duration of 0 sends 0 and
    // avoids the division.
    send_float(x->scrubber, "set", x->duration > 0 ? x->currenttime / x->duration : 0);
    x->showntime = x->currenttime;
}

void setmoviepos(_lessonwindow *x, double ms) {
    if (movie(x))
        send_float(x->content, "pos", x->duration > 0 ? ms / x->duration : 0);
}

// A web lesson loads the step's page and ignores start. A movie jumps to the step's beginning;
// with start 0 it is left paused or playing as it was.
void startstep(_lessonwindow *x, qlong start) {
    const _lessonstep &s = current(x);
    if (!x->lessonobj->hasmovie) {
        qor::lessonwindow_loadurl(x, s.name);
        return;
    }
    setmoviepos(x, s.start);
    if (start)
        send(x->content, "resume");
}

void look(object *button, bool enabled) {
    if (!button)
        return;
    object_attr_setchar(button, sym("ignoreclick"), enabled ? 0 : 1);
    qor::lessonwindow_remap(button, true, enabled ? "patcherbrowser_results_textcolor" : "patcherbrowser_results_lightrowbg");
}

void show_panel(_lessonwindow *x, qlong wanted, const char *text) {
    // The panel's own step number tells whether it already fits, so repeated updates of one step
    // do not rebuild it.
    if (x->desc && object_attr_getlong(x->desc, sym("step")) == wanted)
        return;
    if (x->desc) {
        object *old = x->desc;
        // Cleared and detached before the free, so no notice about the old panel reaches the
        // window.
        x->desc = nullptr;
        object_detach_byptr(x, old);
        object_free(old);
    }
    qlong offset = 0;
    if (x->workpatcher && x->ownerpatcherview) {
        double defrect[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(x->workpatcher, sym("defrect"), 4, defrect);
        qlong drawer = 0;
        object_method(x->ownerpatcherview, sym("getdrawerwidth"), &drawer);
        // The work patcher's default width less the drawer's: 900 with a drawer of 250 gives 650.
        offset = qlong(defrect[2] - double(drawer));
    }
    x->desc = static_cast<object *>(object_new(sym("nobox"), sym("lessondesc"), x->ownerpatcherview, x,
                                               wanted, sym(text), offset));
    if (x->desc)
        object_attach_byptr_register(x, x->desc, sym("nobox"));
}

} // namespace

namespace qor {

// Sends eight floats: the colour to replace, opaque black or white, then the theme colour with its
// alpha. Opaque black is preset as the replacement before the lookup.
void lessonwindow_remap(object *b, bool black, const char *colour) {
    if (!b)
        return;
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(sym(colour), &c, nullptr);
    atom a[8];
    const double from = black ? 0 : 1;
    for (int i = 0; i < 3; ++i)
        atom_setfloat(a + i, from);
    atom_setfloat(a + 3, 1);
    atom_setfloat(a + 4, c.red);
    atom_setfloat(a + 5, c.green);
    atom_setfloat(a + 6, c.blue);
    atom_setfloat(a + 7, c.alpha);
    object_method_typed(b, sym("remap_off"), 8, a, nullptr);
}

// 75500 of 125000 ms gives "01:15 / 02:05". Minutes are not carried into hours, so 3660000 ms
// reads 61:00.
std::string lessonwindow_timetext(double time, double duration) {
    auto minutes = [](double t) { return int(std::floor(t / 60000)); };
    auto seconds = [](double t) { return int(std::fmod(t / 1000, 60)); };
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d / %.2d:%.2d", minutes(time), seconds(time), minutes(duration),
                  seconds(duration));
    return text;
}

void lessonwindow_tick(_lessonwindow *x) {
    clock_fdelay(x->tickclock, 100);
    qelem_set(x->tickqelem);
}

void lessonwindow_qfn(_lessonwindow *x) {
    // The time and play state are read afresh first, because the autostop test relies on both.
    lessonwindow_update(x);
    lessonwindow_checkautostop(x);
}

void lessonwindow_update(_lessonwindow *x) {
    if (movie(x)) {
        qlong playing = 0, unused = 0;
        double position = 0;
        object_method(x->content, sym("getplaystate"), &playing, &position, &unused);
        // The movie reports its position as a fraction: 0.5 of 90000 ms is 45000.
        x->currenttime = position * x->duration;
        x->playing = playing ? 1 : 0;
    } else {
        x->currenttime = 0;
        x->playing = 0;
    }
    updateplaystate(x);
    updatetime(x);
}

void lessonwindow_checkautostop(_lessonwindow *x) {
    if (!x->playing)
        return;
    // The step is over at its stop, or within the last 100 ms of the movie, since a tick every 100
    // ms could otherwise miss the end.
    if (!(x->currenttime >= current(x).stop || x->currenttime > x->duration - 100))
        return;
    if (x->autostop && movie(x)) {
        send(x->content, "pause");
        // Reads the state again after the pause, so that the button and the step's looks are drawn
        // from it.
        lessonwindow_update(x);
        lessonwindow_updateforstep(x);
    } else {
        // With autostop off, seeking to the present time moves step on to the one that contains
        // it: with steps meeting at 20000, a tick at 20040 selects the second.
        lessonwindow_seek(x, x->duration > 0 ? x->currenttime / x->duration : 0);
        lessonwindow_update(x);
        lessonwindow_updateforstep(x);
    }
}

void lessonwindow_updateforstep(_lessonwindow *x) {
    _lesson *l = x->lessonobj;
    const _lessonstep &s = current(x);
    if (x->intro) {
        // U+25B6, the play sign.
        char text[256];
        std::snprintf(text, sizeof text, str_tr("Click the %s Buton to Start the Lesson"), "\xE2\x96\xB6");
        set_text(x->stepcounter, text);
    } else {
        char text[128];
        std::snprintf(text, sizeof text, str_tr("Step %ld / %ld"), long(x->step + 1), long(l->stepcount));
        set_text(x->stepcounter, text);
    }
    // Panels are numbered from 1. Two values lie outside that count: -1 before the lesson has
    // begun, and 1000 in the last 100 ms of the last step; both carry no text.
    qlong wanted = x->step + 1;
    if (last(x) && x->currenttime > x->duration - 100)
        wanted = 1000;
    else if (x->intro && x->step == 0)
        wanted = -1;
    if (l->hasmovie)
        show_panel(x, wanted, wanted == -1 || wanted == 1000 ? "" : s.description);
    // Showing the last step is what counts as completing the lesson, and the flag keeps it to one
    // record per window.
    if (last(x) && !x->completed) {
        x->completed = 1;
        lesson_addevent(l, 1);
    }
    set_text(x->steptext, x->intro ? "" : s.comment);
    // Stays on in the first step once the movie has moved past its start, because previous then
    // rewinds the step.
    look(x->prevbutton, x->step > 0 || x->currenttime > s.start);
    look(x->nextbutton, x->step < l->stepcount - 1 || (x->intro && x->step < l->stepcount));
    if (x->rangebar && x->duration > 0) {
        atom range[2];
        // Scaled to the bar's 0 to 200: a step from 30000 to 60000 of 120000 ms gives 50 and 100.
        atom_setfloat(range, s.start / x->duration * 200);
        atom_setfloat(range + 1, s.stop / x->duration * 200);
        object_method_typed(x->rangebar, sym("list"), 2, range, nullptr);
    }
    updateplaystate(x);
    updatetime(x);
}

void lessonwindow_seek(_lessonwindow *x, double fraction) {
    const double at = x->duration * fraction;
    _lesson *l = x->lessonobj;
    for (qlong i = 0; i < l->stepcount; ++i)
        if (l->steps[i].start <= at && at < l->steps[i].stop) {
            x->step = i;
            x->currenttime = at;
            if (movie(x))
                send_float(x->content, "pos", fraction);
            lessonwindow_updateforstep(x);
            return;
        }
}

void lessonwindow_prev(_lessonwindow *x) {
    const _lessonstep &s = current(x);
    // More than a quarter into the step, previous restarts it; earlier than that it goes one step
    // back. For a step from 20000 to 40000 the border is 25000. Early in the first step nothing
    // happens.
    if (x->currenttime - 0.25 * (s.stop - s.start) > s.start) {
        startstep(x, 0);
        lessonwindow_updateforstep(x);
        return;
    }
    if (x->step > 0) {
        x->step--;
        lessonwindow_updateforstep(x);
        startstep(x, 0);
    }
}

void lessonwindow_playpause(_lessonwindow *x) {
    x->intro = 0;
    // At the end of a step play moves on to the next and runs it; in the last step next stays put,
    // so that step plays again.
    if (x->currenttime >= current(x).stop) {
        lessonwindow_next(x, 1);
        return;
    }
    const bool was = x->playing;
    // Flipped at once so the button answers the press; the next tick replaces it with the state
    // the movie reports.
    x->playing = was ? 0 : 1;
    if (movie(x))
        send(x->content, was ? "pause" : "resume");
    else
        lessonwindow_loadurl(x, current(x).name);
    lessonwindow_updateforstep(x);
}

void lessonwindow_next(_lessonwindow *x, qlong start) {
    // In a web lesson the first press leaves the intro page for step 1 and does not skip ahead to
    // step 2.
    if (x->intro && !x->lessonobj->hasmovie)
        x->intro = 0;
    else if (!last(x))
        x->step++;
    lessonwindow_updateforstep(x);
    startstep(x, start);
}

void lessonwindow_replay(_lessonwindow *x, qlong start) {
    lessonwindow_updateforstep(x);
    startstep(x, start);
}

// Each scrubber message seeks to its value, a fraction of the duration, so the step follows the
// drag.
void lessonwindow_scrub(_lessonwindow *x, symbol *message) {
    double value = 0;
    object_method(x->scrubber, sym("getvalue"), &value);
    if (message == sym("mousedown")) {
        // Noted before the pause, because ticks during the drag will set playing to 0.
        x->resumeafterscrub = x->playing;
        if (movie(x))
            send(x->content, "pause");
    }
    lessonwindow_seek(x, value);
    if (message == sym("mouseup") && x->resumeafterscrub && movie(x))
        send(x->content, "resume");
}

void lessonwindow_replaylessonvideo(_lessonwindow *x) {
    // Selects the step that contains time 0; startstep then goes to that step's start and resumes.
    lessonwindow_seek(x, 0);
    startstep(x, 1);
    x->playing = 1;
    lessonwindow_updateforstep(x);
}

void lessonwindow_loadurl(_lessonwindow *x, symbol *page) {
    if (!x->content || !page || !page->name[0])
        return;
    std::string where;
    // Result 1 passes the place on as a web address and 2 as a file to read; other results leave
    // the shown page as it is.
    switch (lesson_pagepath(x->lessonobj, page, &where)) {
    case 1: {
        atom a;
        atom_setsym(&a, sym(where.c_str()));
        object_method_typed(x->content, sym("url"), 1, &a, nullptr);
        break;
    }
    case 2: {
        atom a;
        atom_setsym(&a, sym(where.c_str()));
        object_method_typed(x->content, sym("readfile"), 1, &a, nullptr);
        break;
    }
    default:
        break;
    }
}

} // namespace qor
