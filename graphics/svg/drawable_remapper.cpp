/*
** graphics/svg/drawable_remapper.cpp
** The remapper walks a deep copy of the drawing: every shape's fill and
** stroke that is a plain colour is looked up, and composites are walked
** the same way.
*/
#include "graphics/svg/drawable_remapper.h"
#include "graphics/paint/paint.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"

// Makes recoloured deep copies of a drawing it only points at, so that drawing must be alive
// whenever a copy is made. Colours are set up first, either as one colour for all or as a map from
// ARGB values to fill dictionaries which the map owns. createRemappedCopy then copies the drawing
// and recurses through the children, passing each shape's fill and stroke through remapFill.
void DrawableRemapper::FreeDictionary::operator()(dictionary *d) const {
    if (d)
        object_free(d);
}

DrawableRemapper::DrawableRemapper(const juce::Drawable *drawable) : drawable_(drawable) {}

DrawableRemapper::~DrawableRemapper() = default;

void DrawableRemapper::setDrawable(const juce::Drawable *drawable) { drawable_ = drawable; }

void DrawableRemapper::setSingleMapColor(juce::Colour colour) {
    singleColour_ = true;
    single_ = colour;
}

void DrawableRemapper::setMapColor(juce::Colour from, juce::Colour to) {
    dictionary *d = dictionary_new();
    if (!d)
        return;
    atom rgba[4];
    atom_setfloat(rgba, to.getFloatRed());
    atom_setfloat(rgba + 1, to.getFloatGreen());
    atom_setfloat(rgba + 2, to.getFloatBlue());
    atom_setfloat(rgba + 3, to.getFloatAlpha());
    dictionary_appendatoms(d, gensym("color"), 4, rgba);
    dictionary_appendsym(d, gensym("type"), gensym("color"));
    // The map takes the dictionary over here, so it is not freed in this method.
    setMapDictionary(from, d);
}

void DrawableRemapper::setMapDictionary(juce::Colour from, dictionary *fill, double, double) {
    if (!fill)
        return;
    // Assigning frees the dictionary an earlier call stored under this key. Alpha is part of the
    // key, so an entry for opaque red does not match half-transparent red.
    map_[from.getARGB()] = Entry(fill);
}

void DrawableRemapper::clear() { map_.clear(); }

std::unique_ptr<juce::Drawable> DrawableRemapper::createRemappedCopy() const {
    if (!drawable_)
        return nullptr;
    std::unique_ptr<juce::Drawable> copy = drawable_->createCopy();
    if (copy)
        remapChildren(*copy);
    return copy;
}

void DrawableRemapper::remapFill(juce::FillType &fill) const {
    if (!fill.isColour())
        return;
    // Single-colour mode wins: the map is not consulted while it is on.
    if (singleColour_) {
        // Invisible parts stay invisible: they often mark an icon's bounds.
        if (fill.colour.getAlpha() != 0)
            fill = juce::FillType(single_);
        return;
    }
    const auto found = map_.find(fill.colour.getARGB());
    if (found != map_.end())
        jgraphics_filltype_from_dictionary(found->second.get(), 0, 0, 100, 100, fill);
}

void DrawableRemapper::remapChildren(juce::Drawable &drawable) const {
    for (juce::Component *child : drawable.getChildren()) {
        if (auto *shape = dynamic_cast<juce::DrawableShape *>(child)) {
            // getFill gives read-only access, so a copy is changed and then set back.
            juce::FillType fill = shape->getFill();
            remapFill(fill);
            shape->setFill(fill);
            juce::FillType stroke = shape->getStrokeFill();
            remapFill(stroke);
            shape->setStrokeFill(stroke);
        } else if (auto *inner = dynamic_cast<juce::Drawable *>(child)) {
            remapChildren(*inner);
        }
    }
}
