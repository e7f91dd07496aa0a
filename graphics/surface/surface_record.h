/*
** graphics/surface/surface_record.h
** The surface record. A surface owns a toolkit image, wraps an image it
** was given or caller memory, or (around a graphics object a component
** lends to its paint call) has no image, only that graphics object and the
** size of the area being painted.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct _jsurface {
    juce::Image image;                  // empty around a borrowed graphics object
    juce::Graphics *graphics = nullptr; // made by the first context on an image
    uint8_t owns_graphics = 0;          // deleted with the surface when set
    double logical_width = 0;           // the painted area around a borrowed graphics
    double logical_height = 0;
    double device_offset_x = 0;
    double device_offset_y = 0;
    int32_t references = 1;
    symbol *key = nullptr;                     // its key in the shared table, or null
    juce::Image::BitmapData *lock = nullptr;   // the current pixel lock, or null
    uint8_t lock_writes = 0;                   // the lock may have changed pixels
};
