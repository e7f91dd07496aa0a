/*
** browser/results/photo_grid2_content_component.h
** The tiles of a "photogrid" box in one view, in display order, laid out
** in columns (two below 101 pixels, else one per "itemsize"), with their
** selection, the tile whose preview plays, and the image of a drag of
** every selected tile. Tiles of the cache are lent to it and go back to
** the cache when it clears or goes; tiles it made itself it deletes.
*/
#pragma once

#include "browser/results/photogrid_record.h"
#include "browser/results/tile_selection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Photo2Component;

class PhotoGrid2ContentComponent : public juce::Component {
public:
    PhotoGrid2ContentComponent(t_photogrid *box, object *view);
    ~PhotoGrid2ContentComponent() override;

    // Columns for a viewport width and an "itemsize"; the content height
    // for a number of tiles.
    static int columnsFor(int width, qlong itemsize);
    static int heightFor(int tiles, int width, int columns);
    // Where the pressed tile lies in the image of a drag of the selected
    // tiles (indices in `columns` columns, tile size t).
    static juce::Point<int> dragOffset(const juce::SparseSet<int> &selected, int pressed, int columns, int t);

    void layout(int width);

    // A tile of the cache, taken from the grid that showed it before.
    void addCached(Photo2Component *tile);
    // A tile for a file added by name or dropped: this grid owns it.
    void addOwned(const char *filename, int16_t path);
    // Every tile leaves (the cache's go back to it); the selection, the
    // last selected and the previewing tile are cleared.
    void clear();
    // The tile leaves this grid for another or for none: its place stays
    // empty, so the indices still name the results they were made from.
    void forget(Photo2Component *tile);

    int getNumTiles() const { return int(tiles_.size()); }
    Photo2Component *getTile(int index) const;
    int getColumns() const { return columns_; }
    int getTileSize() const { return columns_ > 0 ? getWidth() / columns_ : 0; }
    t_photogrid *getBox() const { return box_; }
    object *getView() const { return view_; }
    void forgetBox() { box_ = nullptr; }

    TileSelection &getSelection() { return selection_; }
    // A press of a tile selected by its modifier keys; repaints on change.
    void selectByModifiers(int index, juce::ModifierKeys mods);
    void setSelected(const juce::SparseSet<int> &indices);

    int getPreviewing() const { return previewing_; }
    // The tile whose preview now plays; the one before stops.
    void setPreviewing(int index);
    void repaintPreview();

    // The pointer entered a tile.
    void tileEntered(int index);
    // The image of a drag of every selected tile in their grid places and
    // the pressed tile's place in it.
    juce::Image dragImage(int pressed, juce::Point<int> &offset);
    // The part of the grid its viewport shows.
    juce::Rectangle<int> visibleArea() const;

    void paint(juce::Graphics &g) override;

private:
    void place(int from);

    t_photogrid *box_;
    object *view_;
    int columns_ = 2;
    int placedSize_ = -1; // the tile size the tiles were placed at
    int placed_ = 0;      // tiles placed at it
    std::vector<Photo2Component *> tiles_;
    std::vector<std::unique_ptr<Photo2Component>> owned_;
    TileSelection selection_;
    int previewing_ = -1;
};
