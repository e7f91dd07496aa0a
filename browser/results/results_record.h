/*
** browser/results/results_record.h
** The "results" box record, and the questions its list puts to the
** controller. Every answer comes back through out pointers:
**   count (qlong *), getitem (row, selected, char **text, char **file,
**   char **info, qlong *mustfree: the text is freed with sysmem_freeptr
**   when set), itemcolors (row, selected, jrgba *background, jrgba
**   *selection, jrgba *text), itemsubmenucount (row, qlong *),
**   itemsubmenupopup (row, qrect *screen), previewcomponent (row,
**   juce::Component **, handed over to the row), rowfilename (row,
**   char **, the controller's), getcontextmenu (row, qlong *count,
**   symbol ***items: an array the list frees with sysmem_freeptr),
**   getdrag (row, object **).
** Rows and flags travel as qlong words.
*/
#pragma once

#include "qor/jbox.h"
#include "browser/results/controller_questions.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ResultsComponent;

struct t_results {
    jbox b;
    juce::Component::SafePointer<ResultsComponent> *component; // the newest view's; the view owns it
    object *controller;                                          // null once it is freed
    symbol *controllername;
    symbol *prefix;
    symbol *kind;
    char multiselect;
};

namespace qor::results {

template <typename... Args> bool ask(const t_results *x, symbol *selector, Args... args) {
    return ask_object(x->controller, selector, args...);
}

} // namespace qor::results
