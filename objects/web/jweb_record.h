/*
** objects/web/jweb_record.h
** The record of a "jweb" box, shared by the files of the box: its class
** and messages (jweb.cpp), its views, painting and autosize
** (jweb_views.cpp) and the page's reports (jweb_reports.cpp).
*/
#pragma once

#include "objects/web/jweb_history.h"

#include "qor/jbox.h"

#include <vector>

class MyWebComponent;

enum JwebAction : char {
    JWEB_NONE = 0,
    JWEB_NAVIGATE = 1,
    JWEB_BACK = 2,
    JWEB_FORWARD = 3,
    JWEB_RELOAD = 4,
    JWEB_HIDE = 6,
    JWEB_FINDNEXT = 7,
    JWEB_FINDPREV = 8,
};

struct Jweb {
    jbox b;
    void *outlet;
    symbol *url;
    symbol *shown_url; // the URL last handed to the components by painting
    symbol *title;
    std::vector<MyWebComponent *> *components; // the views own them
    char action;
    char scrollbars, res_report, autosize;
    double margin_x, margin_y;
    JwebHistory history;
    symbol *prev_url, *prev_title;
    symbol *pending_url; // read while no view shows the box
    char patcher_title;
    symbol *patcher_title_prefix;
    char enablefind;
    object *find_view;
    char *find_text;
    qlong port;
    object *attached_view; // the view the box hears, that of its newest component
};

// jweb_views.cpp
void jweb_views_setup(qorclass *c);
void jweb_components_navigate(Jweb *x, symbol *url);
void jweb_apply_autosize(Jweb *x, MyWebComponent *c);
void jweb_measure_margins(Jweb *x, MyWebComponent *c);
MyWebComponent *jweb_component_for(Jweb *x, object *view);

// jweb_reports.cpp
void jweb_install_callbacks(MyWebComponent *c);

// jweb.cpp
void jweb_read(Jweb *x, symbol *s, qlong argc, atom *argv);
// The same as a deferred call, for a read scheduled later.
void jweb_read_later(void *x, symbol *s, short argc, atom *argv);
