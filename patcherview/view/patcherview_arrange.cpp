/*
** patcherview/view/patcherview_arrange.cpp
** The arranging commands: each hands the view's selection to one edit of
** the patcher's editing controller (lining up, aligning edges, spacing,
** stacking order, the background layer, hiding on lock, ignoring clicks,
** presentation membership, fitting widths, routing lines, grouping),
** which names the undo step after the command, and saving it as a snippet
** (the browser's, through the view's hooks). The enablers read the
** selection summary, so a menu of twenty items asks the canvas once.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/selection_info.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "boxes/groups/jboxgroup.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

symbol *sym(const char *name) { return gensym(name); }
patcherview *record(void *view) { return static_cast<patcherview *>(view); }

// What one command hands to the controller: its message, the command's
// name as its first atom ("which") when named, the rectangle of the
// view's mode first when asked, the view itself first when asked.
enum Lead { NONE, RECT, RECT_WHICH, VIEW };

struct Arrange {
    const char *command;
    const char *message;
    Lead lead;
};

constexpr Arrange kArrange[] = {
    {"align_left", "alignboxes_specific", RECT_WHICH},
    {"align_center", "alignboxes_specific", RECT_WHICH},
    {"align_right", "alignboxes_specific", RECT_WHICH},
    {"align_top", "alignboxes_specific", RECT_WHICH},
    {"align_middle", "alignboxes_specific", RECT_WHICH},
    {"align_bottom", "alignboxes_specific", RECT_WHICH},
    {"distribute_horizontally", "distribute", RECT_WHICH},
    {"distribute_vertically", "distribute", RECT_WHICH},
    {"bfront", "bringtofront", NONE},
    {"back", "sendtoback", NONE},
    {"forward", "bringforward", NONE},
    {"backward", "sendbackward", NONE},
    {"includebg", "includebg", NONE},
    {"excludebg", "excludebg", NONE},
    {"hide", "hide", NONE},
    {"show", "show", NONE},
    {"ignoreclick", "ignoreclick", NONE},
    {"respondtoclick", "respondtoclick", NONE},
    {"addtopresentation", "addtopresentation", NONE},
    {"removefrompresentation", "removefrompresentation", NONE},
    {"fixwidth", "fixwidth", VIEW},
    {"group", "boxgroup_create", NONE},
    {"ungroup", "boxgroup_delete", NONE},
};

const Arrange *arrange_of(symbol *command) {
    for (const Arrange &a : kArrange)
        if (command == sym(a.command))
            return &a;
    return nullptr;
}

object *controller_of(patcherview *x) {
    return x->v_patcher ? jpatcher_get_controller(x->v_patcher) : nullptr;
}

// Only an unlocked canvas has a selection to arrange.
bool arrangeable(patcherview *x) { return x->v_component && !x->v_locked && controller_of(x); }

std::vector<atom> selected(patcherview *x, bool lines) {
    long count = 0;
    atom *atoms = nullptr;
    const long refused = lines ? x->v_component->getSelectedLines(&count, &atoms)
                               : x->v_component->getSelectedBoxes(&count, &atoms, 0, 0);
    std::vector<atom> out;
    if (!refused && atoms)
        out.assign(atoms, atoms + count);
    if (atoms)
        sysmem_freeptr(atoms);
    return out;
}

symbol *rect_name(patcherview *x) {
    return sym(x->v_presentation ? "presentation_rect" : "patching_rect");
}

void send(patcherview *x, const char *message, std::vector<atom> &atoms) {
    object_method_typed(controller_of(x), sym(message), qlong(atoms.size()), atoms.data(), nullptr);
}

qlong arrange(void *v, symbol *name, void *, void *, void *) {
    patcherview *x = record(v);
    const Arrange *a = arrange_of(name);
    if (!a || !arrangeable(x))
        return 0;
    std::vector<atom> boxes = selected(x, false);
    if (boxes.empty())
        return 0;
    std::vector<atom> atoms;
    atom lead[2];
    if (a->lead == RECT || a->lead == RECT_WHICH)
        atom_setsym(lead, rect_name(x));
    if (a->lead == RECT_WHICH)
        atom_setsym(lead + 1, name);
    if (a->lead == VIEW)
        atom_setobj(lead, &x->v_ob);
    const int leads = a->lead == NONE ? 0 : a->lead == RECT_WHICH ? 2 : 1;
    atoms.assign(lead, lead + leads);
    atoms.insert(atoms.end(), boxes.begin(), boxes.end());
    send(x, a->message, atoms);
    return 1;
}

// Line up: the boxes in a row or column, else the lines' corners.
qlong lineup(void *v, symbol *, void *, void *, void *) {
    patcherview *x = record(v);
    if (!arrangeable(x))
        return 0;
    std::vector<atom> boxes = selected(x, false);
    if (boxes.size() >= 2) {
        atom rect;
        atom_setsym(&rect, rect_name(x));
        boxes.insert(boxes.begin(), rect);
        send(x, "alignboxes", boxes);
        return 1;
    }
    std::vector<atom> lines = selected(x, true);
    if (!lines.empty())
        send(x, "alignlines", lines);
    return 1;
}

qlong route(void *v, symbol *, void *, void *, void *) {
    patcherview *x = record(v);
    if (!arrangeable(x))
        return 0;
    std::vector<atom> lines = selected(x, true);
    if (!lines.empty())
        send(x, "route", lines);
    return 1;
}

// ---- enablers ----

const _pvselinfo *summary(object *view) {
    patcherview *x = record(view);
    if (!arrangeable(x))
        return nullptr;
    patcherview_updateselectioninfo(view);
    return reinterpret_cast<const _pvselinfo *>(x->v_selinfo);
}

bool any_grouped(patcherview *x) {
    for (object *box : x->v_component->getSelectedBoxes())
        if (jboxgroup_boxisgrouped(box))
            return true;
    return false;
}

// How many selected boxes a command needs, or which of them it changes.
qlong arrange_enable(object *view, symbol *name) {
    const _pvselinfo *s = summary(view);
    if (!s)
        return 0;
    const std::string n = name->name;
    if (n.rfind("align_", 0) == 0 || n == "group")
        return s->boxcount >= 2;
    if (n.rfind("distribute_", 0) == 0)
        return s->boxcount >= 3;
    if (n == "hide")
        return s->boxcount > s->hiddenboxes;
    if (n == "show")
        return s->hiddenboxes > 0;
    if (n == "ignoreclick")
        return s->clickableboxes > 0;
    if (n == "respondtoclick")
        return s->settableignoreclick > 0;
    if (n == "includebg")
        return s->boxcount > s->backgroundboxes;
    if (n == "excludebg")
        return s->backgroundboxes > 0;
    if (n == "addtopresentation")
        return s->boxcount > s->presentationboxes;
    if (n == "removefrompresentation")
        return s->presentationboxes > 0;
    if (n == "fixwidth")
        return s->fixwidthboxes > 0;
    if (n == "ungroup")
        return s->boxcount > 0 && any_grouped(record(view));
    return s->boxcount > 0;
}

qlong lineup_enable(object *view, symbol *) {
    const _pvselinfo *s = summary(view);
    return s && (s->boxcount >= 2 || (s->boxcount == 0 && s->linecount > 0)) ? 1 : 0;
}

// Saving the selection as a snippet is the browser's.
qlong savesnippet(void *v, symbol *name, void *, void *, void *) {
    patcherview *x = record(v);
    auto save = qor::view_hooks().savesnippet;
    if (!save || !arrangeable(x))
        return 0;
    std::vector<atom> boxes = selected(x, false);
    if (!boxes.empty())
        save(static_cast<object *>(v), name, qlong(boxes.size()), boxes.data());
    return 1;
}

qlong savesnippet_enable(object *view, symbol *) {
    const _pvselinfo *s = qor::view_hooks().savesnippet ? summary(view) : nullptr;
    return s && s->boxcount > 0 ? 1 : 0;
}

qlong route_enable(object *view, symbol *) {
    const _pvselinfo *s = summary(view);
    return s && s->linecount > 0 ? 1 : 0;
}

} // namespace

namespace qor {

void patcherview_arrange_initclass(qorclass *c) {
    for (const Arrange &a : kArrange)
        patcherview_addcommand(c, as_method(arrange), as_method(arrange_enable), a.command, 0);
    patcherview_addcommand(c, as_method(lineup), as_method(lineup_enable), "lineup", 0);
    patcherview_addcommand(c, as_method(route), as_method(route_enable), "route", 0);
    patcherview_addcommand(c, as_method(savesnippet), as_method(savesnippet_enable), "savesnippet",
                           0);
}

} // namespace qor
