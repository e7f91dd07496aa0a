/*
** browser/results/results_row_component.cpp
** One visible row of a results list and its pointer handling.
*/
#include "browser/results/results_row_component.h"

#include "browser/results/preview_component.h"
#include "browser/results/result_context_menu.h"
#include "browser/results/results_component.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

// Takes ownership of the preview, which may be null; the row then has no child and its text starts
// at offset 0.
ResultsRowComponent::ResultsRowComponent(ResultsComponent *list, juce::Component *preview)
    : list_(list), model_(&list->getModel()), preview_(preview) {
    if (preview_)
        addAndMakeVisible(preview_.get());
}

ResultsRowComponent::~ResultsRowComponent() = default;

// Called again whenever the row component is given another row. If the controller does not answer,
// file stays null and the preview gets an empty ID.
void ResultsRowComponent::setRow(int row, bool selected) {
    row_ = row;
    selected_ = selected;
    char *file = nullptr;
    qor::results::ask(model_->getBox(), model_->selector("rowfilename"), qlong(row), &file);
    if (preview_) {
        // The file name reaches the preview as its component ID, which must be in place before
        // reload. A preview of another class gets the ID alone.
        preview_->setComponentID(juce::String::fromUTF8(file ? file : ""));
        if (auto *p = dynamic_cast<PreviewComponent *>(preview_.get()))
            p->reload();
    }
    repaint();
}

void ResultsRowComponent::resized() {
    // A square with a margin of one pixel: a row 20 high gives an 18 by 18 preview at (1, 1).
    if (preview_)
        preview_->setBounds(1, 1, getHeight() - 2, getHeight() - 2);
}

void ResultsRowComponent::paint(juce::Graphics &g) {
    model_->paintRow(row_, g, getWidth(), getHeight(), selected_, preview_ ? preview_->getWidth() : 0);
}

void ResultsRowComponent::mouseEnter(const juce::MouseEvent &) {
    qor::results::ask(model_->getBox(), model_->selector("displayinfo"), qlong(row_));
}

void ResultsRowComponent::mouseExit(const juce::MouseEvent &) {}

void ResultsRowComponent::showContextMenu() {
    // The list may be refreshed in the menu's loop and this row deleted.
    const int row = row_;
    Results *model = model_;
    juce::Component::SafePointer<ResultsRowComponent> self(this);
    const int chosen = qor::results::context_menu_choice(model->getBox()->controller,
                                                         model->selector("getcontextmenu"), qlong(row));
    // The self test comes first and guards the use of model as well: if the row went away during
    // the menu, the choice is dropped. A result of zero or less means nothing was chosen.
    if (chosen > 0 && self)
        qor::results::ask(model->getBox(), model->selector("contextmenu"), qlong(row), qlong(chosen));
}

void ResultsRowComponent::mouseDown(const juce::MouseEvent &e) {
    t_results *box = model_->getBox();
    // Tested before the other cases, so the second press of a double click neither opens a menu
    // nor changes the selection.
    if (e.getNumberOfClicks() >= 2) {
        qor::results::ask(box, model_->selector("itemdblclick"), qlong(row_));
        return;
    }
    if (e.mods.isPopupMenu()) {
        showContextMenu();
        return;
    }
    const int row = row_;
    // The controller is asked for a submenu only when the press is in the first 15 pixels, x 0 to
    // 14. A count of zero falls through to ordinary selection.
    if (e.x < kSubmenuArea && model_->submenuCount(row)) {
        juce::Component::SafePointer<ResultsRowComponent> self(this);
        object_method(box, gensym("popup"), model_->selector("itemsubmenupopup"), qor::results::word(qlong(row)));
        // The popup may run its own loop in which this row is deleted, so model_ is read only if
        // the row still exists.
        if (self)
            model_->selectByModifiers(row, e.mods, true);
        return;
    }
    model_->selectByModifiers(row, e.mods, false);
}

void ResultsRowComponent::mouseDrag(const juce::MouseEvent &e) {
    if (dragging_ || !e.mouseWasDraggedSinceMouseDown())
        return;
    // An empty description leaves dragging_ false, so the next movement asks again. Once a drag
    // has begun, the flag holds off a second one until mouseUp.
    const juce::String description = model_->dragDescription();
    if (description.isEmpty())
        return;
    dragging_ = true;
    juce::ListBox &list = list_->getListBox();
    list.startDragAndDrop(e.getEventRelativeTo(&list), list.getSelectedRows(), description, true);
}

void ResultsRowComponent::mouseUp(const juce::MouseEvent &) { dragging_ = false; }
