/*
** boxes/groups/box_groups.cpp
** The least form of box groups: a list of groups of boxes, kept free of
** boxes that went and of groups too small to be one.
*/
#include "boxes/groups/box_groups.h"

#include <algorithm>

namespace {

bool holds(const BoxGroups::Boxes &group, object *box) {
    return std::find(group.begin(), group.end(), box) != group.end();
}

} // namespace

// The first match is the only one, since create and append keep a box out of a second group. The
// pointer leads into groups_, so use it before the list changes.
const BoxGroups::Boxes *BoxGroups::group_of(object *box) const {
    for (const Boxes &g : groups_)
        if (holds(g, box))
            return &g;
    return nullptr;
}

qerr BoxGroups::create(const Boxes &boxes) {
    Boxes unique;
    for (object *box : boxes)
        if (box && !holds(unique, box))
            unique.push_back(box);
    // Nulls and repeats are gone by now, so {a, a, null} counts as one box and is refused.
    if (unique.size() < 2)
        return -1;
    for (object *box : unique)
        if (group_of(box))
            return -1;
    groups_.push_back(unique);
    return 0;
}

qerr BoxGroups::remove(const Boxes &boxes, Boxes *from) {
    const Boxes *first = boxes.empty() ? nullptr : group_of(boxes[0]);
    bool one = first != nullptr;
    for (object *box : boxes)
        one = one && group_of(box) == first;
    // Copied before the erasing below, which alters the group first points to; empty when the
    // boxes don't all share one group.
    if (from)
        *from = one ? *first : Boxes{};
    bool changed = false;
    for (object *box : boxes)
        for (Boxes &g : groups_)
            if (holds(g, box)) {
                std::erase(g, box);
                changed = true;
            }
    // Taking b from {a, b} leaves a alone, so the whole group goes and a is loose again.
    std::erase_if(groups_, [](const Boxes &g) { return g.size() < 2; });
    return changed ? 0 : -1;
}

// The boxes already grouped pick the target: with a group {a, b}, passing {a, x} makes it {a, b,
// x} and answers {x} in added.
qerr BoxGroups::append(const Boxes &boxes, Boxes *added) {
    const Boxes *target = nullptr;
    Boxes loose;
    for (object *box : boxes) {
        const Boxes *g = group_of(box);
        if (!g) {
            if (!holds(loose, box))
                loose.push_back(box);
        } else if (target && g != target)
            return -1;
        else
            target = g;
    }
    if (added)
        added->clear();
    if (!target || loose.empty())
        return -1;
    // target is const, so the group is found again by address to be written.
    for (Boxes &g : groups_)
        if (&g == target)
            g.insert(g.end(), loose.begin(), loose.end());
    if (added)
        *added = loose;
    return 0;
}

void BoxGroups::forget(object *box) {
    for (Boxes &g : groups_)
        std::erase(g, box);
    std::erase_if(groups_, [](const Boxes &g) { return g.size() < 2; });
}
