/*
** browser/results/photo_grid2_component.h
** A "photogrid" box in one view: a viewport over its tiles, laid out
** again whenever its width changes.
*/
#pragma once

#include "browser/results/photogrid_record.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PhotoGrid2ContentComponent;

class PhotoGrid2Component : public juce::Viewport {
public:
    PhotoGrid2Component(t_photogrid *box, object *view);
    ~PhotoGrid2Component() override;

    PhotoGrid2ContentComponent &getContent() { return *content_; }
    void layout();
    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}

private:
    t_photogrid *box() const;

    std::unique_ptr<PhotoGrid2ContentComponent> content_;
};
