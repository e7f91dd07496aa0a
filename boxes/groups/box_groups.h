/*
** boxes/groups/box_groups.h
** Box groups in their least form: sets of at least two boxes that move
** and select together, none of them in two groups. A view keeps one
** BoxGroups for its patcher; every change answers 0 when it was made.
*/
#pragma once

#include "qor/types.h"

#include <vector>

class BoxGroups {
public:
    using Boxes = std::vector<object *>;

    // A new group of the boxes: -1 for fewer than two or a box in a group.
    qerr create(const Boxes &boxes);
    // Takes the boxes out of their groups; a group left with fewer than two
    // boxes ends. When every box came from one group, *from holds its boxes
    // as they were. -1 when no box was in a group.
    qerr remove(const Boxes &boxes, Boxes *from);
    // Adds the ungrouped boxes to the one group the others belong to;
    // *added holds those added. -1 unless exactly one group is named and
    // something was added.
    qerr append(const Boxes &boxes, Boxes *added);
    // The group holding the box, or none.
    const Boxes *group_of(object *box) const;
    // Forgets a box that is gone; its group ends when too small.
    void forget(object *box);
    size_t size() const { return groups_.size(); }

private:
    std::vector<Boxes> groups_;
};
