/*
** patcherview/canvas/patcher_component_delete.cpp
** Deleting the selection, and extracting a box from the middle of a
** chain: each line entering it is joined to each line leaving it, with
** the entering line's colour and the corners of both, before it goes.
*/
#include "patcherview/canvas/patcher_component.h"

#include "boxes/base/box_record.h"
#include "boxes/base/jbox_geometry.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

// A line array of the patcher, freed however the scope ends.
struct Lines {
    qlong count = 0;
    atom *atoms = nullptr;
    ~Lines() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    object *at(qlong i) const { return static_cast<object *>(atom_getobj(atoms + i)); }
};

void lines_of(object *patcher, object *box, Lines &in, Lines &out) {
    atom a;
    atom_setobj(&a, box);
    jpatcher_getinletlines(patcher, 1, &a, &in.count, &in.atoms);
    jpatcher_getoutletlines(patcher, 1, &a, &out.count, &out.atoms);
}

std::vector<atom> midpoints(object *line) {
    qlong n = 0;
    atom *av = nullptr;
    atom_setattrval(&n, &av, gensym("midpoints"), line);
    std::vector<atom> out(av, av + (av ? n : 0));
    if (av)
        sysmem_freeptr(av);
    return out;
}

} // namespace

bool canBoxBeExtracted(object *patcher, object *box) {
    if (!patcher || !box || jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1)
        return false;
    Lines in, out;
    lines_of(patcher, box, in, out);
    if (in.count < 1 || out.count < 1)
        return false;
    for (qlong i = 0; i < in.count; i++)
        if (jpatchline_get_inletnum(in.at(i)) != 0)
            return false;
    for (qlong j = 0; j < out.count; j++)
        if (jpatchline_get_outletnum(out.at(j)) != 0)
            return false;
    for (qlong i = 0; i < in.count; i++)
        for (qlong j = 0; j < out.count; j++)
            if (!jbox_outletcanconnecttoinlet(jpatchline_get_box2(out.at(j)),
                                              jpatchline_get_box1(in.at(i)),
                                              jpatchline_get_outletnum(in.at(i)),
                                              jpatchline_get_inletnum(out.at(j))))
                return false;
    return true;
}

void extractBox(object *patcher, object *box) {
    object *c = jpatcher_get_controller(patcher);
    Lines in, out;
    lines_of(patcher, box, in, out);
    symbol *colour = gensym("patchlinecolor"), *corners = gensym("midpoints");
    for (qlong i = 0; i < in.count; i++) {
        object *e = in.at(i);
        object *src = jpatchline_get_box1(e);
        const qlong outlet = jpatchline_get_outletnum(e);
        jrgba rgba{};
        object_attr_getcolor(e, colour, &rgba);
        const qlong inherited = object_attr_getinherited(e, colour);
        const std::vector<atom> before = midpoints(e);
        for (qlong j = 0; j < out.count; j++) {
            object *l = out.at(j);
            object *dst = jpatchline_get_box2(l);
            const qlong inlet = jpatchline_get_inletnum(l);
            const std::vector<atom> after = midpoints(l);
            jpatchercontroller_connectobjects(c, src, outlet, dst, inlet, nullptr);
            object *made = jpatcher_getpatchline(patcher, src, outlet, dst, inlet);
            if (!made)
                continue;
            atom a;
            atom_setobj(&a, made);
            const double v[4] = {rgba.red, rgba.green, rgba.blue, rgba.alpha};
            jpatchercontroller_setcolorattr(c, 1, &a, colour, inherited, v);
            if (!before.empty() || !after.empty()) {
                std::vector<atom> both(before);
                both.insert(both.end(), after.begin(), after.end());
                jpatchercontroller_setattr(c, 1, &a, corners, 0, qlong(both.size()), both.data());
            }
        }
    }
    if (in.count)
        jpatchercontroller_removelines(c, in.count, in.atoms);
    if (out.count)
        jpatchercontroller_removelines(c, out.count, out.atoms);
}

void PatcherComponent::deleteSelection() {
    long nboxes = 0, nlines = 0;
    atom *boxes = nullptr, *lines = nullptr;
    getSelectedBoxes(&nboxes, &boxes, 0, 0);
    getSelectedLines(&nlines, &lines);
    bool open = false;
    if (nboxes > 0 && nlines > 0) {
        jpatchercontroller_begintransaction_localized(controller_, gensym("delete"));
        open = true;
    }
    if (nboxes > 0 && boxes) {
        object *only = nboxes == 1 ? static_cast<object *>(atom_getobj(boxes)) : nullptr;
        if (!open && only && juce::ModifierKeys::currentModifiers.isShiftDown() &&
            canBoxBeExtracted(patcher_, only)) {
            jpatchercontroller_begintransaction_localized(controller_, gensym("extract"));
            open = true;
            extractBox(patcher_, only);
        }
        jpatchercontroller_removeobjects(controller_, nboxes, boxes);
    }
    // Lines a box took with it are no longer there to remove.
    if (nlines > 0 && lines) {
        std::vector<atom> left;
        for (long i = 0; i < nlines; i++)
            if (lineComponentFromLine(static_cast<object *>(atom_getobj(lines + i))))
                left.push_back(lines[i]);
        if (!left.empty())
            jpatchercontroller_removelines(controller_, qlong(left.size()), left.data());
    }
    if (open)
        jpatchercontroller_endtransaction(controller_);
    if (boxes)
        sysmem_freeptr(boxes);
    if (lines)
        sysmem_freeptr(lines);
}
