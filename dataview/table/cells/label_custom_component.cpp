/*
** dataview/table/label_custom_component.cpp
** The label cell: layout, refresh, painting, typed and chosen texts, and
** the unit and choice menus.
*/
#include "dataview/table/cells/label_custom_component.h"

#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/data_view_component.h"
#include "graphics/color/color_convert.h"
#include "graphics/context/context_create.h"
#include "patcherview/components/zoom_controller.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/modal_editor_window.h"
#include "windows/menubar/popup_menus.h"

#include "qor/atom.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>
#include <vector>

using namespace qor::cellflags;

namespace {

constexpr int kIconWidth = 20;
constexpr int kMenuLabelX = 10;
// Bytes for a text whose length the client does not report, and for a cell's description.
constexpr int kTextRoom = 2048;

juce::String text_of(const char *utf8) { return juce::String::fromUTF8(utf8); }

// The atoms as text, in a block the caller frees; empty for none.
juce::String atoms_text(long count, const atom *atoms) {
    if (count <= 0)
        return {};
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(count, atoms, &size, &text, 0) != 0 || !text)
        return {};
    juce::String s = text_of(text);
    sysmem_freeptr(text);
    return s;
}

} // namespace

LabelCustomComponent::LabelCustomComponent(DataViewComponent &owner, qlong flags, symbol *name)
    : DataTableComponent(owner, flags, name), label_(std::make_unique<BoxyLabel>(this, this)) {
    addAndMakeVisible(label_.get());
    // A double click opens the editor unless label_no_edit is set; a single click does not. The
    // last argument makes an editor that loses focus keep the typed text rather than discard it.
    label_->setEditable(false, (flags_ & label_no_edit) == 0, false);
    label_->setMouseClickGrabsKeyboardFocus(false); // the table keeps the keys; an editor takes them
    label_->setFont(owner.getFont());
    if (flags_ & label_button) {
        button_ = std::make_unique<BoxyTextButton>();
        // The cell's text is not known yet, so a set/clear button starts as "set" until setState
        // reads the value. Both words have the width 60, so the layout need not change with them.
        const auto [text, width] = buttonFor(flags_, false);
        button_->setButtonText(text_of(str_tr(text)));
        buttonWidth_ = width;
        addAndMakeVisible(button_.get());
        button_->addListener(this);
    }
    // The integer bit is tested first and wins when a real or units bit is set as well.
    if (flags_ & label_drag_integer)
        label_->setDrag(true, false);
    else if (flags_ & (label_units_drag | label_drag_real))
        label_->setDrag(true, true);
}

// The label goes first: an edit still open is committed through this
// cell while it is whole.
LabelCustomComponent::~LabelCustomComponent() {
    // Committed while the label is still held: a reset clears the pointer
    // before the label's own destructor would commit through it.
    if (label_ && label_->isBeingEdited())
        label_->hideEditor(false);
    label_.reset();
    // The button is a member and outlives this body, so the cell stops listening before its own
    // parts are destroyed.
    if (button_)
        button_->removeListener(this);
}

// The first matching bit decides, so label_choose with label_view gives "choose" and 60. The order
// agrees with the tests in buttonClicked; a new kind of button must be placed in both. The text
// argument matters only to label_set_clear.
std::pair<const char *, int> LabelCustomComponent::buttonFor(juce::uint32 flags, bool labelHasText) {
    if (flags & label_choose)
        return {"choose", 60};
    if (flags & label_set_clear)
        return {labelHasText ? "clear" : "set", 60};
    if (flags & label_view)
        return {"view", 40};
    if (flags & label_scan)
        return {"scan", 40};
    return {"edit", 40};
}

// Either bit means that the last atom of the cell's value is its unit and the atoms before it are
// the numbers. Reading, painting, the menu and writing all rely on that order.
bool LabelCustomComponent::hasUnits() const { return (flags_ & (label_units_drag | label_units)) != 0; }

void LabelCustomComponent::resized() {
    label_->setBounds(getLocalBounds());
    if (flags_ & label_icon) {
        label_->setBounds(getLocalBounds().withTrimmedLeft(kIconWidth));
    } else if (flags_ & label_button) {
        button_->setBounds(0, 0, buttonWidth_, getHeight());
        label_->setBounds(getLocalBounds().withTrimmedLeft(buttonWidth_));
    } else if ((flags_ & label_choices) || hasUnits()) {
        // The label gets 60 percent of the cell but at most 60 pixels: a cell 50 wide gives 30,
        // one 200 wide gives 60. The rest is left for the arrows and the unit, and a press there
        // reaches mouseDown of the cell.
        const int width = juce::jmin(int(getWidth() * 0.6), 60);
        label_->setBounds((flags_ & label_choices) ? kMenuLabelX : 0, 0, width, getHeight());
    }
}

void LabelCustomComponent::setState() {
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    juce::String text;
    bool any = false;
    if (hasUnits()) {
        atom values[value_room];
        long count = value_room;
        // The label shows the numbers without the unit, which paint draws separately: 10 20 ms
        // shows as "10 20". A value of one atom is a unit alone and leaves the label empty.
        if (o->getSectionCellValues(section_, row_, column_, &count, values) == 0 && count > 1)
            text = atoms_text(count - 1, values);
        any = text.isNotEmpty();
    } else {
        int length = 0;
        const bool known = o->getSectionCellTextLength(section_, row_, column_, &length) == 0;
        // A reported length of 5 gives 6 bytes, one for the terminator. A reported length of 0
        // skips the read altogether, while an unknown length is tried with the fixed room.
        const size_t room = known ? size_t(juce::jmax(length, 0)) + 1 : kTextRoom;
        if (!known || length > 0) {
            std::vector<char> buffer(room, 0);
            if (o->getSectionCellText(section_, row_, column_, buffer.data(), int(room)) == 0) {
                // Ends the text even if the client filled the whole buffer.
                buffer.back() = 0;
                text = text_of(buffer.data());
            }
        }
        any = text.isNotEmpty();
    }
    // Showing a value must not count as an edit: a notification here would run labelTextChanged
    // and write the value back to the client.
    label_->setText(text, juce::dontSendNotification);
    applyLook(*o);
    if ((flags_ & label_set_clear) && button_)
        button_->setButtonText(any ? "clear" : "set");
}

// The label's colour and style, set when the cell is refreshed rather than
// while it paints: a label changed while the window paints asks for a
// second paint in the middle of the first, and the window's first picture
// then showed the column one row high, its top text over the header.
juce::Colour LabelCustomComponent::applyLook(DataViewComponent &o) {
    const juce::Colour colour = o.getSectionCellTextColour(section_, row_, column_);
    label_->setColour(juce::Label::textColourId, colour);
    const long style = o.getSectionCellTextStyle(section_, row_, column_);
    // paint comes through here too, so the font is replaced only when its style really differs.
    if (label_->getFont().getStyleFlags() != int(style))
        label_->setFont(label_->getFont().withStyle(int(style)));
    return colour;
}

// Holding the press opens the menu of a choices cell; a cell with units alone gets its menu from
// mouseDown, outside the label.
void LabelCustomComponent::notifyDrag() {
    if (flags_ & label_choices)
        doMouseDown(false);
}

int LabelCustomComponent::returnKeyPressed() {
    // With an editor open, 0 tells the table that the cell did not act on the key. Otherwise the
    // editor opens and the key counts as used.
    if (label_->isBeingEdited())
        return 0;
    label_->showEditor();
    return 1;
}

void LabelCustomComponent::edit() { label_->showEditor(); }

bool LabelCustomComponent::isEditing() const { return label_->isBeingEdited(); }

bool LabelCustomComponent::shouldNotPaint() const {
    DataViewComponent *o = liveOwner();
    t_jcolumn *column = o && o->dataView() ? jdataview_id2column(o->dataView(), column_) : nullptr;
    return column && jcolumn_getcustompaint(column);
}

void LabelCustomComponent::lookAndFeelChanged() {
    // The label holds its own font, so the table's must be fetched again. The cell's style is put
    // back by applyLook at the next refresh or paint.
    if (DataViewComponent *o = liveOwner())
        label_->setFont(o->getFont());
}

void LabelCustomComponent::paint(juce::Graphics &g) {
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    // A column with a custom paint method draws the whole cell, so this returns before the icon,
    // the unit, the arrows and the separator line.
    if (shouldNotPaint()) {
        t_jcolumn *column = jdataview_id2column(o->dataView(), column_);
        const bool selected = o->getTable() && o->getTable()->isRowSelectedInSection(section_, row_);
        o->customPaint(jcolumn_getcustompaint(column), g, section_, row_, column_, getWidth(), getHeight(), selected);
        return;
    }
    // Taken at the refresh already: only a client that changed its colour
    // or style without a refresh makes the label paint itself again here.
    const juce::Colour colour = applyLook(*o);
    const long style = o->getSectionCellTextStyle(section_, row_, column_);
    if (flags_ & label_icon) {
        t_jsurface *icon = nullptr;
        o->getSectionCellIcon(section_, row_, column_, &icon);
        ZoomController *zoom = o->getZoomController();
        const juce::AffineTransform transform = zoom ? zoom->getZoomTransform() : juce::AffineTransform();
        if (icon)
            if (t_jgraphics *context = jgraphics_create_internal(&g, transform, getWidth(), getHeight())) {
                jgraphics_image_surface_draw_fast(context, icon);
                jgraphics_destroy(context);
            }
    }
    if (hasUnits()) {
        // The arrows stand 12 pixels right of the label's end: a cell 50 wide gives 42, one 200
        // wide gives 72. resized uses the same proportions and raw_menu the same offset, so the
        // three must change together.
        const int x0 = juce::jmin(int(getWidth() * 0.6) + 12, 72);
        atom values[value_room];
        long count = value_room;
        if (o->getSectionCellValues(section_, row_, column_, &count, values) == 0 && count > 0) {
            const juce::Colour unit = colour.withAlpha(isEnabled() ? 1.0f : 0.5f);
            // The last atom is the unit, drawn 10 pixels after the arrows' position: in a cell 200
            // wide it starts at 82 and has 118 pixels.
            o->drawTextInCell(g, unit, atom_string(values + count - 1), x0 + 10, getWidth() - (x0 + 10),
                              getHeight(), style, false);
        }
        drawArrows(g, x0, false);
    }
    if (flags_ & label_choices)
        drawArrows(g, 6, false);
    DataTableComponent::paint(g);
}

void LabelCustomComponent::labelTextChanged(juce::Label *) {
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    const juce::String text = label_->getText();
    // The client's edit may rebuild the rows, this cell with them.
    juce::Component::SafePointer<juce::Component> self(this);
    // Each change goes out as begin, value, end. Client code can run at each step and may free
    // this cell or the table, so both are checked again before a member is used.
    o->notifyBeginChange(section_, row_, column_);
    if (self == nullptr || !liveOwner())
        return;
    if (hasUnits()) {
        atom values[value_room];
        long count = value_room;
        const bool read = o->getSectionCellValues(section_, row_, column_, &count, values) == 0;
        qlong n = 0;
        atom *parsed = nullptr;
        atom_setparse(&n, &parsed, text.toRawUTF8());
        // Without an old value there is no unit to keep: nothing is written.
        if (n > 0 && read && count > 0) {
            std::vector<atom> written(parsed, parsed + n);
            written.push_back(values[count - 1]);
            o->setSectionCellValues(section_, row_, column_, long(written.size()), written.data());
        }
        if (parsed)
            sysmem_freeptr(parsed);
    } else {
        // The options are passed as masked bits, not as 0 or 1: label_as_string arrives as 0x4000,
        // so it is to be tested for non-zero.
        o->setSectionCellTextValue(section_, row_, column_, text.toRawUTF8(), int(flags_ & label_as_symbol),
                                   int(flags_ & label_as_string));
    }
    // The section, row and column are members, so they cannot be read once the write has freed the
    // cell.
    if (self == nullptr)
        return;
    if (DataViewComponent *still = liveOwner())
        still->notifyEndChange(section_, row_, column_);
}

// A press outside the label: the unit area or the arrows.
void LabelCustomComponent::mouseDown(const juce::MouseEvent &) {
    DataViewComponent *o = liveOwner();
    // The press that closes an editor arrives just after the label went away and must not open a
    // menu as well. Nor may a second menu open while one is up in this table.
    if (labelJustWentAway() || (o && o->cellMenuOpen))
        return;
    doMouseDown(false);
}

// ---- menus ----

namespace {

// The items are copied here so that the client's block can be freed before the menu is shown. A
// selected of -1 means that no item matches the current value.
struct RawMenu {
    std::vector<atom> items;
    int selected = -1;
    int xOffset = 0;
};

} // namespace

static RawMenu raw_menu(DataViewComponent &o, void *section, int row, int column, juce::uint32 flags, int width) {
    RawMenu m;
    if (flags & (label_units_drag | label_units)) {
        long count = 0;
        atom *syms = nullptr;
        o.getSectionCellUnitSyms(section, row, column, &count, &syms);
        atom values[LabelCustomComponent::menu_room];
        long n = LabelCustomComponent::menu_room;
        const bool read = o.getSectionCellValues(section, row, column, &n, values) == 0 && n > 0;
        for (long i = 0; syms && i < count; i++) {
            m.items.push_back(syms[i]);
            // The cell's last atom is compared with each unit, and the first match stays selected
            // even if the list repeats it: with ms, s, hz and the value 10 s, selected becomes 1.
            if (m.selected < 0 && read && atom_equal(syms + i, values + n - 1))
                m.selected = int(i);
        }
        if (syms)
            sysmem_freeptr(syms);
        m.xOffset = juce::jmin(int(width * 0.6) + 12, 72);
    } else {
        atom items[LabelCustomComponent::menu_room];
        long count = LabelCustomComponent::menu_room;
        char *enabled = nullptr;
        int current = -1;
        o.getSectionCellMenu(section, row, column, &count, items, &enabled, &current);
        if (enabled)
            sysmem_freeptr(enabled);
        m.items.assign(items, items + juce::jmax(count, 0L));
        // An index outside the list counts as no selection, so 3 in a list of three gives -1; the
        // menu then ticks "Other..." instead.
        m.selected = current >= 0 && current < count ? current : -1;
    }
    return m;
}

// Gives the texts and the tick that doMouseDown would show, without opening a menu or telling the
// client of a click. The two build their lists separately, so a change to one must be made in the
// other. ticked counts from 0, while the menu's item numbers count from 1.
LabelCustomComponent::MenuItems LabelCustomComponent::menuItems() {
    MenuItems shown;
    DataViewComponent *o = liveOwner();
    if (!o || !(flags_ & (label_choices | label_units_drag | label_units)))
        return shown;
    RawMenu m = raw_menu(*o, section_, row_, column_, flags_, getWidth());
    if (m.items.empty())
        return shown;
    for (const atom &a : m.items)
        shown.texts.add(text_of(atom_string(&a)));
    shown.ticked = m.selected;
    // "Other..." follows the client's items and is ticked when none of them is: with three items
    // and no selection, ticked is 3. An empty list has returned already, so it does not appear
    // alone.
    if ((flags_ & label_choices) && !hasUnits()) {
        shown.texts.add(text_of(str_tr("Other...")));
        if (shown.ticked < 0)
            shown.ticked = shown.texts.size() - 1;
    }
    return shown;
}

void LabelCustomComponent::doMouseDown(bool) {
    if (!isEnabled() || !(flags_ & (label_choices | label_units_drag | label_units)))
        return;
    juce::Component::SafePointer<juce::Component> self(this);
    // The client hears of the click before its items are read, so the menu reflects what it
    // changed in response. It may also have freed the cell, hence the check after it.
    notifyClicked();
    DataViewComponent *o = liveOwner();
    if (self == nullptr || !o)
        return;
    RawMenu m = raw_menu(*o, section_, row_, column_, flags_, getWidth());
    if (m.items.empty())
        return;
    const jrgba header = jrgba_from_juce_color(qor::theme_colour("inspector_menuheader"));
    DarkStylePopupMenu menu(0, &header);
    int count = int(m.items.size());
    // Item numbers start at 1 because a JUCE menu answers 0 when it is dismissed.
    for (int i = 0; i < count; i++)
        menu.addItem(i + 1, text_of(atom_string(&m.items[size_t(i)])), true, i == m.selected);
    const bool choices = (flags_ & label_choices) && !hasUnits();
    if (choices) {
        menu.addItem(count + 1, text_of(str_tr("Other...")), true, m.selected < 0);
        // Moving the selection to "Other..." lets calculateScreenRect lay that row over the cell.
        // With three items its index is 3 and its number 4; count then becomes 4, which is how the
        // choice is recognised below.
        if (m.selected < 0)
            m.selected = count;
        count++;
    }
    juce::Rectangle<int> at = getScreenBounds();
    calculateScreenRect(at, m.selected, m.xOffset, jpopupmenu_standardstyle_fontheight(0), 0);
    // The flag is up only while the menu is tracked. The table may go away during that time, so it
    // is cleared through liveOwner and not through the old pointer.
    o->cellMenuOpen = true;
    const int chosen = qor::popupmenu_track(menu, juce::PopupMenu::Options().withTargetScreenArea(at));
    if (DataViewComponent *still = liveOwner())
        still->cellMenuOpen = false;
    if (self == nullptr || chosen <= 0 || !liveOwner())
        return;
    if (choices && chosen == count) {
        // "Other..." is no value in itself: it opens the label's editor for a text of the user's
        // own.
        returnKeyPressed();
        return;
    }
    if (chosen > int(m.items.size()))
        return;
    atom values[menu_room];
    long n = menu_room;
    // The present value is read first because only its last atom is replaced: choosing s for 10 ms
    // writes 10 s. A failed read or an empty value ends here, before a begin is sent that would
    // have no end.
    if (o->getSectionCellValues(section_, row_, column_, &n, values) != 0 || n < 1)
        return;
    o->notifyBeginChange(section_, row_, column_);
    values[n - 1] = m.items[size_t(chosen - 1)];
    if (liveOwner())
        o->setSectionCellValues(section_, row_, column_, n, values);
    if (liveOwner())
        o->notifyEndChange(section_, row_, column_);
    // The label is read afresh from the client, which may have kept something other than the
    // chosen item.
    if (self != nullptr) {
        setState();
        repaint();
    }
}

// ---- the side button ----

bool LabelCustomComponent::chooseFile(juce::String &text, bool allowFolder) {
    DataViewComponent *o = liveOwner();
    if (!o)
        return false;
    long count = 0;
    uint32_t *types = nullptr;
    char mustFree = 0;
    o->getSectionCellFileTypes(section_, row_, column_, &count, &types, &mustFree);
    bool chosen = false;
    char full[PATH_CHARS_MAX];
    // The folder dialog opens only when folders are the sole type and the caller allows them, as
    // the choose button does and the set button does not. Anything else goes to the file dialog.
    if (allowFolder && count == 1 && types && types[0] == FILETYPE_FOLDER) {
        int16_t path = 0;
        if (getfolder(&path) == 0 && path_topathname(path, "", full) == 0) {
            text = text_of(full);
            chosen = true;
        }
    } else {
        char name[PATH_FILENAME_MAX] = "";
        int16_t path = 0;
        uint32_t type = 0;
        if (open_dialog(name, &path, &type, types, count) == 0) {
            // A file the search path finds by name is kept by name alone.
            char lookup[PATH_FILENAME_MAX];
            // The search works on a copy, so the name from the dialog stays as it was. strncpy
            // writes no terminator when the name fills the room, so the next line sets one.
            std::strncpy(lookup, name, sizeof lookup - 1);
            lookup[sizeof lookup - 1] = 0;
            int16_t found = 0;
            uint32_t foundType = 0;
            const bool byName =
                path_insearchpath(path) && locatefile_extended(lookup, &found, &foundType, &type, 1) == 0;
            if (byName) {
                text = text_of(name);
                chosen = true;
            } else if (path_topathname(path, name, full) == 0) {
                text = text_of(full);
                chosen = true;
            }
        }
    }
    // The client says through mustFree whether the type list is the caller's to free. Both dialogs
    // have finished with it by now.
    if (mustFree && types)
        sysmem_freeptr(types);
    return chosen;
}

void LabelCustomComponent::setTextFromButton(const juce::String &text) { label_->commitText(text); }

void LabelCustomComponent::buttonClicked(juce::Button *) {
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    juce::String text;
    if (flags_ & label_choose) {
        if (chooseFile(text, true))
            setTextFromButton(text);
    } else if (flags_ & label_set_clear) {
        // The label's text decides what the button does: any text is cleared at once, while an
        // empty label asks for a file. Cancelling that dialog changes nothing.
        if (label_->getText().isNotEmpty())
            setTextFromButton({});
        else if (chooseFile(text, false))
            setTextFromButton(text);
    } else if (flags_ & label_view) {
        // shows only
    } else if (flags_ & label_describe) {
        char description[kTextRoom];
        o->getSectionCellDescription(section_, row_, column_, description, sizeof description);
        juce::Component::SafePointer<juce::Component> self(this);
        qor::ModalEditorWindow window(o, label_->getText(), text_of(description), false);
        int answer = 0;
        // The data view is told of the modal state before the dialog can run and again after it,
        // whether or not the window was shown. The second call needs the table to be still there.
        jdataview_entermodalstate(o->dataView(), 1);
        if (!qor::dialog_respond("celleditor", window.getEditorComponent(), answer) && qor::dialog_canshow()) {
            window.setVisible(true);
            answer = qor::dialog_runmodal(window);
        }
        if (liveOwner())
            jdataview_entermodalstate(o->dataView(), 0);
        // An answer of 0 leaves the cell as it was. The cell may have been freed while the dialog
        // ran, but the window is a local and its text can still be read.
        if (answer && self != nullptr) {
            window.getEditorText(text);
            setTextFromButton(text);
        }
    } else if (flags_ & label_scan) {
        // The translated word is set as the cell's text by the same route as a chosen file's name.
        setTextFromButton(text_of(str_tr("scanning...")));
    }
}
