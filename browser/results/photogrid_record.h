/*
** browser/results/photogrid_record.h
** The "photogrid" box record, and what the grid asks around it. The
** controller (the object bound to "controllername" when the box is made,
** attached to and forgotten when it is freed) answers "results_count"
** (qlong *), "getnthresult" (index; answers a result dictionary it keeps,
** with "filename" and a "metadata" dictionary whose "path" is the file's
** folder, or null), "results_getitem" (index, 0, char **title, null,
** char **subtitle, qlong *mustfree: the title is freed with
** sysmem_freeptr when set, the subtitle is the controller's) and the
** reports the box forwards. The optional image supplier answers
** "supplyimage" (index, const char *file, path id, t_jsurface **: the
** surface handed over), "playpreview" (box, index, file, path id, 1 to
** play or 0 to pause) and "imagedimensions" (tile width, tile height).
** Indices, flags and path ids travel as qlong words.
*/
#pragma once

#include "browser/results/controller_questions.h"

#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/qelem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PhotoGrid2Component;

struct t_photogrid {
    jbox b;
    juce::Component::SafePointer<PhotoGrid2Component> *component; // the newest view's; the view owns it
    object *view;       // the view the box is visible in, attached while visible
    object *controller; // null once it is freed
    symbol *controllername;
    object *imagesupplier;
    double bgcolor[4];
    double imagebgcolor[4];
    qlong itemcount;
    qlong nextitem;
    qelem *loader;
    symbol *kind;
    qlong itemsize;
    char centeringmode;
    char scalingmode;
    char playpreview;
    char readpending;
    char multiselect;
};

namespace qor::photogrid {

inline juce::Colour colour(const double rgba[4]) {
    return juce::Colour::fromFloatRGBA(float(rgba[0]), float(rgba[1]), float(rgba[2]), float(rgba[3]));
}

} // namespace qor::photogrid
