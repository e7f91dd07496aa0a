/*
** browser/results/photo_grid_content_component.cpp
** The tiles of a legacy photo grid: made from the owner's items, laid
** out, selected one at a time.
*/
#include "browser/results/photo_grid_content_component.h"

#include "browser/results/controller_questions.h"
#include "browser/results/photo_component.h"

#include "qor/attr.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds one tile per owner item and keeps the tiles in a grid of square cells. regenerate asks
// the owner for its items and calls addTile and layout for each; layout derives the columns and
// this component's own height from the given width. The selection is a single index, with -1 for
// none.
symbol *sym(const char *text) { return gensym(text); }

} // namespace

PhotoGridContentComponent::PhotoGridContentComponent(object *controller, object *owner, object *view)
    : controller_(controller), owner_(owner), view_(view) {}

PhotoGridContentComponent::~PhotoGridContentComponent() { tiles_.clear(true); }

// 239 pixels give 2 columns, 240 give 3 and 400 give 5. The result is at least 2, which layout
// relies on when it divides.
int PhotoGridContentComponent::columnsFor(int width) { return width < 240 ? 2 : width / kTileWidth; }

void PhotoGridContentComponent::layout(int width) {
    width_ = std::max(width, 0);
    columns_ = columnsFor(width_);
    const int n = tiles_.size();
    const int rows = n / columns_ + (n % columns_ ? 1 : 0);
    // At width 250 there are 3 columns, so 7 tiles need 3 rows and a height of 250, while each
    // tile is 83 pixels square. An empty grid is still 100 high.
    const int height = int(rows * (double(width_) / columns_));
    setSize(width_, std::max(height, 100));
    const int t = getWidth() / columns_;
    for (int i = 0; i < n; ++i)
        tiles_[i]->setBounds((i % columns_) * t, (i / columns_) * t, t, t);
}

void PhotoGridContentComponent::addTile(const char *filename, int16_t path) {
    auto *tile = new PhotoComponent(this, tiles_.size(), filename, path);
    tiles_.add(tile);
    addAndMakeVisible(tile);
}

void PhotoGridContentComponent::regenerate() {
    if (!owner_)
        return;
    // The old index would point into the new tiles, so the selection goes with them.
    selected_ = -1;
    tiles_.clear(true);
    const qlong count = qlong(object_method(owner_, sym("getnumitems")));
    method manages = object_getmethod(owner_, sym("photomanagecontent"));
    for (qlong i = 0; i < count; ++i) {
        auto *source = static_cast<symbol *>(object_method(owner_, sym("getitem_source"), qor::results::word(i)));
        char name[PATH_CHARS_MAX] = "";
        int16_t path = 0;
        // An owner that draws its items itself gets tiles with an empty name and path 0, and no
        // file is looked up.
        const bool managed = manages && reinterpret_cast<qlong (*)(object *)>(manages)(owner_) != 0;
        if (!managed && source && source->name) {
            // A source that does not resolve as a full path name is treated as a plain file name
            // and searched for.
            if (path_frompathname(source->name, &path, name) != QERR_NONE) {
                std::strncpy(name, source->name, 511);
                name[511] = 0;
                uint32_t type = 0;
                path = 0;
                locatefile_extended(name, &path, &type, nullptr, 0);
            }
        }
        addTile(name, path);
        layout(width_);
    }
}

void PhotoGridContentComponent::select(int index) {
    if (index == selected_)
        return;
    // The tile losing the selection and the one gaining it are both repainted; the range tests let
    // -1 through as no tile.
    if (selected_ >= 0 && selected_ < tiles_.size())
        tiles_[selected_]->repaint();
    selected_ = index;
    if (index >= 0 && index < tiles_.size())
        tiles_[index]->repaint();
}

void PhotoGridContentComponent::paint(juce::Graphics &g) {
    double rgba[4] = {0, 0, 0, 0};
    if (controller_ && object_attr_getdouble_array(controller_, sym("bgcolor"), 4, rgba) == 4)
        g.fillAll(juce::Colour::fromFloatRGBA(float(rgba[0]), float(rgba[1]), float(rgba[2]), float(rgba[3])));
}
