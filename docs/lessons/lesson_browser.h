/*
** docs/lessons/lesson_browser.h
** The lesson browser "lessonbrowser": the catalogue of every lesson of the
** installation and the enabled packages, their cover pictures and which
** of them the user has seen, shown in a sidebar as a row of squares per
** level, a topic menu and the lesson list "lessonlist".
*/
#pragma once

#include "docs/lessons/lesson.h"

#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <vector>

class LessonBubble;
namespace juce {
class Component;
} // namespace juce

namespace qor {

// The lessons of one level, and what shows them.
struct LessonLevel {
    object *header = nullptr; // comment box
    object *bar = nullptr;    // "rectbar" box
    std::vector<_lesson *> lessons;
};

struct LessonBrowserLists {
    std::vector<_lesson *> filtered; // the catalogue's lessons that pass the topic
    LessonLevel levels[3];
};

} // namespace qor

struct _lessonbrowser {
    object ob;
    qor::LessonBrowserLists *lists; // owned
    object *patcher;                // the sidebar patcher, owned
    object *view;
    qrect viewrect;
    object *topicslabel;
    object *topicmenu;
    object *listbox;
    object *ownerpatcherview;
    symbol *topic; // the empty symbol: all topics
    LessonBubble *bubble;
};

extern "C" {

void lessonbrowser_initclass(void);
void lessonbrowser_harvestlessons(void);
void lessonbrowserglobal_harvest(void);
void lessonbrowser_findlessons(void);
void lessonbrowserglobal_cleanup(void);
void lessonbrowser_getknownlessons(void);
void lessonbrowser_saveknownlessons(void);
void lesson_checkfolder(int16_t path);
void lesson_add(_lesson *x);
void lessonbrowser_loadimage(_lesson *x);
qlong lessonbrowser_sort(_lesson *a, _lesson *b);
const char *lesson_statetext(qlong state);
void lessonlist_initclass(void);

} // extern "C"

namespace qor {

// The catalogue in its order (empty before the first harvest), whether it
// exists yet, and a lesson's cover picture (null for none).
const std::vector<_lesson *> &lessonbrowser_catalogue();
bool lessonbrowser_harvested();
t_jsurface *lessonbrowser_cover(_lesson *x);

// The lessons a browser lists now; null for anything but a browser.
const std::vector<_lesson *> *lessonbrowser_filtered(object *browser);

// The sidebar of the view's window: made and shown, or closed when it
// shows already. The view's "lessonbrowser" command.
void lessonbrowser_toggle(object *view);
// Whether the sidebar of the view's window shows its browser now.
bool lessonbrowser_shown(object *view);
// The browser shown in the view's window, or null.
object *lessonbrowser_of(object *view);

// Builds a browser with its sidebar patcher and view, not yet shown.
_lessonbrowser *lessonbrowser_make();

// The bubble of a level square (Xvfb tests look at it).
juce::Component *lessonbrowser_bubble(_lessonbrowser *x);

// The topic menu box "lessontopicmenu".
void lessontopicmenu_initclass();
std::vector<symbol *> lessontopicmenu_names(object *menu);

} // namespace qor
