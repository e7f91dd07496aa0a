/*
** patcherview/canvas/patcher_content_component.h
** What the viewport of a canvas scrolls: it paints the patcher's
** background (colours, device area, grid from a cached tile), draws the
** rubber band and the drop frame over everything, holds the view's
** keyboard focus and hands every pointer and key event to the patcher
** component.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherContentComponent : public juce::Component, public juce::TooltipClient {
public:
    // Grid spacings the tile is made for, in component pixels: below the
    // least a tile would hold millions of cells, above the most it would
    // take more memory than a screen; neither draws a grid.
    static constexpr double least_grid_spacing = 2.0;
    static constexpr double most_grid_spacing = 2048.0;
    // The tile spans about this many pixels in each direction.
    static constexpr double grid_tile_span = 512.0;
    // The largest canvas size of a device area drawn.
    static constexpr double device_area_limit = 1.0e7;

    // The patcher's "devicewidth", "deviceheight" and "openrect" size as
    // they are drawn: a value that is not finite or lies outside
    // 0 .. device_area_limit (the open rectangle's position within
    // -limit .. limit) is clamped into range, 0 for one that is not a
    // number. False when any value had to be clamped; the patcher keeps
    // its own values.
    struct DeviceArea {
        double width = 0, height = 0, open_width = 0, open_height = 0;
    };
    static bool readDeviceArea(object *patcher, DeviceArea &area);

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
    // The toolkit's tooltip clients have no such slots: nothing calls
    // these yet. The delay and the tip's bounds are the patcher
    // component's once it answers them; until then the toolkit's default
    // delay (milliseconds) and the bounds as given.
    int getDelayBeforeTipAppears();
    void updateTooltipBounds(const juce::String &text, juce::Point<int> position,
                             juce::Rectangle<int> area, juce::Rectangle<int> &bounds);

    // Tab and Shift-Tab: the patcher's focus chain (both traversers).
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    void paintGridWithTiledImage(juce::Graphics &g);
    // Rebuilds the grid tile when spacing (at the zoom), mode or colour
    // changed; a spacing outside the least and most above makes no tile.
    void makeGridBrushImageCurrent();

    // The cached tile and what it was made for (tests, bench).
    const juce::Image &getGridImage() const { return grid_image_; }
    double getGridSpacingX() const { return grid_x_; }
    double getGridSpacingY() const { return grid_y_; }
    double getGridErrorX() const { return error_x_; }
    double getGridErrorY() const { return error_y_; }
    int gridTilesMade() const { return tiles_made_; }

private:
    juce::Colour editingBackground() const;
    void paintLocked(juce::Graphics &g);
    void paintUnlocked(juce::Graphics &g);
    // The device area in this component's pixels, from the canvas origin;
    // the whole component when the patcher sets no size.
    juce::Rectangle<int> deviceArea(juce::Point<int> origin);
    void drawOutline(juce::Graphics &g, juce::Rectangle<int> r);
    void paintDropFrame(juce::Graphics &g);
    void drawGridTile(juce::Colour background);

    PatcherComponent *canvas_;
    juce::Image grid_image_;
    double grid_x_ = 0, grid_y_ = 0;
    double error_x_ = 0, error_y_ = 0;
    juce::Colour grid_colour_{juce::Colours::white};
    bool grid_lines_ = false;
    int tiles_made_ = 0;
};
