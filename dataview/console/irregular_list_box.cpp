/*
** dataview/console/irregular_list_box.cpp
** The irregular list box, its viewport (which lays out the pooled row
** components over the rows in view) and its row components (which paint a
** row and turn clicks into selection).
*/
#include "dataview/console/irregular_list_box.h"

#include <algorithm>
#include <climits>

namespace qor {

// One pooled component that shows whichever row updateContents last gave it, so row_ changes as
// the list scrolls. Selection is split between press and release: mouseDown selects at once or
// sets selectOnMouseUp_, and mouseUp then selects unless a drag or a scroll came between.
class IrregularListBox::RowComponent : public juce::Component, public juce::TooltipClient {
public:
    explicit RowComponent(IrregularListBox &owner) : owner_(owner) {}

    void update(int row, bool selected) {
        if (row_ != row || selected_ != selected) {
            repaint();
            row_ = row;
            selected_ = selected;
        }
        setMouseCursor(owner_.model_->getMouseCursorForRow(row_));
        // release() gives up the old component first because the model takes ownership of it and
        // may delete it, as the default model does. The component returned, new or the same, is
        // owned here again; null leaves the row with painting alone.
        juce::Component *returned =
            owner_.model_->refreshComponentForRow(row_, selected_, custom_.release());
        custom_.reset(returned);
        if (custom_) {
            addAndMakeVisible(custom_.get());
            custom_->setBounds(getLocalBounds());
        }
    }

    int row() const { return row_; }

    void performSelection(const juce::MouseEvent &e, bool onMouseUp) {
        owner_.selectRowsBasedOnModifierKeys(row_, e.mods, onMouseUp);
        owner_.model_->listBoxItemClicked(row_, e);
    }

    bool isInDragToScrollViewport() const {
        auto &v = owner_.getViewport();
        return v.getScrollOnDragMode() != juce::Viewport::ScrollOnDragMode::never &&
               (v.canScrollVertically() || v.canScrollHorizontally());
    }

    void mouseDown(const juce::MouseEvent &e) override {
        dragging_ = draggingToScroll_ = selectOnMouseUp_ = false;
        if (!isEnabled())
            return;
        // An unselected row is selected on press, so a drag that follows takes it along. A
        // selected row waits for the release, so dragging one of several selected rows carries all
        // of them instead of reducing the selection to one.
        if (!selected_ && !isInDragToScrollViewport())
            performSelection(e, false);
        else
            selectOnMouseUp_ = true;
    }

    void mouseDrag(const juce::MouseEvent &e) override {
        if (isEnabled() && e.mouseWasDraggedSinceMouseDown() && !dragging_) {
            // The drag takes all selected rows, not just the one under the mouse. A void or empty
            // description means nothing to drag; dragging_ then stays false and the next move asks
            // again.
            juce::SparseSet<int> rows = owner_.getSelectedRows();
            if (!rows.isEmpty()) {
                juce::var description = owner_.model_->getDragSourceDescription(rows);
                if (!description.isVoid() &&
                    !(description.isString() && description.toString().isEmpty())) {
                    dragging_ = true;
                    owner_.startDragAndDrop(e, rows, description, true);
                }
            }
        }
        if (!draggingToScroll_)
            draggingToScroll_ = owner_.getViewport().isCurrentlyScrollingOnDrag();
    }

    void mouseUp(const juce::MouseEvent &e) override {
        if (isEnabled() && selectOnMouseUp_ && !dragging_ && !draggingToScroll_)
            performSelection(e, true);
    }

    void mouseDoubleClick(const juce::MouseEvent &e) override {
        if (isEnabled())
            owner_.model_->listBoxItemDoubleClicked(row_, e);
    }
    void mouseMove(const juce::MouseEvent &e) override {
        if (isEnabled())
            owner_.model_->listBoxItemMouseMoved(row_, e.getEventRelativeTo(this));
    }
    void mouseExit(const juce::MouseEvent &e) override {
        if (isEnabled())
            owner_.model_->listBoxItemMouseMoved(-1, e);
    }
    void paint(juce::Graphics &g) override {
        owner_.model_->paintListBoxItem(row_, g, getWidth(), getHeight(), selected_);
    }
    void resized() override {
        if (custom_)
            custom_->setBounds(getLocalBounds());
    }
    juce::String getTooltip() override { return owner_.model_->getTooltipForRow(row_); }

private:
    IrregularListBox &owner_;
    std::unique_ptr<juce::Component> custom_;
    int row_ = -1;
    bool selected_ = false, dragging_ = false, draggingToScroll_ = false, selectOnMouseUp_ = false;
};

// Views a content component as tall as all rows together, but keeps RowComponents just for the
// rows in view. Moving or resizing the content reaches visibleAreaChanged, which lays the pool out
// again; contentsUpdated_ tells the outer call that this has happened, so the work is not done
// twice.
class IrregularListBox::ListViewport : public juce::Viewport {
public:
    explicit ListViewport(IrregularListBox &owner) : owner_(owner) {
        setWantsKeyboardFocus(false);
        auto *content = new juce::Component();
        content->setWantsKeyboardFocus(false);
        setViewedComponent(content, true);
    }

    int firstVisible() const { return firstVisible_; }
    int firstWhole() const { return firstWhole_; }
    int lastWhole() const { return lastWhole_; }
    int poolSize() const { return static_cast<int>(rows_.size()); }

    // Row numbers wrap round the pool, so consecutive rows in view get different components. With
    // a pool of 5, rows 7 to 11 use slots 2, 3, 4, 0 and 1, and scrolling on to 8 to 12 rebinds
    // only slot 2. A row out of view gets the component of another row, so callers must check the
    // range.
    RowComponent *componentForRow(int row) const {
        if (row < 0 || rows_.empty())
            return nullptr;
        return rows_[static_cast<size_t>(row % std::max(1, poolSize()))].get();
    }

    // Adds up heights until the view is filled, plus one spare row. With heights 20, 60 and 20 in
    // a view of 70, two rows reach 80 and the result is 3. keyPressed uses it as the page size.
    int calculateVisibleRows() const {
        const int first = owner_.rowAtY(getViewPositionY());
        if (first < 0)
            return 1;
        int sum = 0, added = 0;
        for (int r = first; r < owner_.rowCount_ && sum < getViewHeight(); ++r, ++added)
            sum += owner_.getRowHeight(r);
        return added + 1;
    }

    void updateVisibleArea(bool update) {
        contentsUpdated_ = false;
        auto *content = getViewedComponent();
        const int total = owner_.totalHeight();
        int y = content->getY();
        // When the list gets shorter, its end is brought down to the bottom of the view. With a
        // view of 100, y at -300 and a new total of 250, the end would lie at -50, so y becomes
        // -150.
        if (y + total < getMaximumVisibleHeight() && total > getMaximumVisibleHeight())
            y = getMaximumVisibleHeight() - total;
        content->setBounds(content->getX(), y, getMaximumVisibleWidth(), total);
        if (update && !contentsUpdated_)
            updateContents();
    }

    void updateContents() {
        contentsUpdated_ = true;
        const int y = getViewPositionY(), h = getMaximumVisibleHeight();
        // All three are -1 without rows. firstWhole_ is looked up at the end of the view's first
        // line, lastWhole_ at the bottom edge, where the row may still be cut off.
        firstVisible_ = owner_.rowAtY(y);
        firstWhole_ = owner_.rowAtY(y + owner_.lineHeight_ - 1);
        lastWhole_ = owner_.rowAtY(y + h - 1);
        const size_t wanted = static_cast<size_t>(std::max(0, lastWhole_ - firstVisible_ + 1));
        auto *content = getViewedComponent();
        // The pool gets its size before the loop below, because componentForRow divides by that
        // size. A new size maps rows to other slots, and update then rebinds the components.
        while (rows_.size() > wanted)
            rows_.pop_back();
        while (rows_.size() < wanted) {
            rows_.push_back(std::make_unique<RowComponent>(owner_));
            content->addAndMakeVisible(rows_.back().get());
        }
        if (firstVisible_ >= 0) {
            int top = owner_.startOfRow(firstVisible_);
            for (int r = firstVisible_; r <= lastWhole_; ++r) {
                const int height = owner_.getRowHeight(r);
                if (RowComponent *c = componentForRow(r)) {
                    c->setBounds(0, top, content->getWidth(), height);
                    c->update(r, owner_.isRowSelected(r));
                }
                top += height;
            }
        }
        repaint();
    }

    // Uses the limits of the last updateContents. lastWhole_ itself counts as below the view,
    // because it may be cut off. A row ending at 340 in a view of 100 gives position 240.
    void scrollToEnsureRowIsOnscreen(int row) {
        if (row < firstWhole_)
            setViewPosition(getViewPositionX(), owner_.startOfRow(row));
        else if (row >= lastWhole_)
            setViewPosition(getViewPositionX(),
                            std::max(0, endOfRow(row) - getMaximumVisibleHeight()));
    }

    // Scrolling down brings a row's end to the bottom of the view, so the
    // whole row is seen.
    int endOfRow(int row) const { return owner_.startOfRow(row + 1); }

    // Scrolls to a newly selected row and makes the rows show the new selection. A scroll lays
    // them out through visibleAreaChanged; if none did, updateContents runs at the end.
    // lastSelected is the row selected before this one.
    void selectRow(int row, bool keepView, int lastSelected, int rowCount, bool byMouse) {
        contentsUpdated_ = false;
        if (!keepView) {
            const bool tall = owner_.getRowHeight(row) > 1;
            if (row <= firstWhole_) {
                if (!(row == firstWhole_ && byMouse && tall))
                    setViewPosition(getViewPositionX(), owner_.startOfRow(row));
            } else if (row >= lastWhole_) {
                const int n = lastWhole_ - firstWhole_;
                // A jump of a page or more, not made by mouse, puts the row at the top of the
                // view. With n = 5, 100 rows and row 3 selected before, row 9 passes 3 + 5 and
                // becomes the top row; row 98 is held to a top of 95.
                if (n < rowCount - 1 && row >= lastSelected + n && !byMouse) {
                    const int top = juce::jlimit(0, std::max(0, rowCount - n), row);
                    setViewPosition(getViewPositionX(), owner_.startOfRow(top));
                } else if (!(row == lastWhole_ && byMouse && tall)) {
                    setViewPosition(getViewPositionX(),
                                    std::max(0, endOfRow(row) - getMaximumVisibleHeight()));
                }
            }
        }
        if (!contentsUpdated_)
            updateContents();
    }

    void visibleAreaChanged(const juce::Rectangle<int> &) override {
        // The rows are laid out first, so in listWasScrolled the model already reads the new first
        // visible row.
        updateVisibleArea(true);
        owner_.model_->listWasScrolled();
    }

    void paint(juce::Graphics &g) override {
        if (isOpaque())
            g.fillAll(owner_.findColour(IrregularListBox::backgroundColourId));
        owner_.model_->paintBackground(g, 0, 0, owner_.getWidth(), owner_.getHeight());
    }

    bool keyPressed(const juce::KeyPress &key) override {
        const auto mods = key.getModifiers();
        const bool plain =
            owner_.multipleSelection_
                ? (mods.withoutFlags(juce::ModifierKeys::shiftModifier).getRawFlags() &
                   juce::ModifierKeys::allKeyboardModifiers) == 0
                : (mods.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers) == 0;
        // The base class would scroll on these keys. Returning false passes them up to the list
        // box, whose keyPressed moves the selection; Shift is let through in multiple selection
        // because it extends a range.
        if (respondsToKey(key) && plain)
            return false;
        return juce::Viewport::keyPressed(key);
    }

private:
    IrregularListBox &owner_;
    std::vector<std::unique_ptr<RowComponent>> rows_;
    int firstVisible_ = 0, firstWhole_ = 0, lastWhole_ = 0;
    bool contentsUpdated_ = false;
};

IrregularListBox::IrregularListBox(const juce::String &name, IrregularListBoxModel *model)
    : juce::Component(name), model_(model) {
    jassert(model_ != nullptr);
    viewport_ = std::make_unique<ListViewport>(*this);
    addAndMakeVisible(viewport_.get());
    setWantsKeyboardFocus(true);
    // starts_ must hold rowCount_ + 1 entries, so a single 0 keeps totalHeight valid before the
    // first updateContent.
    starts_.assign(1, 0);
    colourChanged();
}

// Defined here because the unique_ptr needs the complete ListViewport type to delete it.
IrregularListBox::~IrregularListBox() = default;

juce::Viewport &IrregularListBox::getViewport() { return *viewport_; }

// With a line height of 20 and rows of 1, 3 and 1 lines the result is 0, 20, 80, 100.
void IrregularListBox::rebuildStarts() {
    starts_.resize(static_cast<size_t>(rowCount_) + 1);
    starts_[0] = 0;
    for (int r = 0; r < rowCount_; ++r)
        starts_[static_cast<size_t>(r) + 1] = starts_[static_cast<size_t>(r)] + getRowHeight(r);
}

// Asks the model each time, while starts_ keeps the heights of the last rebuild. Once a line count
// changes, updateContent must run, or rows are placed by old starts with new heights.
int IrregularListBox::getRowHeight(int row) const {
    return lineHeight_ * model_->getLinesForRow(row);
}

// Rows past the end give the total height, so endOfRow can ask for the row after the last.
int IrregularListBox::startOfRow(int row) const {
    if (row <= 0)
        return 0;
    return starts_[static_cast<size_t>(std::min(row, rowCount_))];
}

int IrregularListBox::totalHeight() const { return starts_[static_cast<size_t>(rowCount_)]; }

// Binary search over the row ends. With starts 0, 20, 80, 100, y = 20 gives row 0, y = 21 gives
// row 1 and a y past 100 gives the last row, 2. An empty list gives -1.
int IrregularListBox::rowAtY(int y) const {
    if (rowCount_ <= 0)
        return -1;
    // The first row whose end reaches y: a y on a boundary gives the upper row.
    auto ends = starts_.begin() + 1;
    auto at = std::lower_bound(ends, starts_.end(), y);
    if (at == starts_.end())
        return rowCount_ - 1;
    return static_cast<int>(at - ends);
}

int IrregularListBox::getFirstVisibleRow() const { return viewport_->firstVisible(); }
int IrregularListBox::getNumRowComponents() const { return viewport_->poolSize(); }

// Must be called after the model's rows or line counts change, since rowCount_ is read from the
// model only here. The count and starts_ are renewed together because totalHeight indexes one by
// the other.
void IrregularListBox::updateContent() {
    initialUpdateDone_ = true;
    rowCount_ = model_->getNumRows();
    rebuildStarts();
    bool notice = false;
    // The set is in ascending order, so its last element is the highest selected row. If rows 2
    // and 8 are selected and the count drops to 6, row 8 goes and lastSelected_ becomes 2, the
    // lowest row left, or -1 when none is.
    if (!selection_.isEmpty() && selection_[selection_.size() - 1] >= rowCount_) {
        selection_.removeRange({rowCount_, std::numeric_limits<int>::max()});
        lastSelected_ = getSelectedRow(0);
        notice = true;
    }
    viewport_->updateVisibleArea(isVisible());
    viewport_->resized();
    if (notice)
        model_->selectedRowsChanged(lastSelected_);
}

void IrregularListBox::setLineHeight(int height) {
    lineHeight_ = std::max(1, height);
    viewport_->setSingleStepSizes(20, lineHeight_);
    updateContent();
}

int IrregularListBox::getSelectedRow(int index) const {
    return index >= 0 && index < selection_.size() ? selection_[index] : -1;
}

void IrregularListBox::selectRowInternal(int row, bool keepView, bool clearOthers, bool byMouse) {
    if (!multipleSelection_)
        clearOthers = true;
    // A row already selected needs no change and no notice to the model, unless other rows have to
    // be cleared.
    if (selection_.contains(row) && !(clearOthers && selection_.size() > 1))
        return;
    // With clearOthers, a row out of range clears the selection. In an empty list the End key asks
    // for row -1 and ends up here.
    if (row < 0 || row >= rowCount_) {
        if (clearOthers)
            deselectAllRows();
        return;
    }
    if (clearOthers)
        selection_.clear();
    selection_.addRange({row, row + 1});
    if (getWidth() == 0 || getHeight() == 0)
        keepView = true;
    // lastSelected_ is updated only after this call, because the viewport compares the new row
    // with the previous one to recognise a jump of a page.
    viewport_->selectRow(row, keepView, lastSelected_, rowCount_, byMouse);
    lastSelected_ = row;
    model_->selectedRowsChanged(row);
}

// Adds to what is already selected and makes last the starting point of the next Shift range.
// Clamping keeps the INT_MAX of select all from overflowing in the + 1.
void IrregularListBox::selectRangeOfRows(int first, int last, bool keepView) {
    if (multipleSelection_ && first != last) {
        const int top = std::max(0, rowCount_ - 1);
        first = juce::jlimit(0, top, first);
        last = juce::jlimit(0, top, last);
        selection_.addRange({std::min(first, last), std::max(first, last) + 1});
        // last is taken out again so that selectRowInternal does not return early on it. For 2 to
        // 5, rows 2 to 4 are added silently, then row 5 brings the scroll, the new lastSelected_
        // and a single notice.
        selection_.removeRange({last, last + 1});
    }
    selectRowInternal(last, keepView, false, true);
}

void IrregularListBox::flipRowSelection(int row) {
    if (selection_.contains(row))
        deselectRow(row);
    else
        selectRowInternal(row, false, false, true);
}

void IrregularListBox::deselectRow(int row) {
    if (!selection_.contains(row))
        return;
    selection_.removeRange({row, row + 1});
    if (row == lastSelected_)
        lastSelected_ = getSelectedRow(0);
    viewport_->updateContents();
    model_->selectedRowsChanged(lastSelected_);
}

void IrregularListBox::deselectAllRows() {
    if (selection_.isEmpty())
        return;
    selection_.clear();
    lastSelected_ = -1;
    viewport_->updateContents();
    model_->selectedRowsChanged(-1);
}

// The order of the tests matters: in multiple selection Command toggles even with Shift held. A
// popup click on a selected row keeps the selection, so a menu can apply to all of it. A plain
// press on a selected row keeps the others, and the release drops them: with 2, 3 and 4 selected,
// releasing on 3 leaves only 3.
void IrregularListBox::selectRowsBasedOnModifierKeys(int row, juce::ModifierKeys mods,
                                                     bool onMouseUp) {
    if (multipleSelection_ && mods.isCommandDown())
        flipRowSelection(row);
    else if (multipleSelection_ && mods.isShiftDown() && lastSelected_ >= 0)
        selectRangeOfRows(lastSelected_, row, false);
    else if (mods.isPopupMenu() && selection_.contains(row))
        return;
    else if (multipleSelection_ && !onMouseUp && selection_.contains(row))
        selectRowInternal(row, false, false, true);
    else
        selectRowInternal(row, false, true, true);
}

int IrregularListBox::getRowContainingPosition(int x, int y) const {
    if (x < 0 || x >= getWidth())
        return -1;
    const int contentY = y + viewport_->getViewPositionY() - viewport_->getY();
    if (rowCount_ <= 0 || contentY < 0 || contentY >= totalHeight())
        return -1;
    // Unlike in rowAtY, a y on a boundary gives the lower row: with starts 0, 20, 80, 100, y = 20
    // is row 1.
    auto at = std::upper_bound(starts_.begin(), starts_.end(), contentY);
    const int row = static_cast<int>(at - starts_.begin()) - 1;
    return row >= 0 && row < rowCount_ ? row : -1;
}

juce::Rectangle<int> IrregularListBox::getRowPosition(int row, bool inBoxCoordinates) const {
    int y = viewport_->getY() + startOfRow(row);
    if (inBoxCoordinates)
        y -= viewport_->getViewPositionY();
    return {viewport_->getX(), y, viewport_->getViewedComponent()->getWidth(), getRowHeight(row)};
}

int IrregularListBox::getVisibleRowWidth() const { return viewport_->getViewWidth(); }

void IrregularListBox::scrollToEnsureRowIsOnscreen(int row) {
    viewport_->scrollToEnsureRowIsOnscreen(row);
}

void IrregularListBox::repaintRow(int row) { repaint(getRowPosition(row, true)); }

// Paints those of the given rows that are in view into one translucent image, and returns in x and
// y where its top left corner lies in the box.
juce::Image IrregularListBox::createSnapshotOfRows(const juce::SparseSet<int> &rows, int &x,
                                                   int &y) {
    juce::Rectangle<int> area;
    const int first = getRowContainingPosition(0, viewport_->getY());
    const int firstVisible = viewport_->firstVisible(), pool = viewport_->poolSize();
    std::vector<RowComponent *> shown;
    for (int r = first + viewport_->calculateVisibleRows() + 1; r >= first && first >= 0; --r) {
        // The loop starts past the rows in view, and componentForRow would give such a row the
        // component of another, so rows outside the pool are dropped first.
        if (!rows.contains(r) || r < firstVisible || r >= firstVisible + pool)
            continue;
        if (RowComponent *c = viewport_->componentForRow(r)) {
            shown.push_back(c);
            area = area.getUnion(getLocalArea(c, c->getLocalBounds()));
        }
    }
    area = area.getIntersection(getLocalBounds());
    x = area.getX();
    y = area.getY();
    juce::Image image(juce::Image::ARGB, std::max(1, area.getWidth()),
                      std::max(1, area.getHeight()), true);
    juce::Graphics g(image);
    for (RowComponent *c : shown) {
        const auto at = getLocalPoint(c, juce::Point<int>()) - area.getPosition();
        juce::Graphics::ScopedSaveState keep(g);
        g.setOrigin(at);
        if (g.reduceClipRegion(c->getLocalBounds())) {
            g.beginTransparencyLayer(0.6f);
            c->paintEntireComponent(g, false);
            g.endTransparencyLayer();
        }
    }
    return image;
}

void IrregularListBox::startDragAndDrop(const juce::MouseEvent &e, const juce::SparseSet<int> &rows,
                                        const juce::var &description, bool toOtherWindows) {
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    int x = 0, y = 0;
    juce::Image image = createSnapshotOfRows(rows, x, y);
    // Offset of the image from the mouse, which keeps the rows where they appeared. With the image
    // at (0, 40) and the mouse at (30, 50) it is (-30, -10).
    const auto p = juce::Point<int>(x, y) - e.getEventRelativeTo(this).position.toInt();
    container->startDragging(description, this, juce::ScaledImage(image), toOtherWindows, &p,
                             &e.source);
}

void IrregularListBox::paint(juce::Graphics &) {
    // A box shown before updateContent was called loads its rows at the first paint.
    if (!initialUpdateDone_)
        updateContent();
}

void IrregularListBox::resized() {
    viewport_->setBounds(getLocalBounds());
    viewport_->setSingleStepSizes(20, lineHeight_);
    viewport_->updateVisibleArea(false);
}

void IrregularListBox::visibilityChanged() { viewport_->updateVisibleArea(true); }

bool IrregularListBox::keyPressed(const juce::KeyPress &key) {
    // l is -1 with nothing selected, and l0 then counts from row 0. A Shift range needs a real
    // starting row, hence l >= 0.
    const int n = rowCount_, l = lastSelected_, l0 = std::max(0, lastSelected_);
    const int v = viewport_->calculateVisibleRows();
    const bool range = multipleSelection_ && l >= 0 && key.getModifiers().isShiftDown();
    auto move = [&](int target) { selectRowInternal(target, false, true, false); };
    const int code = key.getKeyCode();
    // Range targets may lie out of bounds, since selectRangeOfRows clamps them; for move they are
    // limited here, as a row out of range would clear the selection. Return and Delete without a
    // selected row fall through to false, so a parent can use them.
    if (code == juce::KeyPress::upKey)
        range ? selectRangeOfRows(l, l - 1, false) : move(std::max(0, l - 1));
    else if (code == juce::KeyPress::downKey)
        range ? selectRangeOfRows(l, l + 1, false) : move(std::min(n - 1, l0 + 1));
    else if (code == juce::KeyPress::pageUpKey)
        range ? selectRangeOfRows(l, l - v, false) : move(std::max(0, l0 - v));
    else if (code == juce::KeyPress::pageDownKey)
        range ? selectRangeOfRows(l, l + v, false) : move(std::min(n - 1, l0 + v));
    else if (code == juce::KeyPress::homeKey)
        range ? selectRangeOfRows(l, 0, false) : move(0);
    else if (code == juce::KeyPress::endKey)
        range ? selectRangeOfRows(l, n - 1, false) : move(n - 1);
    else if (code == juce::KeyPress::returnKey && isRowSelected(l))
        model_->returnKeyPressed(l);
    else if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) &&
             isRowSelected(l))
        model_->deleteKeyPressed(l);
    else if (multipleSelection_ &&
             key == juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0))
        selectRangeOfRows(0, INT_MAX, false);
    else
        return false;
    return true;
}

bool IrregularListBox::keyStateChanged(bool isKeyDown) {
    using K = juce::KeyPress;
    return isKeyDown &&
           (K::isKeyCurrentlyDown(K::upKey) || K::isKeyCurrentlyDown(K::pageUpKey) ||
            K::isKeyCurrentlyDown(K::downKey) || K::isKeyCurrentlyDown(K::pageDownKey) ||
            K::isKeyCurrentlyDown(K::homeKey) || K::isKeyCurrentlyDown(K::endKey) ||
            K::isKeyCurrentlyDown(K::returnKey));
}

void IrregularListBox::mouseWheelMove(const juce::MouseEvent &e,
                                      const juce::MouseWheelDetails &wheel) {
    bool taken = false;
    // One bar at most takes the wheel, the horizontal one first. If neither does, the base class
    // passes the event to the parent, so an outer view can scroll.
    if (wheel.deltaX != 0.0f && viewport_->getHorizontalScrollBar().isVisible()) {
        viewport_->getHorizontalScrollBar().mouseWheelMove(e, wheel);
        taken = true;
    } else if (wheel.deltaY != 0.0f && viewport_->getVerticalScrollBar().isVisible()) {
        viewport_->getVerticalScrollBar().mouseWheelMove(e, wheel);
        taken = true;
    }
    if (!taken)
        juce::Component::mouseWheelMove(e, wheel);
}

void IrregularListBox::mouseUp(const juce::MouseEvent &e) {
    if (e.mouseWasClicked())
        model_->backgroundClicked(e);
}

void IrregularListBox::mouseMove(const juce::MouseEvent &e) {
    model_->listBoxItemMouseMoved(-1, e);
}
void IrregularListBox::mouseExit(const juce::MouseEvent &e) {
    model_->listBoxItemMouseMoved(-1, e);
}
// A new parent can bring another look and feel, so the background colour is looked up again.
void IrregularListBox::parentHierarchyChanged() { colourChanged(); }

void IrregularListBox::colourChanged() {
    // An opaque component keeps what lies behind it from being painted, so this holds only for a
    // colour without transparency. The viewport must follow, since its paint fills the colour only
    // when it is opaque.
    setOpaque(findColour(backgroundColourId).isOpaque());
    viewport_->setOpaque(isOpaque());
    repaint();
}

} // namespace qor
