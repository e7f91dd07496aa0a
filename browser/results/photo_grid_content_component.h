/*
** browser/results/photo_grid_content_component.h
** The tiles of a legacy photo grid, laid out in columns (two below 240
** pixels, else one per 80), with a single selection.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PhotoComponent;

class PhotoGridContentComponent : public juce::Component {
public:
    static constexpr int kTileWidth = 80;

    PhotoGridContentComponent(object *controller, object *owner, object *view);
    ~PhotoGridContentComponent() override;

    // Columns for a viewport width.
    static int columnsFor(int width);
    // Lays out for the viewport width: own size and tile places.
    void layout(int width);
    void regenerate();

    void addTile(const char *filename, int16_t path);
    int getNumTiles() const { return tiles_.size(); }
    PhotoComponent *getTile(int index) const { return tiles_[index]; }
    int getColumns() const { return columns_; }
    int getSelected() const { return selected_; }
    void select(int index);

    object *getController() const { return controller_; }
    object *getOwner() const { return owner_; }
    object *getView() const { return view_; }

    void paint(juce::Graphics &g) override;

private:
    object *controller_;
    object *owner_;
    object *view_;
    int columns_ = 2;
    int selected_ = -1;
    int width_ = 0;
    juce::OwnedArray<PhotoComponent> tiles_;
};
