/*
** patcherview/canvas/patcher_content_component.h
** What the viewport of a canvas scrolls: it paints the patcher's
** background (colours, device area, grid from a cached tile), draws the
** rubber band and the drop frame over everything, holds the view's
** keyboard focus and hands every pointer and key event to the patcher
** component.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherContentComponent : public juce::Component, public juce::TooltipClient {
public:
    explicit PatcherContentComponent(PatcherComponent *canvas);
    ~PatcherContentComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    juce::String getTooltip() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    void paintGridWithTiledImage(juce::Graphics &g);
    // Rebuilds the grid tile when spacing (at the zoom), mode or colour
    // changed; a spacing below 2 pixels makes no tile.
    void makeGridBrushImageCurrent();

    // The cached tile and what it was made for (tests, bench).
    const juce::Image &getGridImage() const { return grid_image_; }
    double getGridSpacingX() const { return grid_x_; }
    double getGridSpacingY() const { return grid_y_; }
    int gridTilesMade() const { return tiles_made_; }

private:
    PatcherComponent *canvas_;
    juce::Image grid_image_;
    double grid_x_ = 0, grid_y_ = 0;
    double error_x_ = 0, error_y_ = 0;
    juce::Colour grid_colour_{juce::Colours::white};
    bool grid_lines_ = false;
    int tiles_made_ = 0;
};
