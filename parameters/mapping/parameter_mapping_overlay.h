/*
** parameters/mapping/parameter_mapping_overlay.h
** ParameterMappingOverlay: the transparent layer over a patcher view's
** canvas while mapping mode is on. It tints the boxes whose parameter can
** be mapped in the colour of the source type being mapped, outlines those
** whose parameter is switched off, marks the mapped ones, frames the box
** being learnt and dims the rest; a click chooses the box to learn for.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class BoxComponent;
class PatcherComponent;
struct _jrgb;

class ParameterMappingOverlay : public juce::Component {
public:
    explicit ParameterMappingOverlay(PatcherComponent *canvas);
    ~ParameterMappingOverlay() override;

    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    // Shown only while mapping: whoever adds the overlay cannot show it.
    void setVisible(bool shouldBeVisible) override;

    // The view heard "mappingenabled": the source type and its colour.
    void enableMapping(bool on, symbol *srctype, const _jrgb *rgb);
    // Fades in when turned on, out at once when turned off; otherwise
    // repaints.
    void updateVisibility(bool on);
    // Gives the box's parameter the learning focus; false when the box
    // has no parameter.
    bool enableLearningForBoxComponent(BoxComponent *box);

    juce::Colour getColour() const { return colour_; }
    symbol *getSourceType() const { return srctype_; }
    bool isEnabled() const { return enabled_; }

private:
    struct Found {
        BoxComponent *box = nullptr;
        object *view = nullptr;
    };
    // The box under the pointer, in this view or a view shown inside one
    // of its boxes.
    Found boxUnderMouse(juce::Point<int> screen);
    void showContextMenu(const Found &found, juce::Point<int> screen);
    bool enableBoxUnderMouse(const juce::MouseEvent &e);
    bool isTopView() const;

    // What painting found of each box, in the canvas's order: asked again
    // only when the box at that place, the type being mapped or the stamp
    // of the mapping facts changed (parameter_api_objectismappable and
    // isBoxMapped look a box up in several tables).
    struct Note {
        juce::Component::SafePointer<juce::Component> box;
        std::uint64_t stamp = 0;
        symbol *srctype = nullptr;
        unsigned facts = 0;
    };
    unsigned factsOf(object *patcher, BoxComponent *box);

    PatcherComponent *canvas_;
    std::vector<Note> notes_;
    juce::Colour colour_;
    symbol *srctype_;
    bool enabled_;
    bool showing_ = false;
};
