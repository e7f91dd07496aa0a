/*
** dataview/table/color_custom_component.cpp
** The colour cell: its swatch, its colour drags and drops, the colour
** pop-up it opens, and the value changes its colour-cell link drives.
*/
#include "dataview/table/cells/color_custom_component.h"
#include "dataview/table/cells/colorcomponentproxy.h"
#include "dataview/table/data_view_component.h"
#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/paint/fill_dictionary.h"
#include "graphics/paint/paint.h"
#include "styles/fills/fills.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <cmath>

namespace {

// A press on the cell that closed its pop-up must not open it again.
constexpr juce::int64 kReopenGuardMs = 500;
// Room for the longest value the cell shows, red, green, blue and alpha; a fill needs one atom.
constexpr int kColourRoom = 4;

symbol *sym(const char *text) { return gensym(text); }

// Opaque white in all three colours, held until setState reads a fill from the table.
t_fillspec white_fill() {
    t_fillspec f{};
    f.color = {1, 1, 1, 1};
    f.color1 = f.color;
    f.color2 = f.color;
    return f;
}

} // namespace

// The link is made once and kept for the cell's whole life, since it remembers between pop-ups
// when the last one hid. Without a link the cell still paints and takes drops, but
// popUpColourSelector does nothing.
ColorCustomComponent::ColorCustomComponent(DataViewComponent &o, qlong flags, symbol *name)
    : DataTableComponent(o, flags, name), fill(white_fill()) {
    colorcomponentproxy_initclass();
    link = colorcomponentproxy_new(this);
}

ColorCustomComponent::~ColorCustomComponent() {
    // The pop-up goes while the link still points at this cell, so that a change left open gets
    // its end change. Clearing the pointer first would lose it.
    hidePopup();
    if (link) {
        link->cell = nullptr; // notifications arriving while it goes reach nothing
        object_free(link);
    }
}

void ColorCustomComponent::setState() {
    DataViewComponent *o = liveOwner();
    if (!o)
        return;
    atom values[kColourRoom];
    // Passed in as the room in values and read afterwards as the number of atoms answered. A
    // non-zero result leaves the shown value as it was.
    long n = kColourRoom;
    if (o->getSectionCellValues(section_, row_, column_, &n, values) != 0)
        return;
    if (n >= 3) {
        // Three reals mean an opaque colour: 1, 0.5, 0 is read as 1, 0.5, 0, 1.
        const double alpha = n >= 4 ? atom_getfloat(values + 3) : 1.0;
        colour = juce::Colour::fromFloatRGBA(float(atom_getfloat(values)), float(atom_getfloat(values + 1)),
                                             float(atom_getfloat(values + 2)), float(alpha));
        isFill = false;
    } else if (n == 1 && atom_gettype(values) == ATOM_OBJ) {
        if (auto *d = static_cast<dictionary *>(atom_getobj(values)); d && object_classname(d) == sym("dictionary")) {
            fillspec_fromdictionary(d, &fill);
            isFill = true;
        }
    } else {
        return; // two atoms or none: a value this cell cannot show
    }
    // An open pop-up edits through its well, so a value changed elsewhere is passed on to the well
    // too.
    if (colorWell) {
        if (isFill) {
            object_method(colorWell, sym("set"), &fill, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1));
        } else {
            const jrgba c = jrgba_from_juce_color(colour);
            object_attr_setjrgba(colorWell, sym("color"), &c);
        }
    }
    repaint();
}

int ColorCustomComponent::returnKeyPressed() {
    popUpColourSelector();
    return 1;
}

juce::Rectangle<float> ColorCustomComponent::swatchBounds() const {
    const float w = float(getWidth()), h = float(getHeight());
    // The swatch keeps 4 pixels free on both sides until it reaches 100 wide: a cell 60 wide gives
    // 52, one 200 wide gives 100. Both branches agree at 108.
    const float s = w < 108 ? w - 8 : 100;
    return {4, 3, s, h - 6};
}

void ColorCustomComponent::paint(juce::Graphics &g) {
    const juce::Rectangle<float> r = swatchBounds();
    // Half the height as the radius gives the swatch semicircular ends.
    const float corner = 0.5f * r.getHeight();
    if (isFill) {
        juce::FillType type;
        jgraphics_filltype_from_fillspec(&fill, r.getX(), r.getY(), r.getWidth(), r.getHeight(), type);
        g.setFillType(type);
    } else if (colour.getAlpha() != 0xff) {
        // A translucent colour over black and over white side by side, so
        // that its alpha shows: the halves meet on the line through the
        // swatch's centre across the direction (h, s). The toolkit lays a
        // gradient shorter than a pixel as its last colour alone, so the
        // halves are filled rather than left to so short a gradient.
        const float s = r.getWidth(), hh = r.getHeight();
        // The swatch's own centre, with the 4 and 3 of swatchBounds added back.
        const juce::Point<float> centre(0.5f * s + 4, 0.5f * hh + 3);
        // Runs along the diagonal from the lower left to the upper right corner. The length s + hh
        // reaches past the swatch whatever its shape: at 100 by 14 it is 114, while a corner lies
        // about 50.5 from the centre.
        const juce::Point<float> along = juce::Point<float>(s, -hh) / std::hypot(s, hh) * (s + hh);
        // At right angles to the diagonal, up and to the left, so the dark quadrilateral covers
        // the half above it.
        const juce::Point<float> toDark = juce::Point<float>(-hh, -s) / std::hypot(s, hh) * (s + hh);
        juce::Path rounded, dark;
        rounded.addRoundedRectangle(r, corner);
        dark.addQuadrilateral(centre.x + along.x, centre.y + along.y, centre.x + along.x + toDark.x,
                              centre.y + along.y + toDark.y, centre.x - along.x + toDark.x,
                              centre.y - along.y + toDark.y, centre.x - along.x, centre.y - along.y);
        // The clip has to end with this branch: the outline drawn below straddles the swatch's
        // edge and would lose its outer half.
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(rounded);
        // The whole swatch is laid over white first, then the upper half is painted again over
        // black.
        g.setColour(juce::Colours::white.overlaidWith(colour));
        g.fillRect(r);
        g.setColour(juce::Colours::black.overlaidWith(colour));
        g.fillPath(dark);
    } else {
        g.setColour(juce::Colours::white.overlaidWith(colour));
    }
    // The translucent branch has already filled its halves; the other two have only set the fill
    // used here.
    if (isFill || colour.getAlpha() == 0xff)
        g.fillRoundedRectangle(r, corner);
    // One outline is drawn, by priority: a drag over the cell, then an open pop-up, then the plain
    // one-pixel line.
    if (dragOver) {
        g.setColour(qor::theme_colour("patcher_box_selection"));
        g.drawRoundedRectangle(r, corner, 2);
    } else if (popupOpen) {
        g.setColour(qor::theme_colour("text_editingcolor"));
        g.drawRoundedRectangle(r, corner, 2);
    } else {
        g.setColour(qor::theme_colour("qorwindow_posttext"));
        g.drawRoundedRectangle(r, corner, 1);
    }
    // The base draws the separator line in whatever colour is current, here that of the outline
    // just drawn. It comes last so that the swatch cannot cover it.
    DataTableComponent::paint(g);
}

// ---- pointer ----

void ColorCustomComponent::mouseDown(const juce::MouseEvent &) {
    if (DataViewComponent *o = liveOwner(); o && o->cellMenuOpen)
        o->inputAttemptWhenModal();
}

juce::Image ColorCustomComponent::createColorBox() const {
    // An image needs at least one pixel each way, even when the cell has no height.
    const int h = juce::jmax(1, getHeight());
    juce::Image image(juce::Image::ARGB, h, h, true);
    juce::Graphics g(image);
    g.fillAll(colour);
    g.setColour(juce::Colours::black);
    g.drawRect(0, 0, h, h, 1);
    return image;
}

void ColorCustomComponent::mouseDrag(const juce::MouseEvent &e) {
    // A fill is not dragged, and dragStarted limits one press to one drag although mouseDrag keeps
    // arriving.
    if (!e.mouseWasDraggedSinceMouseDown() || isFill || dragStarted)
        return;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    juce::Image image = createColorBox();
    image.multiplyAllAlphas(0.9f);
    const char *description =
        jdrag_color_tostring(name_, colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                             colour.getFloatAlpha());
    if (!description)
        return;
    // The offset runs from the pointer to the image's top left corner: grabbed at (12, 7) it is
    // (-12, -7), which puts the image at the cell's own corner.
    const juce::Point<int> offset = -e.getPosition();
    container->startDragging(juce::String(description), this, juce::ScaledImage(image), true, &offset);
    dragStarted = true;
}

void ColorCustomComponent::mouseUp(const juce::MouseEvent &e) {
    // Cleared ahead of the early returns, or the next press could not start a drag.
    dragStarted = false;
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    DataViewComponent *o = liveOwner();
    if (o && o->cellMenuOpen) {
        o->inputAttemptWhenModal();
        return;
    }
    // The click report can lead the client to rebuild the table and delete this cell, so the
    // pop-up opens only if the cell is still there.
    juce::Component::SafePointer<juce::Component> self(this);
    notifyClicked();
    if (self != nullptr)
        popUpColourSelector();
}

// ---- dropped colours ----

bool ColorCustomComponent::isInterestedInDragSource(const SourceDetails &details) {
    struct _jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!drag)
        return false;
    jdrag_clearactions(drag);
    // Either role lights the cell up as a target; itemDropped decides which of them writes a
    // colour.
    return jdrag_matchdragrole(drag, sym("attribute"), 1) || jdrag_matchdragrole(drag, sym("color"), 1);
}

void ColorCustomComponent::itemDragEnter(const SourceDetails &) {
    dragOver = true;
    repaint();
}

void ColorCustomComponent::itemDragExit(const SourceDetails &) {
    dragOver = false;
    repaint();
}

void ColorCustomComponent::itemDropped(const SourceDetails &details) {
    juce::Component::SafePointer<juce::Component> self(this);
    struct _jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    // Only a drag with the colour role and without the attribute role is written here. For others
    // the drop just clears the highlight.
    if (drag && !jdrag_matchdragrole(drag, sym("attribute"), 1) && jdrag_matchdragrole(drag, sym("color"), 1)) {
        qlong argc = 0;
        atom *argv = nullptr;
        if (object *source = jdrag_getobject(drag, 0);
            source && object_attr_getvalueof(source, sym("color"), &argc, &argv) == QERR_NONE && argc > 0) {
            jrgba c{};
            if (atoms_to_jrgba(argc, argv, &c) == QERR_NONE) {
                // The drop is one complete edit, so it gets its own begin and end. Each step calls
                // the client, hence the check before the next.
                notifyBegin();
                if (self != nullptr)
                    handleColorChange(&c);
                if (self != nullptr)
                    notifyEnd();
            }
        }
        // Freed whether or not the atoms made a colour, and before the check on self, because this
        // memory does not depend on the cell.
        if (argv)
            sysmem_freeptr(argv);
    }
    if (self == nullptr)
        return;
    dragOver = false;
    repaint();
}

// ---- the colour pop-up ----

void ColorCustomComponent::popUpColourSelector() {
    DataViewComponent *o = liveOwner();
    if (!o || !link)
        return;
    // Zero means no pop-up has hidden yet. After one hid at 10000 ms, a press at 10300 is ignored
    // and one at 10500 opens it.
    if (link->lasthidetime && juce::Time::currentTimeMillis() - link->lasthidetime < kReopenGuardMs)
        return;
    hidePopup(); // a pop-up that hid by itself is still held: free it first
    t_fillspec shown = fill;
    if (!isFill) {
        // A plain colour is handed over as a fill whose three colours are the same.
        shown.color = jrgba_from_juce_color(colour);
        shown.color1 = shown.color2 = shown.color;
    }
    colorWell = colorcomponentproxy_makewell(link, name_, isFill ? 1 : 0, &shown);
    if (!colorWell)
        return;
    // The click screen is given the link, whose clickinscreen method closes the pop-up on a click
    // outside it.
    o->addClickScreen(&link->ob);
    if (isFill) {
        object_method(colorWell, sym("set"), &fill, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1));
    } else {
        const jrgba c = jrgba_from_juce_color(colour);
        object_attr_setjrgba(colorWell, sym("color"), &c);
    }
    atom args[3];
    atom_setobj(args, colorWell);
    atom_setlong(args + 1, 0);
    atom_setlong(args + 2, isFill ? 8 : 0);
    colorPopup = static_cast<object *>(object_new_typed(sym("nobox"), sym("colorpopup"), 3, args));
    if (colorPopup) {
        // Registering lets the link hear the pop-up hide and be freed. It must happen before the
        // pop-up is shown.
        object_attach_byptr_register(link, colorPopup, sym("nobox"));
        // The pop-up is placed by the cell's rectangle in screen coordinates, passed as x, y,
        // width and height.
        const juce::Rectangle<int> at = getScreenBounds();
        atom show[6];
        atom_setobj(show, o->patcherView());
        atom_setobj(show + 1, o->patcherView());
        atom_setfloat(show + 2, at.getX());
        atom_setfloat(show + 3, at.getY());
        atom_setfloat(show + 4, at.getWidth());
        atom_setfloat(show + 5, at.getHeight());
        object_method_typed(colorPopup, sym("show"), 6, show, nullptr);
    }
    // Reset only now, because freeing the previous pop-up in hidePopup can set it. Left at 1, it
    // would make clickinscreen ignore clicks.
    link->popupfreed = 0;
    o->colourPopupCell = this;
    changeOpen = false;
    // If no pop-up could be made the cell does not show as open; the well stays until the next
    // hidePopup.
    popupOpen = colorPopup != nullptr;
    repaint();
}

// ---- what the link drives ----

bool ColorCustomComponent::notifyBegin() {
    if (changeOpen)
        return false;
    // Set before the table is told, so a nested call cannot send a second begin.
    changeOpen = true;
    if (DataViewComponent *o = liveOwner())
        o->notifyBeginChange(section_, row_, column_);
    return true;
}

void ColorCustomComponent::notifyEnd() {
    // An end without a begin is dropped. A transaction that ends just before the pop-up hides
    // therefore sends one end change, not two.
    if (!changeOpen)
        return;
    changeOpen = false;
    if (DataViewComponent *o = liveOwner())
        o->notifyEndChange(section_, row_, column_);
}

// Writes one value without any begin or end; the callers bracket it. The new colour is stored
// before the table is called, so a repaint during the call already shows it.
void ColorCustomComponent::handleColorChange(const jrgba *c) {
    atom values[4];
    atom_setfloat(values + 0, c->red);
    atom_setfloat(values + 1, c->green);
    atom_setfloat(values + 2, c->blue);
    atom_setfloat(values + 3, c->alpha);
    colour = juce_color_from_jrgba(c);
    juce::Component::SafePointer<juce::Component> self(this);
    if (DataViewComponent *o = liveOwner())
        o->setSectionCellValues(section_, row_, column_, 4, values);
    if (self != nullptr)
        repaint();
}

void ColorCustomComponent::handleGradientColorChange(const t_fillspec *spec, bool inTransaction) {
    if (!spec)
        return;
    // A plain colour cell takes just the first colour of the spec and ignores the rest.
    if (!isFill) {
        if (!inTransaction)
            notifyBegin();
        handleColorChange(&spec->color);
        if (!inTransaction)
            notifyEnd();
        return;
    }
    fill = *spec;
    // Outside a transaction each change is an edit of its own with its own pair. Inside one, the
    // link has already sent the begin and will send the end.
    if (!inTransaction)
        notifyBegin();
    if (dictionary *d = dictionary_new()) {
        fillspec_setdictionary(&fill, d);
        atom a;
        atom_setobj(&a, d);
        if (DataViewComponent *o = liveOwner())
            o->setSectionCellValues(section_, row_, column_, 1, &a);
        // The dictionary belongs to this method and lives just for the call above.
        object_free(d);
    }
    if (!inTransaction)
        notifyEnd();
    repaint();
}

void ColorCustomComponent::hidePopup() {
    DataViewComponent *o = liveOwner();
    if (object *popup = colorPopup) {
        // Cleared before anything is notified or freed, so a nested hidePopup finds no pop-up and
        // cannot free it twice.
        colorPopup = nullptr;
        if (o && o->colourPopupCell == this)
            o->colourPopupCell = nullptr;
        // A pop-up still shown hides as it goes: the link ends the open
        // change and arms the reopen guard, as when it hides by itself.
        if (popupOpen && link)
            colorcomponentproxy_notify(link, gensym("colorpopup"), gensym("popuphiding"), popup, nullptr);
        object_free(popup);
    }
    colorWell = nullptr;
    colorcomponentproxy_freewell(link); // the well lives as long as its pop-up
    // Looked up again, because the end change sent above runs client code that may have closed the
    // table.
    if ((o = liveOwner()))
        o->removeClickScreen();
}
