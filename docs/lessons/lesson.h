/*
** docs/lessons/lesson.h
** The lesson "lesson": one interactive tutorial read from its lesson file
** (a start patcher to work in, an optional answer, and a movie cut into
** timed steps or a folder of pages, one a step), the topic index of every
** lesson alive, the lesson's state from the activity calendar, and the
** supervisor "headmaster" that tells its clients when a state may have
** changed.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <string>

struct _lessonstep {
    double start; // milliseconds
    double stop;  // milliseconds; -1 for the end of the movie
    const char *description;
    const char *comment;
    qlong number;
    symbol *name; // the page of a page lesson
};

struct _lesson {
    object ob;
    qlong stepcount;
    qlong hasmovie;
    _lessonstep *steps; // owned; null when there are none
    const char *description;
    qlong estimatedtime; // minutes
    qlong level;         // 0 intro, 1 intermediate, 2 advanced
    qlong sequence;
    symbol *filename;
    int16_t path;
    symbol *coverimage; // null for none
    symbol *id;
    symbol *title;
    symbol *startpatcher;
    symbol *endpatcher; // null for none
    symbol *movie;
    object *workpatcher;
    object *workview;
    object *window;
    symbol *html;
    int16_t contentpath; // 0 until the content folder was found
    symbol *htmlintro;
    qlong minwidth, maxwidth;
    char remote;
    char downloading;
    char isnew;
    const char *url, *coverurl;
    qlong size;
    // What the record keeps besides: the file's dictionary, which the
    // texts point into, and how many hold the lesson (its catalogue, its
    // window, the opener); the last to let go frees it.
    dictionary *source;
    qlong holders;
};

extern "C" {

void lesson_initclass(void);
_lesson *lesson_new(void);
void lesson_free(_lesson *x);
void lesson_fromdictionary(_lesson *x, dictionary *d, qlong remote);
void lesson_addtopics(_lesson *x, qlong count, atom *topics);
double lesson_gettime(dictionary *d, symbol *key);
qerr lesson_resolvecontenturl(_lesson *x);
void lesson_gettopics(qlong *count, symbol ***topics);
qlong lesson_hastopic(_lesson *x, symbol *topic);
void lesson_addevent(_lesson *x, qlong completed);
qlong lesson_status(_lesson *x, qlong *date, qlong *state);
qerr lesson_colorforstate(qlong state, jrgba *color);
object *lesson_getheadmaster(void);

// Opening and showing.
_lesson *lesson_open(const char *name, int16_t path, qlong show);
void lesson_show(_lesson *x);
void lesson_makeworkpatcher(_lesson *x);
void lesson_makeuntitled(_lesson *x, object *patcher);

} // extern "C"

namespace qor {

// One more holder of the lesson; letting go frees it after the last.
void lesson_hold(_lesson *x);
void lesson_letgo(_lesson *x);

// Forgets the lesson in every topic list, and a topic nobody lists.
void lesson_forgettopics(_lesson *x);

// Where a page of the lesson is read from: 1 with a URL (only "http://"
// and "https://"), 2 with the full path of a file inside the content
// folder, 0 when the page may not be read (an error names page and lesson).
int lesson_pagepath(_lesson *x, symbol *page, std::string *where);

// The name the lesson goes by: its title, else its file's name.
const char *lesson_displayname(_lesson *x);

// The supervisor's notice that the lesson's state may have changed
// (null: the whole catalogue).
void lesson_statuschanged(_lesson *x);

// The nine default arguments "#1" to "#9" a lesson's patchers open with.
void lesson_defaultarguments(atom *args);
// The system font the lesson window and panels write in.
const char *lesson_fontname();

// The drawer width of lessons and the first display's work area read at
// class set-up.
qlong lesson_drawerwidth();
qrect lesson_displayrect();

// The lesson's folder looked in first for as long as the scope lasts: the
// files a lesson names lie beside it.
class LessonFolderScope {
public:
    explicit LessonFolderScope(int16_t path);
    ~LessonFolderScope();
    LessonFolderScope(const LessonFolderScope &) = delete;
    LessonFolderScope &operator=(const LessonFolderScope &) = delete;

private:
    int16_t previous_;
};

// Lessons the document opener made live until the program quits: kept,
// and let go of at quit.
void lesson_keepopened(_lesson *x);
void lesson_forgetopened();

} // namespace qor
