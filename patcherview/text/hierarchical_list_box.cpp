/*
** patcherview/text/hierarchical_list_box.cpp
** Flat rows and sections, row painting, clicks, keys and selection moves
** of the sectioned list.
*/
#include "patcherview/text/hierarchical_list_box.h"

HierarchicalListBox::HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model)
    : juce::ListBox(name, nullptr), model_(model) {
    setModel(this);
    if (model_)
        setRowHeight(model_->getRowHeight());
}

HierarchicalListBox::~HierarchicalListBox() { setModel(nullptr); }

// ---- rows and sections ----

int HierarchicalListBox::headerRows(void *section) {
    return model_->isSectionHeaderVisible(section) ? 1 : 0;
}

int HierarchicalListBox::sectionRowCount(void *section) {
    const int h = headerRows(section);
    if (!model_->isSectionOpen(section))
        return h;
    int n = model_->getNumRowsForSection(section);
    const int d = model_->getSectionDefaultShowingItemCount(section);
    if (d != 0 && !model_->sectionShowsAll(section))
        n = juce::jmin(n, d);
    return n + h;
}

int HierarchicalListBox::getNumRows() {
    if (!model_)
        return 0;
    int total = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++)
        total += sectionRowCount(model_->getSectionAtIndex(i));
    return total;
}

void HierarchicalListBox::rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader) {
    section = nullptr;
    rowInSection = 0;
    isHeader = false;
    if (!model_ || row < 0)
        return;
    int start = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++) {
        void *s = model_->getSectionAtIndex(i);
        const int count = sectionRowCount(s);
        if (row < start + count) {
            const int h = headerRows(s);
            section = s;
            rowInSection = row - start - h;
            isHeader = h && row == start;
            return;
        }
        start += count;
    }
}

void HierarchicalListBox::sectionAndRowToRow(void *section, int rowInSection, int &row) {
    row = 0;
    if (!model_)
        return;
    int start = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++) {
        void *s = model_->getSectionAtIndex(i);
        if (s == section) {
            row = start + headerRows(s) + rowInSection;
            return;
        }
        start += sectionRowCount(s);
    }
}

void HierarchicalListBox::transformRows(const juce::SparseSet<int> &rows, void *&section,
                                        juce::SparseSet<int> &out) {
    section = nullptr;
    out.clear();
    for (int i = 0; i < rows.getNumRanges(); i++) {
        const juce::Range<int> r = rows.getRange(i);
        int within = 0;
        bool header = false;
        rowToSectionAndRow(r.getStart(), section, within, header);
        out.addRange({within, within + r.getLength()});
    }
}

HierarchicalListBox::Place HierarchicalListBox::place(int row) {
    Place at;
    rowToSectionAndRow(row, at.section, at.row, at.header);
    return at;
}

// ---- painting ----

void HierarchicalListBox::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) {
    const Place at = place(row);
    void *s = at.section;
    const int r = at.row;
    if (!s)
        return;
    if (at.header) {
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
        g.drawText(text, 26, 0, width - 26, height, juce::Justification::centredLeft, true);
        if (open && model_->sectionShowsMoreOrLess(s)) {
            const juce::Font &f = g.getCurrentFont();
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
    model_->getSectionItem(s, r, image, nullptr, name, description);
    if (image.isValid())
        g.drawImageAt(image, 16, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(name, 36, 0, width - 36, height, juce::Justification::centredLeft, true);
    if (description.isNotEmpty()) {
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

bool HierarchicalListBox::takesSelection(int row) {
    const Place at = place(row);
    return at.section && (!at.header || model_->sectionHeaderIsSelectable(at.section));
}

void HierarchicalListBox::selectAlone(int row) {
    selectRow(row, false, true);
    scrollToEnsureRowIsOnscreen(row);
}

void HierarchicalListBox::selectNext() {
    const int total = getNumRows();
    if (total == 0)
        return;
    const int from = getSelectedRow();
    bool wrapped = false;
    for (int row = from + 1;; row++) {
        if (row >= total) {
            if (!model_->getSelectionIsCircular())
                return;
            if (model_->getTopIsSelectable()) {
                deselectAllRows();
                model_->topWasSelected();
                return;
            }
            if (wrapped)
                return;
            wrapped = true;
            row = 0;
        }
        if (row == from)
            return;
        if (takesSelection(row)) {
            selectAlone(row);
            return;
        }
    }
}

void HierarchicalListBox::selectPrevious() {
    const int total = getNumRows();
    if (total == 0)
        return;
    int from = getSelectedRow();
    if (from < 0) {
        if (!model_->getSelectionIsCircular())
            return;
        from = total;
    }
    // Above the first row, or above an unselectable first header.
    void *first = model_->getNumSections() ? model_->getSectionAtIndex(0) : nullptr;
    const int top = first && headerRows(first) && !model_->sectionHeaderIsSelectable(first) ? 1 : 0;
    bool wrapped = false;
    for (int row = from - 1;; row--) {
        if (row < top) {
            if (model_->getTopIsSelectable()) {
                deselectAllRows();
                model_->topWasSelected();
                return;
            }
            if (wrapped || !model_->getSelectionIsCircular())
                return;
            wrapped = true;
            row = total - 1;
        }
        if (row == from)
            return;
        if (takesSelection(row)) {
            selectAlone(row);
            return;
        }
    }
}

void HierarchicalListBox::selectedRowsChanged(int lastRow) {
    const Place at = place(lastRow);
    if (at.section && !at.header)
        model_->selectedRowsChangedInSection(at.section, at.row);
}

juce::Component *HierarchicalListBox::refreshComponentForRow(int row, bool selected, juce::Component *existing) {
    const Place at = place(row);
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
    const juce::SparseSet<int> copy = shared;
    return model_ ? model_->getSectionDragSourceDescription(s, copy) : juce::var();
}

// ---- sections ----

void HierarchicalListBox::changed() {
    updateContent();
    repaint();
}

void HierarchicalListBox::toggleHeaderOpen(void *section) {
    setHeaderOpen(section, !model_->isSectionOpen(section));
}

void HierarchicalListBox::setHeaderOpen(void *section, bool open) {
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
    const int total = getNumRows();
    const int visible = getRowHeight() > 0 ? getViewport()->getMaximumVisibleHeight() / getRowHeight() : 0;
    double position = 0;
    if (total > visible) {
        int row = 0;
        sectionAndRowToRow(section, model_->isSectionHeaderVisible(section) ? -1 : 0, row);
        position = double(row) / double(total - visible);
    }
    setVerticalPosition(juce::jlimit(0.0, 1.0, position));
}
