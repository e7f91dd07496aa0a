/*
** graphics/lookandfeel/rounded_path.h
** A rectangle with a chosen set of rounded corners, as one closed
** sub-path: push buttons joined to a neighbour keep that side square.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

/* Appends one closed sub-path, clockwise from the top-left. A rounded
   corner is a quarter ellipse of width and height 2 * cornerSize inside the
   rectangle; a square corner is the rectangle's own corner point. */
void createRoundedPath(juce::Path &path, float x, float y, float width, float height,
                       float cornerSize, bool roundTopLeft, bool roundTopRight,
                       bool roundBottomLeft, bool roundBottomRight);
