/*
** browser/model/browser_model.h
** The browser model "browsermodel" ("nobox"): a query of the browser
** window (category, text, class name space, the tab's extra terms)
** becomes the category owner's rows, filtered and named by the owner and
** announced to attached clients as "results". A burst of queries within
** 10 ms is evaluated once, for the last of them.
**
**   "query"     (dictionary *query)          direct call; a clone is kept
**   "basequery" (symbol *category, symbol *name_space)   direct call
**   notified "results" with {"results": [result dictionaries]}; a result
**   holds "filename" (one atom), "kind", "displayname" and "metadata"
**   when the owner gave one.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

extern "C" {

void browsermodel_initclass(void);

/* A new model, registered in "nobox" under a name of its own. */
object *browsermodel_new(void);

/* The kept query evaluated at once, as the clock's deferred call does
   (for measuring the evaluation alone). */
void browsermodel_evaluate(object *model);

/* The last results announced (the model's own), or null. */
dictionary *browsermodel_results(object *model);

} // extern "C"
