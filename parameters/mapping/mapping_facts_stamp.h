/*
** parameters/mapping/mapping_facts_stamp.h
** The stamp of what mapping shows of boxes: a count that moves on whenever
** a box's facts for the mapping overlay may have changed (a mapping made,
** changed or removed; a parameter registered, renamed, retyped or gone;
** parameter mode or visibility to mapping switched). The overlay keeps
** what it found of each box with the stamp it found it under, and asks
** again only when the stamp has moved. Any thread may move it.
*/
#pragma once

#include <cstdint>

namespace qor::mapping {

std::uint64_t facts_stamp();
void facts_changed();

} // namespace qor::mapping
