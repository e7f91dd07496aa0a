/*
** tests/browser/results/photogrid_test_controller.h
** A controller for photo grids under test, standing in for a category
** owner: results made of a folder and a file name, with a title and an
** optional subtitle each, a context menu of two items, drags of the
** object a test gives, and a log of every report it is sent, one line
** each ("itemselected 2"). Also an image supplier that hands over frames
** of one colour and logs its previews and the tile sizes it is told.
*/
#pragma once

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "graphics/surface/surface_record.h"
#include "files/search/path_cache.h"
#include "support/test_paths.h"

#include "qor/fileformat.h"
#include "qor/path.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <string>
#include <vector>

namespace qor::test {

// The controller lends out the subtitle's characters directly, so a result must not be changed or
// removed while a grid may still read them.
struct GridResult {
    std::string folder, filename, title, subtitle;
};

// The vectors are held by pointer because the object's memory is allocated without running C++
// constructors. They belong to the controller and go with it, so a test has to read the log before
// freeing it; dragged is merely borrowed.
struct PhotoGridTestController {
    object ob;
    std::vector<std::string> *log;
    std::vector<GridResult> *results;
    std::vector<dictionary *> *answered; // the result dictionaries it keeps
    object *dragged;
};

struct PhotoGridTestSupplier {
    object ob;
    std::vector<std::string> *log;
    juce::Colour *colour; // what the frames show; transparent: none
};

namespace photogrid_test {

using C = PhotoGridTestController;
using S = PhotoGridTestSupplier;

inline void note(std::vector<std::string> *log, const std::string &line) { log->push_back(line); }

// Yields no object: instances come from photogrid_test_controller(), which allocates them and
// fills in the fields.
inline void *ctl_new() { return nullptr; }

// The dictionaries are freed while the vector listing them still exists. All three vectors must
// have been set, as answered is read without a check.
inline void ctl_free(C *x) {
    for (dictionary *d : *x->answered)
        object_free(d);
    delete x->answered;
    delete x->results;
    delete x->log;
}

inline void ctl_count(C *x, qlong *out) { *out = qlong(x->results->size()); }

// Each call makes a new dictionary, even for an index asked before, and keeps it in answered.
// Earlier answers thus stay valid until the controller is freed, and the caller must not free
// them.
inline void *ctl_getnthresult(C *x, qlong index) {
    if (index < 0 || size_t(index) >= x->results->size())
        return nullptr;
    const GridResult &r = (*x->results)[size_t(index)];
    dictionary *d = dictionary_new();
    dictionary *metadata = dictionary_new();
    // The folder goes one level down and the file name stays on top: folder "/a" with file "b.png"
    // gives filename "b.png" and metadata holding path "/a".
    dictionary_appendsym(metadata, gensym("path"), gensym(r.folder.c_str()));
    dictionary_appendsym(d, gensym("filename"), gensym(r.filename.c_str()));
    dictionary_appenddictionary(d, gensym("metadata"), reinterpret_cast<object *>(metadata));
    x->answered->push_back(d);
    return d;
}

// Titles are handed over to be freed, so the grid's freeing is tested.
inline void ctl_getitem(C *x, qlong index, qlong, char **title, char **, char **subtitle, qlong *mustfree) {
    // Out of range, the outputs are left as they were, so the caller has to give them starting
    // values.
    if (index < 0 || size_t(index) >= x->results->size())
        return;
    const GridResult &r = (*x->results)[size_t(index)];
    // One byte more than the length, for the closing zero: "cat" takes 4. The title is a copy the
    // caller can free, while the subtitle below points into the result's own string.
    char *copy = static_cast<char *>(sysmem_newptr(qlong(r.title.size() + 1)));
    std::memcpy(copy, r.title.c_str(), r.title.size() + 1);
    *title = copy;
    *subtitle = const_cast<char *>(r.subtitle.c_str());
    *mustfree = 1;
}

// Adds the space itself, so the names passed in have none. For enableclickscreen the number logged
// is the on flag, not an index.
inline void ctl_report(C *x, const char *what, qlong index) { note(x->log, std::string(what) + " " + std::to_string(index)); }
inline void ctl_selected(C *x, qlong i) { ctl_report(x, "itemselected", i); }
inline void ctl_dblclick(C *x, qlong i) { ctl_report(x, "itemdblclick", i); }
inline void ctl_displayinfo(C *x, qlong i) { ctl_report(x, "displayinfo", i); }
inline void ctl_clickscreen(C *x, qlong on) { ctl_report(x, "enableclickscreen", on); }

// The same two entries whatever the index. The array is new on each call and the controller keeps
// no hold on it; the symbols in it are shared and not to be freed.
inline void ctl_getcontextmenu(C *, qlong, qlong *count, symbol ***items) {
    *count = 2;
    *items = reinterpret_cast<symbol **>(sysmem_newptr(2 * sizeof(symbol *)));
    (*items)[0] = gensym("Reveal");
    (*items)[1] = gensym("Open");
}

// The result's index is logged first, then the chosen menu item.
inline void ctl_contextmenu(C *x, qlong index, qlong item) {
    note(x->log, "contextmenu " + std::to_string(index) + " " + std::to_string(item));
}

// The request is logged even when dragged is null, so a test can see that a drag was asked for
// without supplying an object.
inline void ctl_getdrag(C *x, qlong index, object **out) {
    ctl_report(x, "getdrag", index);
    *out = x->dragged;
}

// The class is made once per process and shared by all controllers, so state that differs between
// tests belongs in the object.
inline qorclass *controller_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("photogridtest_controller", qor::as_method(ctl_new), qor::as_method(ctl_free),
                                   sizeof(C), nullptr, 0);
        // A further message needs just one more row here. The cast drops the function's type, so
        // the compiler won't notice a signature that differs from how the message is sent.
        const struct {
            const char *name;
            method m;
        } answers[] = {
            {"results_count", qor::as_method(ctl_count)},
            {"getnthresult", qor::as_method(ctl_getnthresult)},
            {"results_getitem", qor::as_method(ctl_getitem)},
            {"results_itemselected", qor::as_method(ctl_selected)},
            {"results_itemdblclick", qor::as_method(ctl_dblclick)},
            {"results_displayinfo", qor::as_method(ctl_displayinfo)},
            {"results_getcontextmenu", qor::as_method(ctl_getcontextmenu)},
            {"results_contextmenu", qor::as_method(ctl_contextmenu)},
            {"results_getdrag", qor::as_method(ctl_getdrag)},
            {"enableclickscreen", qor::as_method(ctl_clickscreen)},
        };
        for (const auto &a : answers)
            class_addmethod(made, a.m, a.name, ATOM_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

// Yields no object, as with the controller; photogrid_test_supplier() makes the instances.
inline void *sup_new() { return nullptr; }
inline void sup_free(S *x) {
    delete x->log;
    delete x->colour;
}

// The request is logged before the colour is looked at, so refused ones count too. A null file is
// logged as empty text, which leaves a space at the line's end.
inline void sup_supplyimage(S *x, qlong index, const char *file, qlong, t_jsurface **out) {
    note(x->log, "supplyimage " + std::to_string(index) + " " + (file ? file : ""));
    // With a fully transparent colour the output isn't written, so the caller sees whatever it put
    // there beforehand.
    if (x->colour->getAlpha() == 0)
        return;
    // A new 60 by 60 surface for each request; the supplier keeps no pointer to it.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 60, 60);
    s->image.clear(s->image.getBounds(), *x->colour);
    *out = s;
}

// The flag is logged after the index, so switching item 2 on and off gives "playpreview 2 1" and
// "playpreview 2 0".
inline void sup_playpreview(S *x, object *, qlong index, const char *, qlong, qlong on) {
    note(x->log, "playpreview " + std::to_string(index) + " " + std::to_string(on));
}

inline void sup_imagedimensions(S *x, qlong w, qlong h) {
    note(x->log, "imagedimensions " + std::to_string(w) + "x" + std::to_string(h));
}

inline qorclass *supplier_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("photogridtest_supplier", qor::as_method(sup_new), qor::as_method(sup_free),
                                   sizeof(S), nullptr, 0);
        class_addmethod(made, qor::as_method(sup_supplyimage), "supplyimage", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(sup_playpreview), "playpreview", ATOM_CANT, 0);
        class_addmethod(made, qor::as_method(sup_imagedimensions), "imagedimensions", ATOM_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

} // namespace photogrid_test

// Bound to `name`, so a grid made after it takes it as its controller.
inline PhotoGridTestController *photogrid_test_controller(const char *name) {
    // Every field is set here because ctl_free relies on the vectors being there. The results
    // start empty, for the test to fill.
    auto *x = static_cast<PhotoGridTestController *>(object_alloc(photogrid_test::controller_class()));
    x->log = new std::vector<std::string>;
    x->results = new std::vector<GridResult>;
    x->answered = new std::vector<dictionary *>;
    x->dragged = nullptr;
    // A later controller made under the same name takes this binding over from the earlier one.
    gensym(name)->thing = &x->ob;
    return x;
}

// Pass a transparent colour for a supplier that logs requests but hands over no frames.
inline PhotoGridTestSupplier *photogrid_test_supplier(juce::Colour colour) {
    auto *x = static_cast<PhotoGridTestSupplier *>(object_alloc(photogrid_test::supplier_class()));
    x->log = new std::vector<std::string>;
    x->colour = new juce::Colour(colour);
    return x;
}

// Makes "no.svg" found as the program finds it, among the interface's
// icons, and SVG files known; false when the icons' folder is missing.
inline bool photogrid_test_find_icons() {
    int16_t icons = 0;
    if (path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces/icons").c_str(), &icons, nullptr) != 0)
        return false;
    // The folder is added to an existing cache, so one is built first if there is none yet.
    if (!path_getcache())
        path_buildcache();
    pathcache_fast_addfolder(path_getcache(), icons);
    // Added only while the suffix is unknown, so repeated calls don't register the type twice.
    if (!fileformat_suffixtotype(gensym(".svg")))
        fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
    return true;
}

// Counts lines that begin with the text, so "itemselected 1" also matches "itemselected 12"; an
// empty start counts every line.
inline int count_logged(const std::vector<std::string> &log, const std::string &start) {
    int n = 0;
    for (const std::string &line : log)
        if (line.rfind(start, 0) == 0)
            ++n;
    return n;
}

} // namespace qor::test
