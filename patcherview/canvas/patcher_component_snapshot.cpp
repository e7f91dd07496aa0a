/*
** patcherview/canvas/patcher_component_snapshot.cpp
** The hidden state of boxes and lines as sets of object atoms, and the
** snapshot image of a view that export draws from: the view without its
** selection highlights, or only what is selected.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/patchline.h"
#include "qor/sysmem.h"

#include <unordered_set>

namespace {

// The objects found as a new atom array: 0, or -1 with count 0 for none
// and with the number found when the array cannot be had.
long answer_objects(const std::vector<object *> &found, long *count, atom **atoms) {
    if (!count || !atoms)
        return -1;
    *count = long(found.size());
    *atoms = found.empty() ? nullptr
                           : static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom) * found.size())));
    if (!*atoms) {
        if (found.empty())
            *count = 0;
        return -1;
    }
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(*atoms + i, found[i]);
    return 0;
}

std::unordered_set<object *> named(long count, atom *atoms) {
    std::unordered_set<object *> out;
    for (long i = 0; atoms && i < count; i++)
        if (auto *o = static_cast<object *>(atom_getobj(atoms + i)))
            out.insert(o);
    return out;
}

// Puts back what a snapshot changed, whatever way the capture leaves.
struct SnapshotState {
    SnapshotState(PatcherComponent &c, bool only) : canvas(c), selectedOnly(only) {}
    PatcherComponent &canvas;
    bool selectedOnly;
    long boxes = 0, lines = 0, hiddenboxes = 0, hiddenlines = 0;
    atom *boxv = nullptr, *linev = nullptr, *hiddenboxv = nullptr, *hiddenlinev = nullptr;
    int64_t fadetime = PatcherComponent::s_boxfadetime;
    std::vector<juce::Component *> concealed;

    // An unlocked view shows hidden boxes and lines: those left out are
    // also taken off the canvas for the capture.
    void conceal(juce::Component *c) {
        if (c->isVisible()) {
            c->setVisible(false);
            concealed.push_back(c);
        }
    }
    ~SnapshotState() {
        for (juce::Component *c : concealed)
            c->setVisible(true);
        PatcherComponent::s_boxfadetime = fadetime;
        canvas.setSelectedBoxes(boxes, boxv);
        canvas.setSelectedLines(lines, linev);
        if (selectedOnly) {
            canvas.setHiddenBoxes(hiddenboxes, hiddenboxv);
            canvas.setHiddenLines(hiddenlines, hiddenlinev);
        }
        for (atom *a : {boxv, linev, hiddenboxv, hiddenlinev})
            if (a)
                sysmem_freeptr(a);
    }
};

} // namespace

long PatcherComponent::getHiddenBoxes(long *count, atom **atoms) {
    std::vector<object *> found;
    for (const auto &c : box_components_)
        if (object *box = c->getBox(); box && jbox_get_hidden(box))
            found.push_back(box);
    return answer_objects(found, count, atoms);
}

long PatcherComponent::getHiddenLines(long *count, atom **atoms) {
    std::vector<object *> found;
    for (const auto &c : line_components_)
        if (object *line = c->getPatchline(); line && jpatchline_get_hidden(line))
            found.push_back(line);
    return answer_objects(found, count, atoms);
}

long PatcherComponent::setHiddenBoxes(long count, atom *atoms) {
    const std::unordered_set<object *> hide = named(count, atoms);
    for (const auto &c : box_components_)
        if (object *box = c->getBox())
            jbox_set_hidden(box, hide.count(box) ? 1 : 0);
    return 0;
}

long PatcherComponent::setHiddenLines(long count, atom *atoms) {
    const std::unordered_set<object *> hide = named(count, atoms);
    for (const auto &c : line_components_)
        if (object *line = c->getPatchline())
            jpatchline_set_hidden(line, hide.count(line) ? 1 : 0);
    return 0;
}

juce::Image PatcherComponent::createPatcherSnapshot(qrect *area, bool selectedOnly, bool noFade) {
    SnapshotState state(*this, selectedOnly);
    if (selectedOnly) {
        getHiddenBoxes(&state.hiddenboxes, &state.hiddenboxv);
        getHiddenLines(&state.hiddenlines, &state.hiddenlinev);
        for (const auto &c : box_components_)
            if (!box_selection_->contains(c.get())) {
                jbox_set_hidden(c->getBox(), 1);
                state.conceal(c.get());
            }
        for (const auto &c : line_components_) {
            object *line = c->getPatchline();
            BoxComponent *from = boxComponentFromBox(jpatchline_get_box1(line));
            BoxComponent *to = boxComponentFromBox(jpatchline_get_box2(line));
            if (!from || !to || !box_selection_->contains(from) || !box_selection_->contains(to)) {
                jpatchline_set_hidden(line, 1);
                state.conceal(c.get());
            }
        }
    }
    state.boxes = state.lines = 0;
    box_selection_->getSelectedObjects(&state.boxes, &state.boxv, 0, 0);
    line_selection_->getSelectedObjects(&state.lines, &state.linev, 0, 0);
    setSelectedBoxes(0, nullptr);
    setSelectedLines(0, nullptr);

    juce::Rectangle<int> bounds = content_->getLocalBounds();
    if (area && area->width > 0 && area->height > 0) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        canvasToComponentPosition(content_.get(), area->x, area->y, x0, y0);
        canvasToComponentPosition(content_.get(), area->x + area->width, area->y + area->height, x1,
                                  y1);
        bounds = juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1, y1);
    }
    if (noFade)
        s_boxfadetime = 0;
    const bool buffered = line_layer_->getLayerImage() != nullptr;
    line_layer_->setBufferLayerToImage(false);
    juce::Image image = content_->createComponentSnapshot(bounds, true, 1.0f);
    if (buffered)
        line_layer_->setBufferLayerToImage(true);
    return image;
}
