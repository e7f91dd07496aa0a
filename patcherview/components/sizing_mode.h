/*
** patcherview/components/sizing_mode.h
** Which edges a sizing drag changes, and where on a box's outline a
** sizing handle sits: clockwise from the top-left corner.
*/
#pragma once

enum SizingMode : int {
    SIZING_TOPLEFT = 0,
    SIZING_TOP = 1,
    SIZING_TOPRIGHT = 2,
    SIZING_RIGHT = 3,
    SIZING_BOTTOMRIGHT = 4,
    SIZING_BOTTOM = 5,
    SIZING_BOTTOMLEFT = 6,
    SIZING_LEFT = 7,
    SIZING_NONE = 9 // no sizing runs
};
