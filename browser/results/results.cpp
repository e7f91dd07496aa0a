/*
** browser/results/results.cpp
** The list model of a "results" box: rows counted, painted, given their
** row components, selected and dragged, all by asking the controller.
*/
#include "browser/results/results.h"

#include "browser/results/result_drag.h"
#include "browser/results/results_component.h"
#include "browser/results/results_row_component.h"

#include "graphics/text/font_resolver.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>

namespace {

// Stands between the toolkit's list box and the controller, keeping no rows of its own. The count,
// colours, text and previews are asked for whenever the list needs them, through selectors built
// from the box's prefix. Selection changes and double clicks go back the same way, unless a quiet
// selection is in progress.
juce::Colour colour_of(const jrgba &c) {
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

} // namespace

Results::Results(t_results *box, ResultsComponent *owner) : box_(box), owner_(owner) {}

// With the prefix "results", "count" becomes "results_count". The symbol is kept under the short
// name, so the text is joined once per name and a later change of prefix does not affect names
// already used.
symbol *Results::selector(const char *name) {
    const auto found = selectors_.find(name);
    if (found != selectors_.end())
        return found->second;
    const std::string full = std::string(box_->prefix ? box_->prefix->name : "") + "_" + name;
    symbol *s = gensym(full.c_str());
    selectors_.emplace(name, s);
    return s;
}

int Results::getNumRows() {
    qlong count = 0;
    qor::results::ask(box_, selector("count"), &count);
    // A negative count, or one of 2147483647 and above, is treated as no rows, so the conversion
    // to int cannot overflow.
    return count > 0 && count < 0x7fffffff ? int(count) : 0;
}

qlong Results::submenuCount(int row) {
    qlong count = 0;
    qor::results::ask(box_, selector("itemsubmenucount"), qlong(row), &count);
    return count;
}

void Results::paintRow(int row, juce::Graphics &g, int width, int height, bool selected, int offset) {
    // Defaults for a controller that does not answer: transparent background and selection, opaque
    // black text.
    jrgba background = {0, 0, 0, 0}, selection = {0, 0, 0, 0}, text = {0, 0, 0, 1};
    qor::results::ask(box_, selector("itemcolors"), qlong(row), qlong(selected), &background, &selection,
                      &text);
    char *item = nullptr;
    qlong mustfree = 0;
    qor::results::ask(box_, selector("getitem"), qlong(row), qlong(selected), &item, nullptr, nullptr,
                      &mustfree);
    // The text is copied into the string before the controller's buffer is freed.
    const juce::String shown = juce::String::fromUTF8(item ? item : "");
    if (item && mustfree)
        sysmem_freeptr(item);

    g.setColour(colour_of(background));
    g.fillRect(0, 0, width, height);
    if (selection.alpha > 0) {
        g.setColour(colour_of(selection));
        g.drawRect(0, 0, width, height, 2);
    }
    int margin = 5;
    if (submenuCount(row)) {
        // Rows with a submenu get an up and a down arrow around the middle. In a row 20 high m is
        // 10, so the tips lie at y 4 and 16 and the bases at 8 and 12. The text then starts at 20
        // instead of 5 to clear them.
        const float m = float(height) / 2;
        juce::Path arrows;
        arrows.addTriangle(10, m - 6, 7, m - 2, 13, m - 2);
        arrows.addTriangle(10, m + 6, 7, m + 2, 13, m + 2);
        g.setColour(colour_of(text));
        g.fillPath(arrows);
        margin = 20;
    }
    symbol *fontname = jbox_get_fontname(&box_->b.b_ob);
    const double size = jbox_get_fontsize(&box_->b.b_ob);
    // Arial at 14 is the fallback; a positive font size on the box replaces the 14.
    juce::Font font = qor::resolved_font(fontname && fontname->name[0] ? fontname : gensym("Arial"), 14.0f,
                                         false, false);
    if (size > 0)
        font = font.withPointHeight(float(size));
    g.setFont(font);
    g.setColour(colour_of(text));
    g.drawText(shown, margin + offset, 0, width - margin - offset, height, juce::Justification::centredLeft, true);
}

// The toolkit paints every visible slot, also those past the last row.
void Results::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) {
    // Recorded before the row test, so slots past the last row update it too.
    plainWidth_ = width;
    if (row < 0 || row >= getNumRows())
        return;
    paintRow(row, g, width, height, selected, 0);
}

// Rows past the count (the toolkit asks for every visible slot) get no
// component: they would ask the controller about rows it does not have.
juce::Component *Results::refreshComponentForRow(int row, bool selected, juce::Component *existing) {
    // The list box hands over ownership of the existing component with this call, so one that is
    // no longer wanted has to be deleted here.
    if (row < 0 || row >= getNumRows()) {
        delete existing;
        return nullptr;
    }
    if (!existing) {
        juce::Component *preview = nullptr;
        // Stays null when the controller offers no preview, and the row component is made with
        // that null.
        qor::results::ask(box_, selector("previewcomponent"), qlong(row), &preview);
        auto *made = new ResultsRowComponent(owner_, preview);
        made->setRow(row, selected);
        return made;
    }
    if (auto *rowComponent = dynamic_cast<ResultsRowComponent *>(existing))
        rowComponent->setRow(row, selected);
    return existing;
}

void Results::listBoxItemClicked(int, const juce::MouseEvent &) {}

void Results::listBoxItemDoubleClicked(int row, const juce::MouseEvent &) {
    qor::results::ask(box_, selector("itemdblclick"), qlong(row));
}

void Results::selectedRowsChanged(int lastRow) {
    // -1 means nothing is selected any more and is not reported.
    if (lastRow != -1 && !quiet_)
        qor::results::ask(box_, selector("itemselected"), qlong(lastRow));
}

void Results::selectByModifiers(int row, juce::ModifierKeys mods, bool quiet) {
    juce::ListBox &list = owner_->getListBox();
    // A negative row clears the selection; the toolkit then reports -1, which selectedRowsChanged
    // drops.
    if (row < 0) {
        list.deselectAllRows();
        return;
    }
    const bool was = quiet_;
    // The toolkit calls selectedRowsChanged from inside the selection call, so the flag has to be
    // set around it. The earlier value is put back rather than false, which keeps an enclosing
    // quiet call quiet.
    quiet_ = quiet;
    list.selectRowsBasedOnModifierKeys(row, mods, false);
    quiet_ = was;
}

juce::String Results::dragDescription() {
    return qor::results::drag_description(box_->controller, selector("getdrag"),
                                          owner_->getListBox().getSelectedRows());
}

// The rows passed in are ignored; the description is built from the list's current selection.
juce::var Results::getDragSourceDescription(const juce::SparseSet<int> &) { return dragDescription(); }
