/*
** objects/dictionary/dictview.h
** The "dict.view" box: a named dictionary, or one handed over by pointer,
** shown as a tree in every patcher view of the box. The record, and what
** its tree component reads of it.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/qelem.h"
#include "qor/systhread.h"

#include <utility>
#include <vector>

class DictionaryViewComponent;

namespace qor::dictview {

// The components the box made, one a patcher view; the box owns them.
using ViewComponents = std::vector<std::pair<object *, DictionaryViewComponent *>>;

struct DictView {
    jbox b;
    ViewComponents *components;
    DictionaryViewComponent *component; // of the last view it was shown in
    dictionary *dict;                   // one reference held, by name or by pointer
    symbol *name;                       // the empty symbol for none
    char byptr;                         // given with "setdictionary"
    systhread_mutex mutex;              // guards dict, name and byptr
    qelem *rebuild;                     // rebuilds the trees on the main thread
    jrgba bgcolor;
    jrgba stripecolor;
    jrgba textcolor;
};

// The dictionary shown, with one more reference the caller drops with
// object_release; null when none is shown.
dictionary *retain_shown(DictView *x);

// Every component's tree made again from the dictionary shown. Main
// thread only.
void rebuild_now(DictView *x);

} // namespace qor::dictview

extern "C" {
/* "dict.view" (alias "dictionaryview") and "dvwindow", both in "box". */
void dictview_initclass(void);
void dvwindow_initclass(void);
}
