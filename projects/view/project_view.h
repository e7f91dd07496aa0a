/*
** projects/view/project_view.h
** The "projectview" box, which shows a project as a tree of category
** headers and items, and what its toolkit component reads of it. The box
** holds no project data: it asks its model for everything by message.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/types.h"

class ProjectViewComponent;

namespace qor::projectview {

struct ProjectViewBox {
    jbox b;
    ProjectViewComponent *component; // the last view's, which owns it
    object *model;                   // only when model_is_object
    symbol *dragrole;
    symbol *name;
    object *patcherview;
    symbol *filtertext;
    // "model" set to a number keeps it, and never uses it as an object.
    qlong model_number;
    char model_is_object;
};

// The model to ask, or null.
object *model_of(ProjectViewBox *x);
// The item height every project view shares, 24 at start.
double item_height();
void set_item_height(double height);

// The box class, made once.
void initclass();

} // namespace qor::projectview
