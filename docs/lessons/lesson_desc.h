/*
** docs/lessons/lesson_desc.h
** The lesson description panel "lessondesc" and its background box
** "lessondescui". Panel numbers: -1 the introduction, 1000 the completed
** lesson, any other the step's number counting from 1.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/object.h"

#include <string>

struct _lessondesc {
    object ob;
    object *patcher; // owned
    object *view;
    object *ownerview;
    qlong xoffset;
    object *markup;
    object *ui;
    qlong step;
    symbol *text;
    object *savebutton, *closeworkbutton, *replaybutton;
    object *closebox;
    object *window;
    char freeing;
    // What a button or the close box asked for, run from the main queue
    // after the press: owned with the panel, so it dies with it.
    void *pending; // qelem
    int action;
};

struct _lessondescui {
    jbox b;
    object *parent;
    qlong stepnumber;
    qlong dragstart[2];
    qrect dragrect;
};

void lessondesc_initclass();

namespace qor {

// The panel's title, size and place: the size of a step panel follows
// its text's lines at 12 points in a box 204 wide.
std::string lessondesc_title(qlong step);
qpt lessondesc_size(qlong step, const char *text);
qrect lessondesc_place(qlong step, const qrect &owner, qlong xoffset, double width, double height);

// A panel dragged there: later panels keep its place from the anchor.
void lessondesc_moved(const qrect &panel, const qrect &owner, qlong xoffset);
qpt lessondesc_userorigin();
void lessondesc_setuserorigin(qpt origin);
// The introduction picture looked for again by the next panel.
void lessondesc_forgetintro();

void lessondesc_settext(_lessondesc *x);

} // namespace qor
