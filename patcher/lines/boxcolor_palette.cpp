/*
** patcher/lines/boxcolor_palette.cpp
** The legacy box-colour palette: the sixteen colours that line and box
** colours given as numbers come from.
*/
#include "qor/patchline.h"

namespace {

constexpr unsigned char palette[16][3] = {
    {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
    {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
    {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215},
};

unsigned channel16(double c) { return static_cast<unsigned>(c * 65535.0 + 0.5); }

} // namespace

extern "C" {

void set_jrgba_from_boxcolor_index(qlong number, jrgba *color) {
    if (!color)
        return;
    const unsigned char *rgb = palette[number >= 1 && number <= 16 ? number - 1 : 0];
    color->red = rgb[0] / 255.0;
    color->green = rgb[1] / 255.0;
    color->blue = rgb[2] / 255.0;
    color->alpha = 1.0;
}

qlong get_boxcolor_index_from_jrgba(const jrgba *color) {
    if (!color)
        return -1;
    for (qlong i = 0; i < 16; i++)
        if (channel16(color->red) == palette[i][0] * 257u &&
            channel16(color->green) == palette[i][1] * 257u &&
            channel16(color->blue) == palette[i][2] * 257u)
            return i;
    return -1;
}

} // extern "C"
