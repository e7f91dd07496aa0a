/*
** objects/chooser/playlist_root_item.h
** The hidden root of a playlist tree: index -1, holding a row for each of
** the owner's items; drops on it land in the empty space below the rows.
*/
#pragma once

#include "objects/chooser/playlist_item.h"

class PlaylistRootItem : public PlaylistItem {
public:
    PlaylistRootItem(PlaylistComponent *component, object *owner, object *view)
        : PlaylistItem(component, owner, view, -1) {}
    bool mightContainSubItems() override { return true; }
};
