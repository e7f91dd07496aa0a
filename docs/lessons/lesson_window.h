/*
** docs/lessons/lesson_window.h
** The lesson window "lessonwindow": one lesson played beside the patcher
** in which the user works, in the drawer of that patcher's window. A
** generated patcher of a title, the movie or a web page, a step counter
** and time, the transport buttons, the step's span on a range bar with a
** scrubber, and the step's text; a 100 ms tick follows the movie.
*/
#pragma once

#include "docs/lessons/lesson.h"

#include "qor/clock.h"
#include "qor/object.h"
#include "qor/qelem.h"

#include <string>


struct _lessonwindow {
    object ob;
    _lesson *lessonobj;
    object *patcher; // owned
    object *view;
    qrect viewrect;
    object *titlebox;
    object *rangebar;
    object *scrubber;
    object *prevbutton, *nextbutton;
    object *playbutton, *replaybutton;
    object *content;
    object *stepcounter;
    object *steptext;
    object *timedisplay;
    qlong step;
    char autostop;
    double currenttime;
    double duration;
    char playing;
    unsigned char shownplaying;
    double showntime;
    char resumeafterscrub;
    char completed;
    char intro;
    object *workpatcher;
    object *ownerpatcherview;
    qorclock *tickclock;
    qelem *tickqelem;
    object *desc;
    char freeing;
    qelem *showqelem; // the first step shown from the main queue; owned
};

extern "C" {

void lessonwindow_initclass(void);

} // extern "C"

namespace qor {

// A window for the lesson, in the drawer of the owner view's window, or
// in a window of its own without one. It holds the lesson while it lives.
object *lessonwindow_new(_lesson *lesson, object *ownerview);

// The window's moves, as its buttons, panels and tick make them.
void lessonwindow_update(_lessonwindow *x);
void lessonwindow_checkautostop(_lessonwindow *x);
void lessonwindow_updateforstep(_lessonwindow *x);
void lessonwindow_prev(_lessonwindow *x);
void lessonwindow_playpause(_lessonwindow *x);
void lessonwindow_next(_lessonwindow *x, qlong start);
void lessonwindow_replay(_lessonwindow *x, qlong start);
void lessonwindow_seek(_lessonwindow *x, double fraction);
void lessonwindow_scrub(_lessonwindow *x, symbol *message);
void lessonwindow_resized(_lessonwindow *x);
void lessonwindow_closeworkpatcher(_lessonwindow *x);
void lessonwindow_saveworkpatcher(_lessonwindow *x);
void lessonwindow_replaylessonvideo(_lessonwindow *x);
void lessonwindow_loadurl(_lessonwindow *x, symbol *page);

// The tick's two halves: the clock's (re-arms and sets the queue
// element, nothing else) and the main thread's.
void lessonwindow_tick(_lessonwindow *x);
void lessonwindow_qfn(_lessonwindow *x);

// The button's black (or white) drawn in the theme colour instead.
void lessonwindow_remap(object *button, bool black, const char *colour);

// "%.2d:%.2d / %.2d:%.2d" of a time and a duration in milliseconds.
std::string lessonwindow_timetext(double time, double duration);

} // namespace qor
