/*
** graphics/svg/drawable_remapper.h
** Recolouring a vector drawing: a copy in which chosen colours, or every
** visible colour, are replaced, so one icon serves every theme and state.
*/
#pragma once

#include "qor/dictionary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class DrawableRemapper {
public:
    /* Copies from the drawing, which it does not own. */
    explicit DrawableRemapper(const juce::Drawable *drawable);
    ~DrawableRemapper();
    DrawableRemapper(const DrawableRemapper &) = delete;
    DrawableRemapper &operator=(const DrawableRemapper &) = delete;

    void setDrawable(const juce::Drawable *drawable);
    /* Every plain colour that is not fully transparent becomes this one. */
    void setSingleMapColor(juce::Colour colour);
    /* The colour with exactly from's ARGB value becomes to; an earlier
       entry for that value is replaced. */
    void setMapColor(juce::Colour from, juce::Colour to);
    /* The colour becomes the fill of the dictionary (a fill dictionary,
       whose ownership passes here); the two numbers are not used. */
    void setMapDictionary(juce::Colour from, dictionary *fill, double unused1 = 0,
                          double unused2 = 0);
    /* Empties the colour map; single-colour mode stays as it is. */
    void clear();
    /* A deep copy with the colours replaced, owned by the caller; null
       without a drawing. */
    std::unique_ptr<juce::Drawable> createRemappedCopy() const;

private:
    struct FreeDictionary {
        void operator()(dictionary *d) const;
    };
    using Entry = std::unique_ptr<dictionary, FreeDictionary>;

    void remapChildren(juce::Drawable &drawable) const;
    void remapFill(juce::FillType &fill) const;

    const juce::Drawable *drawable_;
    bool singleColour_ = false;
    juce::Colour single_;
    std::map<uint32_t, Entry> map_;
};
