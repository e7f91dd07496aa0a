/*
** dataview/table/color_custom_component.cpp
** The colour cell's value changes and its pop-up's closing, as its
** colour-cell link drives them.
*/
#include "dataview/table/color_custom_component.h"
#include "dataview/table/colorcomponentproxy.h"
#include "dataview/table/data_view_component.h"
#include "styles/fills/fills.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/registry.h"

ColorCustomComponent::ColorCustomComponent(DataViewComponent *o, void *s, int r, int c, bool fillCell)
    : owner(o), section(s), row(r), column(c), isFill(fillCell) {
    // The link's class has to be registered before a link can be made. The link holds a plain
    // pointer back to this cell, which the destructor clears.
    colorcomponentproxy_initclass();
    link = colorcomponentproxy_new(this);
}

ColorCustomComponent::~ColorCustomComponent() {
    // Runs first because hidePopup still needs the link to free the well.
    hidePopup();
    if (link) {
        link->cell = nullptr; // notifications arriving while it goes reach nothing
        object_free(link);
    }
}

// The answer tells a caller whether it opened the change; a nested call gets false and sends
// nothing.
bool ColorCustomComponent::notifyBegin() {
    if (changeOpen)
        return false;
    if (owner)
        owner->notifyBeginChange(section, row, column);
    changeOpen = true;
    return true;
}

void ColorCustomComponent::notifyEnd() {
    if (!changeOpen)
        return;
    if (owner)
        owner->notifyEndChange(section, row, column);
    changeOpen = false;
}

// Writes red, green, blue and alpha as four floats in that order. It sends no begin or end change,
// so the caller has to bracket it.
void ColorCustomComponent::handleColorChange(const jrgba *colour) {
    atom values[4];
    atom_setfloat(values + 0, colour->red);
    atom_setfloat(values + 1, colour->green);
    atom_setfloat(values + 2, colour->blue);
    atom_setfloat(values + 3, colour->alpha);
    if (owner)
        owner->setSectionCellValues(section, row, column, 4, values);
    repaint();
}

void ColorCustomComponent::handleGradientColorChange(const t_fillspec *spec, bool inTransaction) {
    if (!spec)
        return;
    // A plain colour cell takes only the solid colour out of the fill. Inside a transaction the
    // caller has already opened the change and will close it.
    if (!isFill) {
        if (!inTransaction)
            notifyBegin();
        handleColorChange(&spec->color);
        if (!inTransaction)
            notifyEnd();
        return;
    }
    fill = *spec;
    if (!inTransaction)
        notifyBegin();
    // The dictionary lives only for this call, so the client must copy what it wants to keep
    // before the set returns.
    if (dictionary *d = dictionary_new()) {
        fillspec_setdictionary(&fill, d);
        atom a;
        atom_setobj(&a, d);
        if (owner)
            owner->setSectionCellValues(section, row, column, 1, &a);
        object_free(d);
    }
    if (!inTransaction)
        notifyEnd();
    repaint();
}

void ColorCustomComponent::hidePopup() {
    if (object *popup = colorPopup) {
        // The pointer is cleared before the free, so a call that comes back here while the pop-up
        // is going does not free it twice.
        colorPopup = nullptr;
        object_free(popup);
    }
    colorcomponentproxy_freewell(link); // the well lives as long as its pop-up
    if (owner)
        owner->removeClickScreen();
}
