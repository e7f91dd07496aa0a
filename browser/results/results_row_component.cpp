/*
** browser/results/results_row_component.cpp
** One visible row of a results list and its pointer handling.
*/
#include "browser/results/results_row_component.h"

#include "browser/results/preview_component.h"
#include "browser/results/results_component.h"

#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "windows/menubar/popup_menus.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

ResultsRowComponent::ResultsRowComponent(ResultsComponent *list, juce::Component *preview)
    : list_(list), model_(&list->getModel()), preview_(preview) {
    if (preview_)
        addAndMakeVisible(preview_.get());
}

ResultsRowComponent::~ResultsRowComponent() = default;

void ResultsRowComponent::setRow(int row, bool selected) {
    row_ = row;
    selected_ = selected;
    char *file = nullptr;
    qor::results::ask(model_->getBox(), model_->selector("rowfilename"), qlong(row), &file);
    if (preview_) {
        preview_->setComponentID(juce::String::fromUTF8(file ? file : ""));
        if (auto *p = dynamic_cast<PreviewComponent *>(preview_.get()))
            p->reload();
    }
    repaint();
}

void ResultsRowComponent::resized() {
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
    qlong count = 0;
    symbol **items = nullptr;
    qor::results::ask(model_->getBox(), model_->selector("getcontextmenu"), qlong(row_), &count, &items);
    if (count <= 0 || !items) {
        if (items)
            sysmem_freeptr(items);
        return;
    }
    DarkStylePopupMenu menu;
    for (qlong i = 0; i < count; ++i)
        menu.addItem(int(i + 1), juce::String::fromUTF8(items[i] ? items[i]->name : ""));
    sysmem_freeptr(items);
    const juce::Point<int> at = juce::Desktop::getMousePosition();
    // The menu runs a nested loop, in which the list may be refreshed and
    // this row component deleted.
    const int row = row_;
    juce::Component::SafePointer<ResultsRowComponent> self(this);
    const int chosen = qor::popupmenu_track(
        menu, juce::PopupMenu::Options().withTargetScreenArea(juce::Rectangle<int>(at.x, at.y, 1, 1)));
    if (chosen > 0 && self)
        qor::results::ask(model_->getBox(), model_->selector("contextmenu"), qlong(row), qlong(chosen));
}

void ResultsRowComponent::mouseDown(const juce::MouseEvent &e) {
    t_results *box = model_->getBox();
    if (e.getNumberOfClicks() >= 2) {
        qor::results::ask(box, model_->selector("itemdblclick"), qlong(row_));
        return;
    }
    if (e.mods.isPopupMenu()) {
        showContextMenu();
        return;
    }
    const int row = row_;
    if (e.x < kSubmenuArea && model_->submenuCount(row)) {
        juce::Component::SafePointer<ResultsRowComponent> self(this);
        object_method(box, gensym("popup"), model_->selector("itemsubmenupopup"), qor::results::word(qlong(row)));
        if (self)
            model_->selectByModifiers(row, e.mods, true);
        return;
    }
    model_->selectByModifiers(row, e.mods, false);
}

void ResultsRowComponent::mouseDrag(const juce::MouseEvent &e) {
    if (dragging_ || !e.mouseWasDraggedSinceMouseDown())
        return;
    const juce::String description = model_->dragDescription();
    if (description.isEmpty())
        return;
    dragging_ = true;
    juce::ListBox &list = list_->getListBox();
    list.startDragAndDrop(e.getEventRelativeTo(&list), list.getSelectedRows(), description, true);
}

void ResultsRowComponent::mouseUp(const juce::MouseEvent &) { dragging_ = false; }
