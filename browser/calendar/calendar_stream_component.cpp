/*
** browser/calendar/calendar_stream_component.cpp
** The stream's tree: headers in the inspector's header colours with their
** own open/close triangle (a click within 24 pixels of the left edge
** toggles), rows striped in the reference bar's stripe colour with the
** file kind's icon, and drags offered only when the model describes one.
*/
#include "browser/calendar/calendar_stream_component.h"
#include "browser/calendar/calendar_stream.h"

#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/surface/image_surface.h"

#include "qor/attr.h"
#include "qor/filekind.h"
#include "qor/jdrag.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Shows a data model as a JUCE tree of two levels under a hidden root: a header per category that
// has items, and a row per item. The tree items keep a category and an index, not the event, and
// ask the model for text and icon at each paint. An index may mean another event once the model's
// lists change, so the tree must then be rebuilt. rebuildTree does that, at construction and on
// the box's refresh, while rowHeightChanged just measures the existing items again. The box and
// the model are borrowed and must outlive the component.
symbol *sym(const char *text) { return gensym(text); }
void *word(qlong v) { return reinterpret_cast<void *>(v); }

constexpr int kHeaderHeight = 24;
constexpr int kToggleWidth = 24;
// Counted in characters, not bytes, as the cut is made after the UTF-8 text is decoded.
constexpr size_t kTextMax = 2047;

} // namespace

// Also serves as the hidden root, which has a null category and therefore cannot be selected.
class CalendarStreamComponent::Header : public juce::TreeViewItem {
public:
    Header(object *model, symbol *category) : model_(model), category_(category) {}
    bool mightContainSubItems() override { return category_ != nullptr; }
    int getItemHeight() const override { return kHeaderHeight; }
    bool canBeSelected() const override { return category_ != nullptr; }

    void paintItem(juce::Graphics &g, int width, int height) override {
        g.fillAll(qor::theme_colour("inspector_header_background"));
        g.setColour(qor::theme_colour("inspector_headerline"));
        g.fillRect(0, 0, width, 1);
        const char *text = nullptr;
        object_method(model_, sym("getcategoryheadername"), category_, &text);
        g.setColour(qor::theme_colour("qorwindow_posttext"));
        g.setFont(qor::system_font(15.f, true));
        // The text starts at 29, clear of the triangle that ends at 18, and the width is reduced
        // by the same 29 so that a long name is shortened at the right edge.
        g.drawText(juce::String::fromUTF8(text ? text : ""), 29, 0, width - 29, height - 1,
                   juce::Justification::centredLeft, true);
        // The triangle is centred on the height. At 24 the middle is 12: open gives (9, 8), (13.5,
        // 16), (18, 8), pointing down; closed gives (10, 7.5), (17, 12), (10, 16.5), pointing
        // right.
        const float m = height / 2.f;
        juce::Path mark;
        if (isOpen())
            mark.addTriangle(9.f, m - 4.f, 13.5f, m + 4.f, 18.f, m - 4.f);
        else
            mark.addTriangle(10.f, m - 4.5f, 17.f, m, 10.f, m + 4.5f);
        g.setColour(qor::theme_colour("toolbar_enabled_off"));
        g.fillPath(mark);
    }
    // The tree's own button area is empty at indent 0: the triangle is ours.
    void paintOpenCloseButton(juce::Graphics &, const juce::Rectangle<float> &, juce::Colour, bool) override {}

    void itemClicked(const juce::MouseEvent &e) override {
        // With no indent, x counts from the tree's left edge. A click at 24 still toggles, one at
        // 25 does not.
        if (e.x <= kToggleWidth)
            setOpen(!isOpen());
    }
    // Left empty on purpose of behaviour: JUCE's default opens or closes the item on a double
    // click, which would toggle from anywhere in the header and add to the toggles of itemClicked.
    void itemDoubleClicked(const juce::MouseEvent &) override {}
    void itemSelectionChanged(bool selected) override {
        if (selected)
            object_method(model_, sym("headeritemselected"), category_);
    }

private:
    object *model_;
    symbol *category_;
};

class CalendarStreamComponent::Row : public juce::TreeViewItem {
public:
    Row(object *box, object *model, symbol *category, qlong index, qlong stripe)
        : box_(box), model_(model), category_(category), index_(index), stripe_(stripe) {}
    bool mightContainSubItems() override { return false; }
    // Read afresh whenever the tree measures its items, so a new shared height needs no change to
    // the rows. Fractions are rounded: 24.5 gives 25.
    int getItemHeight() const override { return int(std::lround(qor::calendar::stream_rowheight())); }

    void paintItem(juce::Graphics &g, int width, int height) override {
        const char *text = nullptr;
        symbol *icon = nullptr;
        object_method(model_, sym("getitemincategory"), category_, word(index_), &text, &icon);
        // The model has no such item, for example when the index is past the end of its list;
        // nothing is painted, not even the background.
        if (!text)
            return;
        // Selection wins over the stripe. Otherwise row 0 gets the plain background, row 1 the
        // stripe, row 2 the plain one again.
        g.fillAll(qor::theme_colour(isSelected()      ? "inspector_selectedrow"
                                    : stripe_ % 2 ? "refbar_stripe2"
                                                  : "inspector_background"));
        if (t_jsurface *s = filekind_nametoicon(icon ? icon : sym("file"))) {
            const juce::Image image = jgraphics_image_from_surface(s);
            g.drawImageAt(image, 12, 4);
            // Released after the drawing, since the image was made from this surface.
            jgraphics_surface_destroy(s);
        }
        g.setColour(qor::theme_colour("qorwindow_posttext"));
        g.setFont(qor::system_font(13.f, false));
        const juce::String name = juce::String::fromUTF8(text).substring(0, int(kTextMax));
        g.drawText(name, 32, 0, width - 32, height, juce::Justification::centredLeft, true);
    }

    void itemClicked(const juce::MouseEvent &) override {
        object_method(model_, sym("categoryitemclicked"), category_, word(index_));
    }
    void itemDoubleClicked(const juce::MouseEvent &) override {
        object_method(model_, sym("categoryitemdoubleclicked"), category_, word(index_));
    }
    void itemSelectionChanged(bool selected) override {
        if (selected)
            object_method(model_, sym("categoryitemselected"), category_, word(index_));
    }
    juce::String getTooltip() override {
        const char *text = nullptr;
        object_method(model_, sym("getitempathname"), category_, word(index_), &text);
        return text ? juce::String::fromUTF8(text) : juce::String();
    }
    // An empty result tells JUCE not to start a drag, which is the outcome when the model
    // describes none. Otherwise the role and name are put on the box before it is added as the
    // drag's source, so that it already carries them. They belong to the box, not the row, and
    // each drag overwrites the last one's.
    juce::var getDragSourceDescription() override {
        symbol *name = nullptr, *role = nullptr;
        if (!object_method(model_, sym("getdragdescription"), category_, word(index_), &name, &role))
            return {};
        _jdrag *drag = jdrag_new();
        if (!drag)
            return {};
        object_attr_setsym(box_, sym("dragrole"), role ? role : sym(""));
        object_method(box_, sym("setname"), name ? name : sym(""));
        jdrag_addsource(drag, box_, nullptr);
        return juce::String::fromUTF8(jdrag_tostring(drag));
    }

private:
    object *box_;
    object *model_;
    symbol *category_;
    // The position in the category's list when the tree was built. The stripe is kept apart from
    // it, though rebuildTree passes the same number for both.
    qlong index_;
    qlong stripe_;
};

// The tree is set up before it is filled: the default openness has to be set for new headers to
// start open. Filling it sends messages to the model at once, so the model must be ready by then.
CalendarStreamComponent::CalendarStreamComponent(object *box, object *view, object *model)
    : box_(box), view_(view), model_(model), root_(std::make_unique<Header>(model, nullptr)) {
    tree_.setIndentSize(0);
    tree_.setDefaultOpenness(true);
    tree_.setRootItemVisible(false);
    tree_.setMultiSelectEnabled(false);
    tree_.setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colours::steelblue);
    tree_.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    tree_.setRootItem(root_.get());
    root_->setOpen(true);
    addAndMakeVisible(tree_);
    rebuildTree();
}

// The tree view does not own its root item, so it has to let go of it before root_ deletes it.
CalendarStreamComponent::~CalendarStreamComponent() { tree_.setRootItem(nullptr); }

void CalendarStreamComponent::resized() { tree_.setBounds(getLocalBounds()); }

// Throws away all the items and makes new ones, so selection is lost and headers take the default
// openness again. A category that is null or has no items gets no header. Stripes restart under
// each header because both numbers count from 0 there.
void CalendarStreamComponent::rebuildTree() {
    root_->clearSubItems();
    const qlong count = qlong(reinterpret_cast<intptr_t>(object_method(model_, sym("getnumcategories"))));
    for (qlong c = 0; c < count; c++) {
        auto *category = static_cast<symbol *>(object_method(model_, sym("getcategoryreference"), word(c)));
        const qlong items =
            qlong(reinterpret_cast<intptr_t>(object_method(model_, sym("getnumitemsforcategory"), category)));
        if (!category || items <= 0)
            continue;
        auto *header = new Header(model_, category);
        // The parent owns its sub-items from here on, so clearSubItems on the root deletes headers
        // and rows alike.
        root_->addSubItem(header);
        for (qlong i = 0; i < items; i++)
            header->addSubItem(new Row(box_, model_, category, i, i));
    }
    tree_.repaint();
}

void CalendarStreamComponent::rowHeightChanged() {
    // Makes the tree ask every item for its height again while keeping the items, and with them
    // the open headers and the selection.
    root_->treeHasChanged();
    tree_.repaint();
}
