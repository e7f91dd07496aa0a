/*
** patcherview/text/hierarchical_list_box.cpp
** Flat rows and sections, row painting, clicks, keys and selection moves
** of the sectioned list.
*/
#include "patcherview/text/hierarchical_list_box.h"

// Turns the toolkit's flat rows into places within sections and asks the model about those. The
// list serves as its own ListBoxModel: painting, clicks, keys and selection changes arrive with a
// flat row, place() finds its section, and the matching call on model_ follows. No row map is
// kept; places are worked out afresh from the model, so after its open or show-all state moves,
// changed() must run to make the toolkit count again. The base starts with no model and
// setModel(this) waits for the body, when model_ is already set and getNumRows can answer.
HierarchicalListBox::HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model)
    : juce::ListBox(name, nullptr), model_(model) {
    setModel(this);
    if (model_)
        setRowHeight(model_->getRowHeight());
}

// The ListBoxModel base is destroyed before the ListBox base, so the pointer is cleared first;
// otherwise the list would still hold a model that is gone.
HierarchicalListBox::~HierarchicalListBox() { setModel(nullptr); }

HierarchicalListBoxModel *HierarchicalListBox::getModel() const { return model_; }

// ---- rows and sections ----

int HierarchicalListBox::sectionRowCount(void *section) { return qor::sections::row_count(*model_, section); }

// Counts only rows that can be seen. An open section with a header and 50 rows, cut to 20, gives
// 21; a closed one with a header gives 1, so the two together make 22.
int HierarchicalListBox::getNumRows() { return model_ ? qor::sections::total_rows(*model_) : 0; }

void HierarchicalListBox::rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader) {
    const Place at = model_ ? qor::sections::place_of(*model_, row) : Place();
    section = at.section;
    rowInSection = at.row;
    isHeader = at.header;
}

void HierarchicalListBox::sectionAndRowToRow(void *section, int rowInSection, int &row) {
    const int start = model_ ? qor::sections::section_start(*model_, section) : -1;
    // A rowInSection of -1 cancels the header row: for a section starting at 21 with its header
    // shown, -1 gives 21 + 1 - 1 = 21 and row 0 gives 22. An unknown section or no model gives 0,
    // the same answer as the list's first row.
    row = start < 0 ? 0 : start + qor::sections::header_rows(*model_, section) + rowInSection;
}

void HierarchicalListBox::transformRows(const juce::SparseSet<int> &rows, void *&section,
                                        juce::SparseSet<int> &out) {
    // The rows are expected to lie in one section, because only the start of each range is looked
    // up and its length is kept. With a section starting at 21 and a header, flat rows 22 to 24
    // become rows 0 to 2. An empty set leaves section null.
    section = nullptr;
    out.clear();
    for (int i = 0; i < rows.getNumRanges(); i++) {
        const juce::Range<int> r = rows.getRange(i);
        const Place at = place(r.getStart());
        section = at.section;
        out.addRange({at.row, at.row + r.getLength()});
    }
}

HierarchicalListBox::Place HierarchicalListBox::place(int row) {
    // Without a model the section is null, so a caller that has tested the section may use model_
    // unchecked.
    return model_ ? qor::sections::place_of(*model_, row) : Place();
}

// ---- painting ----

void HierarchicalListBox::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) {
    const Place at = place(row);
    void *s = at.section;
    const int r = at.row;
    if (!s)
        return;
    if (at.header) {
        // The model gets the first chance to paint the header; true means it is done and nothing
        // below is drawn.
        if (model_->paintSectionHeader(s, g, width, height, selected))
            return;
        g.fillAll(model_->getSectionHeaderBackgroundColour(s, selected && model_->sectionHeaderIsSelectable(s)));
        const bool open = model_->isSectionOpen(s);
        model_->drawDisclosureTriangle(s, g, width, height, open, selected, false);
        g.setFont(model_->getSectionHeaderFont(s));
        g.setColour(model_->getSectionHeaderTextColour(s, selected));
        juce::String text = model_->getSectionHeaderName(s);
        if (model_->getSectionHeaderShowItemCount(s))
            text << " (" << model_->getNumRowsForSection(s) << ")";
        // The text starts at 26, to the right of the first 17 pixels, where a click opens or
        // closes the section.
        g.drawText(text, 26, 0, width - 26, height, juce::Justification::centredLeft, true);
        if (open && model_->sectionShowsMoreOrLess(s)) {
            const juce::Font &f = g.getCurrentFont();
            // The label is drawn only where it fits beside the title: a width of 200 and a title
            // of 100 leave 200 - 26 - 100 = 74, so a label of 73 pixels is drawn and one of 74 is
            // not.
            if (f.getStringWidth(model_->getSectionHeaderShowMoreText(s)) < width - 26 - f.getStringWidth(text))
                model_->drawMoreOrLess(s, g, width, height);
        }
        return;
    }
    if (model_->paintSectionRowItem(s, r, g, width, height, selected))
        return;
    g.fillAll(model_->getSectionItemBackgroundColour(s, r, selected));
    const juce::Font font = model_->getSectionItemFont(s, r);
    g.setColour(model_->getSectionItemTextColour(s, r, selected));
    juce::Image image;
    juce::String name, description;
    // The second image is passed as null, so an override of getSectionItem must test it before
    // writing.
    model_->getSectionItem(s, r, image, nullptr, name, description);
    if (image.isValid())
        g.drawImageAt(image, 16, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(name, 36, 0, width - 36, height, juce::Justification::centredLeft, true);
    if (description.isNotEmpty()) {
        // The name was drawn bold, so it is measured with the bold font; a name 80 pixels wide
        // puts the plain description at 36 + 80 = 116.
        const int x = 36 + bold.getStringWidth(name);
        g.setFont(font);
        g.drawText(" " + description, x, 0, width - x, height, juce::Justification::centredLeft, true);
    }
}

// ---- clicks and keys ----

void HierarchicalListBox::listBoxItemClicked(int row, const juce::MouseEvent &e) {
    const Place at = place(row);
    void *s = at.section;
    if (!s)
        return;
    if (!at.header) {
        model_->sectionItemClicked(s, at.row, e);
        return;
    }
    // The model sees a header click first; returning true keeps the section from being toggled.
    if (model_->sectionHeaderClicked(s, e))
        return;
    // The toolkit hands the event in the row's own coordinates.
    const int x = e.x;
    if (x <= 17)
        toggleHeaderOpen(s);
    else if (model_->sectionShowsMoreOrLess(s) && x > moreOrLessThreshold_)
        toggleMoreOrLess(s);
}

void HierarchicalListBox::listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) {
    const Place at = place(row);
    if (!at.section)
        return;
    if (at.header)
        toggleHeaderOpen(at.section);
    else
        model_->sectionItemDoubleClicked(at.section, at.row, e);
}

bool HierarchicalListBox::keyPressed(const juce::KeyPress &key) {
    // The arrows are taken before the base class, which would step onto rows that take no
    // selection, such as plain headers. Other keys go to the base first and reach the model only
    // when the base declines them.
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
        return otherKeyPressed(key, getLastRowSelected());
    if (juce::ListBox::keyPressed(key))
        return true;
    return otherKeyPressed(key, getLastRowSelected());
}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress &key, int lastRow) {
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    return model_ && model_->otherKeyPressed(key, lastRow);
}

void HierarchicalListBox::deleteKeyPressed(int lastRow) {
    // A header arrives at the model as row -1, and a row outside the sections as a null section
    // with row 0, so the model must test the section before it trusts the row.
    const Place at = place(lastRow);
    if (model_)
        model_->deleteKeyPressed(at.section, at.row);
}

void HierarchicalListBox::returnKeyPressed(int lastRow) {
    const Place at = place(lastRow);
    if (model_)
        model_->returnKeyPressed(at.section, at.row);
}

// ---- selection ----

void HierarchicalListBox::selectNext() {
    // The rules are read from the model at each move. Headers that are not selectable are stepped
    // over, so Down from the last row of one section lands on the first row of the next open one.
    if (model_)
        qor::sections::select_next(*this, *model_, {model_->getSelectionIsCircular(), model_->getTopIsSelectable()});
}

void HierarchicalListBox::selectPrevious() {
    // With nothing selected, a circular list starts from the end and tries its last row first; one
    // that is not circular does nothing.
    if (model_)
        qor::sections::select_previous(*this, *model_,
                                       {model_->getSelectionIsCircular(), model_->getTopIsSelectable()});
}

void HierarchicalListBox::selectedRowsChanged(int lastRow) {
    const Place at = place(lastRow);
    if (at.section && !at.header)
        model_->selectedRowsChangedInSection(at.section, at.row);
}

juce::Component *HierarchicalListBox::refreshComponentForRow(int row, bool selected, juce::Component *existing) {
    const Place at = place(row);
    // Ownership of existing passes along with the call: the model must return it or delete it. For
    // headers and rows outside the sections that duty stays here.
    if (at.section && !at.header)
        return model_->refreshComponentForSectionRow(at.section, at.row, selected, existing);
    delete existing;
    return nullptr;
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int> &rows) {
    // One set for every list: the description is built at once.
    static juce::SparseSet<int> shared;
    void *s = nullptr;
    transformRows(rows, s, shared);
    // The model is given a copy because another description begun during its call would rewrite
    // the shared set.
    const juce::SparseSet<int> copy = shared;
    return model_ ? model_->getSectionDragSourceDescription(s, copy) : juce::var();
}

// ---- sections ----

void HierarchicalListBox::changed() {
    // updateContent makes the toolkit ask for the row count again; the repaint is for rows that
    // stay in place but now show something else.
    updateContent();
    repaint();
}

void HierarchicalListBox::toggleHeaderOpen(void *section) {
    setHeaderOpen(section, !model_->isSectionOpen(section));
}

void HierarchicalListBox::setHeaderOpen(void *section, bool open) {
    // The state is set before the model is told, so its callback already sees the new value, and
    // the list refreshes last to pick up whatever that callback changed.
    model_->sectionSetOpen(section, open);
    model_->sectionOpeningChanged(section);
    changed();
}

void HierarchicalListBox::toggleMoreOrLess(void *section) {
    model_->sectionSetShowsAll(section, !model_->sectionShowsAll(section));
    model_->sectionShowingAllChanged(section);
    changed();
}

void HierarchicalListBox::scrollToSectionHeader(void *section) {
    // Counts the whole rows that fit; the test keeps a row height of 0 from dividing.
    const int onScreen = getRowHeight() > 0 ? getViewport()->getMaximumVisibleHeight() / getRowHeight() : 0;
    int row = 0;
    // A section without a visible header scrolls to its first row instead. For 100 rows with 20 on
    // screen, row 40 gives 40 / (100 - 20) = 0.5, and rows beyond 80 are held at 1.
    sectionAndRowToRow(section, model_->isSectionHeaderVisible(section) ? -1 : 0, row);
    setVerticalPosition(qor::sections::header_position(row, getNumRows(), onScreen));
}
