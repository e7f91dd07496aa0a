/*
** parameters/snapshots/snapshot_list_box_model.cpp
** The snapshot list's rows: counts, texts, icons, colours, painting, the
** click zones and the pop-up menu, keys, the name editor and the drag.
*/
#include "parameters/snapshots/snapshot_list_box_model.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/svg/svg_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_window.h"
#include "windows/menus/jmenu_popup.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/help.h"
#include "qor/jdrag.h"
#include "qor/jgraphics.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cmath>

namespace qor {

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The one section, named by this address.
char g_section;

// How one icon is made: an SVG file, the two colours that replace its white and black, and the
// divisor that turns the row height into the drawn size.
struct IconSpec {
    const char *file;
    const char *colourA; // white becomes this
    const char *colourB; // black becomes this
    double divisor;
};
// The order is fixed by currentIcon and embedIcon, which return indices into this table. 0 is the
// current snapshot, 1 any other, 2 the current one when it is no longer valid; 3 and 4 are
// embedded on even and odd rows, 5 and 6 not embedded on even and odd rows. In the last four,
// white takes the same theme colour as the unselected row background behind it.
const IconSpec kIcons[SnapshotListBoxModel::kIconCount] = {
    {"cp_triangle_fill.svg", "qorwindow_posttext", "qorwindow_posttext", 2.25},
    {"cp_triangle_fill.svg", "toolbar_disabled_inactive", "toolbar_disabled_inactive", 2.25},
    {"cp_triangle_fill.svg", "toolbar_enabled_modified", "toolbar_enabled_modified", 2.25},
    {"filledcircle.svg", "refbar_stripe2", "qorwindow_posttext", 3},
    {"filledcircle.svg", "inspector_background", "qorwindow_posttext", 3},
    {"circle.svg", "refbar_stripe2", "qorwindow_posttext", 3},
    {"circle.svg", "inspector_background", "qorwindow_posttext", 3},
};

// Returns a drawable the caller owns, or null when the file is not found, does not load or holds
// no drawable.
std::unique_ptr<juce::Drawable> read_svg(const char *file) {
    char name[512];
    juce::String(file).copyToUTF8(name, sizeof name);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return nullptr;
    t_jsvg *svg = jsvg_create_from_file(name, path);
    if (!svg)
        return nullptr;
    // The drawable belongs to the SVG record, so it has to be copied before the record is
    // destroyed.
    std::unique_ptr<juce::Drawable> copy = svg->drawable ? svg->drawable->createCopy() : nullptr;
    jsvg_destroy(svg);
    return copy;
}

// Recolours the SVG and draws it into a transparent square of the given side. A failed load gives
// a null image, so a missing file costs the icon and not the row.
juce::Image make_icon(const IconSpec &spec, int side) {
    std::unique_ptr<juce::Drawable> svg = read_svg(spec.file);
    if (!svg)
        return {};
    DrawableRemapper remap(svg.get());
    const juce::Colour a = theme_colour(spec.colourA), b = theme_colour(spec.colourB);
    remap.setMapColor(juce::Colours::black, b);
    remap.setMapColor(juce::Colour(0xff000000u), b);
    remap.setMapColor(juce::Colours::white, a);
    std::unique_ptr<juce::Drawable> coloured = remap.createRemappedCopy();
    if (!coloured)
        return {};
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    // The size is cut to whole pixels, then centred across and raised by 4 pixels. With a side of
    // 18 and a divisor of 2.25, s is 8 and x is 5, so the icon covers 5 to 13 across and 1 to 9
    // down.
    const int s = int(std::trunc(side / spec.divisor));
    const int x = int(std::trunc(side / 2.0 - s / 2.0));
    coloured->drawWithin(g, juce::Rectangle<float>(float(x), float(x - 4), float(s), float(s)),
                         juce::RectanglePlacement::centred, 1.0f);
    return image;
}

object *owner_of(t_snapshotlistview *x) { return x ? x->refobject : nullptr; }

// Sends a message with one integer argument and reads the answer as an integer. Both travel in
// pointer-sized slots, hence the casts; messages that need no index are sent 0.
qlong ask(object *owner, const char *message, qlong index) {
    return qlong(reinterpret_cast<intptr_t>(object_method(owner, sym(message), reinterpret_cast<void *>(index))));
}

} // namespace

SnapshotListBoxModel::SnapshotListBoxModel(t_snapshotlistview *box) : box_(box) { makeIcons(); }

// The editor, while a row shows it, belongs to that row. The drag
// descriptor is the drag layer's one shared descriptor, which every drag
// empties and fills again: it is never freed from here.
SnapshotListBoxModel::~SnapshotListBoxModel() = default;

// The theme colours are baked into the images here, so a change of theme shows in the icons only
// after this has run again.
void SnapshotListBoxModel::makeIcons() {
    for (int i = 0; i < kIconCount; ++i)
        icons_[size_t(i)] = make_icon(kIcons[i], kRowHeight);
}

// Rows are read by index from the owner's list itself: painting the
// visible rows of a long list walks nothing.
int SnapshotListBoxModel::snapshotCount() const {
    object *owner = owner_of(box_);
    if (!owner)
        return 0;
    // When the owner has no list record, the same facts are asked of it by message; currentIcon,
    // embedIcon and getSectionItem make the same choice.
    if (SnapshotList *list = snapshotlist_of(owner))
        return int(snapshotlist_count(list));
    return int(ask(owner, "getnumsnapshots", 0));
}

// Returns an index into kIcons from 0 to 2. It needs an owner, which getSectionItem checks before
// calling.
int SnapshotListBoxModel::currentIcon(int row) const {
    object *owner = owner_of(box_);
    SnapshotList *list = owner ? snapshotlist_of(owner) : nullptr;
    const qlong current = list ? list->current : ask(owner, "getcurrentsnapshot", 0);
    if (row != current)
        return 1;
    const bool valid = list ? list->valid != 0 : object_attr_getchar(owner, sym("snapshotvalid")) != 0;
    return valid ? 0 : 2;
}

// Returns an index into kIcons from 3 to 6, chosen by embedding and by the row's parity, since the
// icon's white has to match the stripe: an embedded row 4 gives 3, a row 5 that is not embedded
// gives 6.
int SnapshotListBoxModel::embedIcon(int row) const {
    object *owner = owner_of(box_);
    SnapshotList *list = owner ? snapshotlist_of(owner) : nullptr;
    const bool embedded = list ? snapshot_getembed(snapshotlist_snapshot(list, row)) != 0
                               : ask(owner, "getembedsnapshot", row) != 0;
    const bool even = row % 2 == 0;
    if (embedded)
        return even ? 3 : 4;
    return even ? 5 : 6;
}

int SnapshotListBoxModel::getNumSections() { return 1; }
// The address serves only as an identity and nothing is read through it. With a single section,
// the other methods can ignore the section they are given.
void *SnapshotListBoxModel::getSectionAtIndex(int index) { return index == 0 ? &g_section : nullptr; }
bool SnapshotListBoxModel::sectionHeaderIsSelectable(void *) { return false; }
bool SnapshotListBoxModel::isSectionOpen(void *) { return true; }
void SnapshotListBoxModel::sectionSetOpen(void *, bool) {}
bool SnapshotListBoxModel::sectionShowsAll(void *) { return true; }
bool SnapshotListBoxModel::isSectionHeaderVisible(void *) { return true; }

// One row more than there are snapshots, for "New...": three snapshots give four rows. Without an
// owner there are no rows at all, not even that one.
int SnapshotListBoxModel::getNumRowsForSection(void *) {
    return owner_of(box_) ? snapshotCount() + 1 : 0;
}

juce::String SnapshotListBoxModel::getSectionHeaderName(void *) {
    return juce::String::fromUTF8(str_tr("Snapshots"));
}

int SnapshotListBoxModel::getSectionDefaultShowingItemCount(void *) { return 30; }
bool SnapshotListBoxModel::getSectionHeaderShowItemCount(void *) { return false; }

// Fills in what the painter shows for a row. The outputs are cleared first, so each early return
// leaves blanks and not the caller's old values. "New..." goes out as the name without icons,
// while a snapshot's own name goes out as the description.
void SnapshotListBoxModel::getSectionItem(void *, int row, juce::Image &image, juce::Image *second,
                                          juce::String &name, juce::String &description) {
    image = {};
    if (second)
        *second = {};
    name = {};
    description = {};
    if (isNewRow(row)) {
        name = juce::String::fromUTF8(str_tr("New..."));
        return;
    }
    object *owner = owner_of(box_);
    if (!owner)
        return;
    SnapshotList *list = snapshotlist_of(owner);
    symbol *text = list ? snapshot_getname(snapshotlist_snapshot(list, row))
                        : static_cast<symbol *>(object_method(owner, sym("getsnapshotname"),
                                                              reinterpret_cast<void *>(qlong(row))));
    description = juce::String::fromUTF8(text ? text->name : "");
    image = icons_[size_t(currentIcon(row))];
    if (second)
        *second = icons_[size_t(embedIcon(row))];
}

// The name editor uses this font too, so the text keeps its look when a row switches to editing.
juce::Font SnapshotListBoxModel::getSectionItemFont(void *, int) {
    symbol *name = systemfontsym();
    return juce::Font(juce::String::fromUTF8(name ? name->name : ""), 13.0f, juce::Font::italic);
}

// Splits a row by where the mouse went down: up to x = 41 restores the snapshot, 42 to 53 toggles
// embedding, and the rest opens the menu or counts as a plain click. The zones are tested before
// the buttons, so the menu opens only from x = 54 on.
void SnapshotListBoxModel::sectionItemClicked(void *, int row, const juce::MouseEvent &e) {
    if (!box_)
        return;
    if (isNewRow(row)) {
        object_method(box_, sym("addsnapshot"));
        return;
    }
    const int x = e.getMouseDownX();
    if (x <= 41) {
        // The same message as "Restore Snapshot" in the menu and the return key on a snapshot row.
        object_method(box_, sym("doubleclicked"));
    } else if (x <= 53) {
        if (object *owner = owner_of(box_))
            object_method(owner, sym("setembedsnapshot"), reinterpret_cast<void *>(qlong(row)),
                          reinterpret_cast<void *>(qlong(ask(owner, "getembedsnapshot", row) ? 0 : 1)));
    } else if (e.mods.isCtrlDown() || e.mods.isRightButtonDown() || e.mods.isPopupMenu()) {
        showMenu(row, e);
    } else {
        // A plain click on the name ends any name editing, since -1 stands for no row.
        snapshotlistview_setrowtoedit(box_, -1);
        snapshotlistview_tellwindow(box_, "refreshcommands");
    }
}

void SnapshotListBoxModel::showMenu(int row, const juce::MouseEvent &e) {
    object *owner = owner_of(box_);
    if (!owner)
        return;
    // The row given here decides only the embed caption and the file to reveal. The other commands
    // carry no row.
    const bool embedded = ask(owner, "getembedsnapshot", row) != 0;
    // The first six texts must stay in step with kMessages below, because the chosen index picks
    // the message. The seventh, index 6, has no message and is handled on its own; the count
    // passed to the popup must match this array.
    symbol *texts[] = {gensym_tr("Restore Snapshot"), gensym_tr("Snapshot"), gensym_tr("Add Snapshot"),
                       gensym_tr(embedded ? "Unembed Snapshot" : "Embed Snapshot"),
                       gensym_tr("Rename Snapshot"), gensym_tr("Delete Snapshot"), gensym_tr("Show in Finder")};
    const juce::Point<int> at = e.getScreenPosition();
    object *window = box_->owner;
    // The menu is attached to the window's patcher view when there is one, otherwise to the list's
    // own box.
    object *view = window ? static_cast<object *>(object_attr_getobj(window, sym("patcherview"))) : nullptr;
    const qlong chosen = jmenu_proxy_popup(7, texts, view ? view : &box_->b.b_ob, at.x, at.y);
    static const char *const kMessages[] = {"doubleclicked", "snapshotselected", "addsnapshot",
                                            "toggleembedsnapshot", "renameselectedsnapshot",
                                            "deleteselectedsnapshot"};
    if (chosen >= 0 && chosen < 6) {
        object_method(box_, sym(kMessages[chosen]));
        return;
    }
    if (chosen != 6)
        return;
    // The buffer starts zeroed, so if the owner writes no file name it reads as empty and nothing
    // is revealed.
    char filename[512] = {0};
    int16_t path = 0;
    object_method(owner, sym("getfileinfo"), reinterpret_cast<void *>(qlong(row)), filename, &path);
    if (!filename[0])
        return;
    // "revealinfinder" is a typed message (a number and a symbol): it goes
    // as atoms, never as the raw buffer, which it would read as a symbol.
    if (auto *workspace = static_cast<object *>(object_new(sym("nobox"), sym("workspace")))) {
        atom args[2];
        atom_setlong(args, path);
        atom_setsym(args + 1, gensym(filename));
        typedmess(workspace, sym("revealinfinder"), 2, args);
        object_free(workspace);
    }
}

void SnapshotListBoxModel::sectionItemDoubleClicked(void *, int row, const juce::MouseEvent &) {
    if (box_ && !isNewRow(row))
        object_method(box_, sym("renameselectedsnapshot"));
}

// Remembers the last real snapshot row. A cleared selection (-1) or "New..." leaves the remembered
// row alone, but the window refreshes its commands in every case.
void SnapshotListBoxModel::selectedRowsChangedInSection(void *, int row) {
    if (!box_)
        return;
    if (row >= 0 && !isNewRow(row))
        box_->lastselectedrow = row;
    snapshotlistview_tellwindow(box_, "refreshcommands");
}

bool SnapshotListBoxModel::paintSectionRowItem(void *section, int row, juce::Graphics &g, int width,
                                               int height, bool selected) {
    juce::Image first, second;
    juce::String name, description;
    // Takes the texts and icons from getSectionItem, so what is painted follows the same rules as
    // what is reported.
    getSectionItem(section, row, first, &second, name, description);
    // The shared painter fills the row with the colour set here.
    g.setColour(getSectionItemBackgroundColour(section, row, selected));
    QorLookAndFeel::paintRowItem(g, width, height, selected, false, getSectionItemFont(section, row), first,
                                 second, name, description, false);
    if (!box_ || box_->insertionindex < 0)
        return true;
    g.setColour(juce::Colours::steelblue);
    // A two-pixel line along the top of a row marks where a drop would go. With insertion index 2
    // and row 0 being dragged, it appears on row 2; the dragged row itself shows none.
    if (row == box_->insertionindex && row != box_->draggedrow)
        g.fillRect(0, 1, width, 2);
    else if (isNewRow(row) && box_->insertionindex == snapshotCount())
        g.fillRect(0, height - 2, width, 2);
    return true;
}

bool SnapshotListBoxModel::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool) {
    g.fillAll(getSectionHeaderBackgroundColour(section, false));
    // The line goes on after the fill, which would otherwise cover it.
    g.setColour(theme_colour("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
    g.setColour(getSectionHeaderTextColour(section, false));
    symbol *name = systemfontsym();
    g.setFont(juce::Font(juce::String::fromUTF8(name ? name->name : ""), 15.0f, juce::Font::bold));
    // A header narrower than the 26-pixel indent gets a text width of zero and not a negative one.
    g.drawText(getSectionHeaderName(section), 26, 0, juce::jmax(0, width - 26), height,
               juce::Justification::centredLeft, true);
    return true;
}

// Writes the editor's text to the snapshot being edited. It does nothing without a label, an
// edited row or an owner.
void SnapshotListBoxModel::commitName() {
    SnapshotLabel *label = editor_.getComponent();
    const int row = editedRow_;
    // Cleared before the edit runs, so a nested call finds no edited row and cannot commit the
    // same name twice.
    editedRow_ = -1;
    object *owner = owner_of(box_);
    if (!label || row < 0 || !owner)
        return;
    // The raw text pointer lives only as long as the temporary string, so the symbol is made
    // within the same expression.
    symbol *name = gensym(label->getText().toRawUTF8());
    // Everything is captured by value, so the edit depends neither on the label nor on this
    // model's members.
    snapshotwindow_edit(owner, [owner, row, name] {
        object_method(owner, sym("setsnapshotname"), reinterpret_cast<void *>(qlong(row)), name);
    });
}

// Follows the list box's ownership contract: the existing component is handed over, and is either
// returned again or deleted here, while a returned component belongs to the caller. Only the
// selected row that matches rowtoedit gets an editor.
juce::Component *SnapshotListBoxModel::refreshComponentForSectionRow(void *, int row, bool selected,
                                                                    juce::Component *existing) {
    SnapshotLabel *label = editor_.getComponent();
    const bool wanted = box_ && selected && !isNewRow(row) && row == box_->rowtoedit;
    if (existing && existing == label) {
        // The same label on the same row is kept as it is, so a refresh in the middle of typing
        // loses neither text nor caret.
        if (wanted && row == editedRow_)
            return existing;
        // The name is committed before the delete because commitName reads it from the label.
        if (editedRow_ >= 0)
            commitName();
        delete existing;
        editor_ = nullptr;
        return nullptr;
    }
    delete existing;
    if (!wanted)
        return nullptr;
    if (label && editedRow_ != row)
        delete label;
    auto *made = new SnapshotLabel();
    made->setFont(getSectionItemFont(nullptr, row));
    object *owner = owner_of(box_);
    auto *name = static_cast<symbol *>(object_method(owner, sym("getsnapshotname"),
                                                     reinterpret_cast<void *>(qlong(row))));
    // Loading the current name is not a user's change, so listeners are not told.
    made->setText(juce::String::fromUTF8(name ? name->name : ""), juce::dontSendNotification);
    // Starts the text just right of the icon zones, which end at x = 53 in sectionItemClicked.
    made->setLeftInset(54);
    // The callback holds the box and not this model. Closing only resets the row to edit; the text
    // is committed by a later refresh that finds the label no longer wanted.
    t_snapshotlistview *box = box_;
    made->onClosed = [box] { snapshotlistview_setrowtoedit(box, -1); };
    // Both are set together because commitName needs the label and its row.
    editor_ = made;
    editedRow_ = row;
    return made;
}

juce::Colour SnapshotListBoxModel::getSectionHeaderBackgroundColour(void *, bool) {
    return theme_colour("inspector_header_background");
}

juce::Colour SnapshotListBoxModel::getSectionHeaderTextColour(void *, bool) {
    return theme_colour("qorwindow_posttext");
}

juce::Colour SnapshotListBoxModel::getSectionItemTextColour(void *, int, bool) {
    return theme_colour("qorwindow_posttext");
}

// Even and odd rows alternate between two theme colours, the ones the embed icons are made with. A
// selected row takes one colour whatever its parity, at half strength while the box has no focus.
juce::Colour SnapshotListBoxModel::getSectionItemBackgroundColour(void *, int row, bool selected) {
    if (selected) {
        const juce::Colour c = theme_colour("inspector_selectedrow");
        return box_ && box_->focused ? c : c.withMultipliedAlpha(0.5f);
    }
    return theme_colour(row % 2 ? "inspector_background" : "refbar_stripe2");
}

int SnapshotListBoxModel::getRowHeight() { return kRowHeight; }

// The row only guards against "New..." and an empty selection; the message itself names no row.
void SnapshotListBoxModel::deleteKeyPressed(void *, int row) {
    if (box_ && row >= 0 && !isNewRow(row))
        object_method(box_, sym("deleteselectedsnapshot"));
}

// Return on "New..." adds a snapshot, and on any other row restores it.
void SnapshotListBoxModel::returnKeyPressed(void *, int row) {
    if (!box_ || row < 0)
        return;
    object_method(box_, sym(isNewRow(row) ? "addsnapshot" : "doubleclicked"));
}

bool SnapshotListBoxModel::getSelectionIsCircular() { return false; }
bool SnapshotListBoxModel::getTopIsSelectable() { return false; }

// Starts a drag for the first selected row only. An empty description tells JUCE not to start one,
// which is how "New..." is kept from being dragged.
juce::var SnapshotListBoxModel::getSectionDragSourceDescription(void *, const juce::SparseSet<int> &rows) {
    if (!box_ || rows.isEmpty() || isNewRow(rows[0]))
        return {};
    // Recorded for paintSectionRowItem, which leaves the insertion line off this row.
    box_->draggedrow = rows[0];
    drag_ = jdrag_new();
    if (!drag_)
        return {};
    jdrag_addsource(drag_, &box_->b.b_ob, nullptr);
    const char *text = jdrag_tostring(drag_);
    return juce::var(juce::String::fromUTF8(text ? text : ""));
}

} // namespace qor
