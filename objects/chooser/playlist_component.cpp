/*
** objects/chooser/playlist_component.cpp
** The playlist tree list: its tree view made on first show, rows rebuilt
** from the owner's count, the background and row lines in the owner's
** colours, and the router that hands the pointer to the row under it
** (the toolkit's tree view has no per-row pointer operations of its own).
*/
#include "objects/chooser/playlist_component.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// The drop indicator's colour id in the tree view's look.
constexpr int kDropIndicatorColourId = 0x1000502;

// Read from the owner at each paint, so a changed colour shows at the next one. No owner, or an
// attribute without exactly four values, gives a transparent colour.
juce::Colour owner_colour(object *owner, const char *name) {
    double rgba[4] = {0, 0, 0, 0};
    if (!owner || object_attr_getdouble_array(owner, gensym(name), 4, rgba) != 4)
        return juce::Colours::transparentBlack;
    return juce::Colour::fromFloatRGBA(float(rgba[0]), float(rgba[1]), float(rgba[2]), float(rgba[3]));
}

} // namespace

// Finds the row under the pointer and calls its pointer operations.
class PlaylistComponent::MouseRouter : public juce::MouseListener {
public:
    explicit MouseRouter(PlaylistComponent &owner) : owner_(owner) {}

    void mouseDown(const juce::MouseEvent &e) override {
        if (PlaylistItem *item = at(e))
            item->itemMouseDown(relative(e));
    }
    void mouseUp(const juce::MouseEvent &e) override {
        if (PlaylistItem *item = at(e))
            item->itemMouseUp(relative(e));
    }
    void mouseDrag(const juce::MouseEvent &e) override {
        PlaylistItem *item = at(e);
        if (item && item->wantsMouseDrag(relative(e)))
            item->itemDrag(relative(e));
    }
    // From row 2 to row 3 the calls are exit on 2, enter on 3, then move on 3; a point with no row
    // just ends the hover.
    void mouseMove(const juce::MouseEvent &e) override {
        PlaylistItem *item = at(e);
        if (item != hovered_) {
            if (hovered_)
                hovered_->itemMouseExit(relative(e));
            hovered_ = item;
            if (item)
                item->itemMouseEnter(relative(e));
        }
        if (item && item->wantsMouseMove(relative(e)))
            item->itemMouseMove(relative(e));
    }
    void mouseExit(const juce::MouseEvent &e) override {
        if (hovered_ && !owner_.getTreeView()->isParentOf(e.eventComponent))
            hovered_->itemMouseExit(relative(e));
        if (!owner_.getTreeView()->isParentOf(e.eventComponent))
            hovered_ = nullptr;
    }
    // The tree is being rebuilt: the rows go.
    void forget() { hovered_ = nullptr; }

private:
    // Events arrive from components nested in the tree, each in its own coordinates; rows are
    // looked up and told in the tree's.
    juce::MouseEvent relative(const juce::MouseEvent &e) const {
        return e.getEventRelativeTo(owner_.getTreeView());
    }
    PlaylistItem *at(const juce::MouseEvent &e) const {
        juce::TreeView *tree = owner_.getTreeView();
        if (!tree)
            return nullptr;
        const int y = int(relative(e).position.y) + tree->getViewport()->getViewPositionY();
        auto *item = dynamic_cast<PlaylistItem *>(tree->getItemAt(y));
        return item && item->getIndex() >= 0 ? item : nullptr;
    }

    PlaylistComponent &owner_;
    // Not owned: the rows belong to the root, so forget has to run before they are deleted.
    PlaylistItem *hovered_ = nullptr;
};

// The root is handed this before view_, owner_ and the tree are set, so its constructor can't read
// them through it. regenerateTree needs the tree and comes after showTreeView.
PlaylistComponent::PlaylistComponent(object *view, object *draglist, object *owner)
    : root_(std::make_unique<PlaylistRootItem>(this, owner, view)),
      router_(std::make_unique<MouseRouter>(*this)), view_(view), draglist_(draglist), owner_(owner) {
    showTreeView();
    root_->setOpen(true);
    regenerateTree();
}

// Members go in reverse order, the tree before the router and the root, so both are taken off it
// first.
PlaylistComponent::~PlaylistComponent() {
    if (tree_) {
        tree_->removeMouseListener(router_.get());
        tree_->setRootItem(nullptr);
    }
}

void PlaylistComponent::showTreeView() {
    if (tree_) {
        tree_->setVisible(true);
        return;
    }
    tree_ = std::make_unique<juce::TreeView>(juce::String());
    addAndMakeVisible(*tree_);
    // With no indent, a hidden root and everything open, the tree reads as a flat list.
    tree_->setIndentSize(0);
    tree_->setDefaultOpenness(true);
    tree_->setRootItem(root_.get());
    tree_->setRootItemVisible(false);
    tree_->setMultiSelectEnabled(false);
    tree_->setColour(kDropIndicatorColourId, juce::Colours::orangered);
    // The list's own background and row lines show through.
    tree_->setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    tree_->addMouseListener(router_.get(), true);
    // The tree is new and would have no bounds until the next resize, so they are set by hand.
    resized();
}

void PlaylistComponent::resized() {
    if (tree_)
        tree_->setBounds(getLocalBounds());
}

bool PlaylistComponent::keyPressed(const juce::KeyPress &) { return false; }

void PlaylistComponent::regenerateTree() {
    if (!tree_)
        return;
    // Before clearSubItems, which deletes the rows: hovered_ may point to one of them.
    router_->forget();
    root_->clearSubItems();
    // The count comes back in the pointer itself; 0 or less leaves the list empty.
    const auto count = reinterpret_cast<qlong>(object_method(owner_, gensym("getnumitems")));
    // Each row keeps the index it gets here and belongs to root_ once added.
    for (qlong i = 0; i < count; ++i)
        root_->addSubItem(new PlaylistItem(this, owner_, view_, int(i)));
    root_->treeHasChanged();
}

void PlaylistComponent::treeChanged() { root_->treeHasChanged(); }

void PlaylistComponent::paint(juce::Graphics &g) {
    g.fillAll(owner_colour(owner_, "bgcolor"));
    g.setColour(owner_colour(owner_, "elementcolor"));
    const double step = getRowSize();
    const int bottom = g.getClipBounds().getBottom();
    // Without the step > 0 test a row size of 0 would never reach the bottom. Rows of 20.5 give
    // lines at 0, 20.5 and 41.
    for (double y = 0; step > 0 && y < bottom; y += step)
        g.fillRect(juce::Rectangle<float>(0, float(y), float(getWidth()), 1));
}

// The caller owns the component.
DragListTree *playlist_component_new(object *view, object *draglist, object *owner) {
    return new PlaylistComponent(view, draglist, owner);
}
