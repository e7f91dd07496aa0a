/*
** objects/widgets/color_well_component.h
** The view of a "colorwell" box: its colour as a round swatch, or its
** preview drawing ("cp_<name>.svg") with black recoloured to the colour
** (two halves over black and white for a colour that is not opaque, the
** fill for a fill well) and white to a colour set off from the ground.
** A press left of two thirds of its width darkens it; a release opens the
** colour pop-up unless one closed in the last 500 ms; a drag carries the
** box. Main thread only.
*/
#pragma once

#include "graphics/svg/drawable_remapper.h"

#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ColorWellComponent : public juce::Component {
public:
    explicit ColorWellComponent(object *well);
    ~ColorWellComponent() override;

    // Set while the pop-up or the colour panel serves the well.
    void setHighlight(bool on);
    bool getHighlight() const { return highlight_; }
    // The fill the swatch shows.
    void setFill(const t_fillspec &fill);
    bool hasPreview() const { return preview_ != nullptr; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

private:
    juce::Colour shownColour() const;
    void paintPreview(juce::Graphics &, juce::Colour colour, float s);
    void mapAtSize(juce::Colour from, dictionary *fill, float size);

    object *well_;
    bool highlight_ = false;
    bool pressed_ = false;
    float pressX_ = 0;
    symbol *previewName_ = nullptr;
    const juce::Drawable *preview_ = nullptr; // the cache's
    std::unique_ptr<DrawableRemapper> remapper_;
    juce::Colour background_;
    t_fillspec fill_{};
};
