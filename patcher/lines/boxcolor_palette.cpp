/*
** patcher/lines/boxcolor_palette.cpp
** The legacy box-colour palette: the sixteen colours that line and box
** colours given as numbers come from; and the older 48-colour table of
** 16-bit channels that colour-index attributes still name.
*/
#include "qor/patchline.h"

#include "qor/colors.h"
#include "qor/post.h"

#include <cstdint>

namespace {

constexpr unsigned char palette[16][3] = {
    {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
    {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
    {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215},
};

// Red, green, blue of 0..0xFFFF each.
constexpr uint16_t legacy_palette[48][3] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0xCE00, 0x9C00, 0x6300},
    {0xFFFF, 0x6666, 0x3333}, {0x2900, 0xCC00, 0x8D00}, {0x0000, 0xBBBB, 0x0000},
    {0x3100, 0x9C00, 0x6300}, {0x3333, 0x6666, 0x6666}, {0x9999, 0xFFFF, 0xFFFF},
    {0x0000, 0x9999, 0xFFFF}, {0x0000, 0x0000, 0xDDDD}, {0x3333, 0x0000, 0x9999},
    {0xC300, 0xB600, 0xD100}, {0x9999, 0x9999, 0xFFFF}, {0x6666, 0x6666, 0xCCCC},
    {0x3333, 0x3333, 0x6666}, {0xFFFF, 0x5D00, 0xD700}, {0x9999, 0x0000, 0x6666},
    {0x9999, 0x6666, 0x9999}, {0xFFFF, 0xFFFF, 0xCCCC}, {0xEEEE, 0xEEEE, 0xEEEE},
    {0xDDDD, 0xDDDD, 0xDDDD}, {0xCCCC, 0xCCCC, 0xCCCC}, {0xBBBB, 0xBBBB, 0xBBBB},
    {0xAAAA, 0xAAAA, 0xAAAA}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777},
    {0x5555, 0x5555, 0x5555}, {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222},
    {0x1111, 0x1111, 0x1111}, {0xFFFF, 0xBE00, 0x9D00}, {0xFFFF, 0xE500, 0x1800},
    {0xDDDD, 0x0000, 0x0000}, {0xFFFF, 0x9999, 0x9999}, {0x9C00, 0xB500, 0xFFFF},
    {0xFFFF, 0x8B00, 0xD700}, {0x6300, 0x9C00, 0x9C00}, {0xCE00, 0x8E00, 0x8E00},
    {0x7000, 0x1C69, 0x4D6B}, {0x8000, 0x3F6E, 0x394F}, {0x7657, 0x8DDD, 0x6C79},
    {0x534F, 0x5900, 0x2AB8}, {0x5586, 0x8653, 0x9000}, {0xD000, 0x8F22, 0x26B0},
    {0x8E00, 0x6DBF, 0xCDDD}, {0xBDDD, 0xA37C, 0xB0C9}, {0x5EB3, 0xCDDD, 0xCDDD},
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

void set_jrgba_from_palette_index(qlong index, jrgba *color) {
    if (!color)
        return;
    // An index outside the table gives its first colour, white, as the
    // box-colour numbers do.
    const uint16_t *rgb = legacy_palette[index >= 0 && index < 48 ? index : 0];
    color->red = rgb[0] / 65535.0;
    color->green = rgb[1] / 65535.0;
    color->blue = rgb[2] / 65535.0;
    color->alpha = 1.0;
}

void palette_getcolor(void *, qlong index, t_boxcolor *color) {
    if (!color)
        return;
    // Old callers pass numbers straight from patches: a wrong one must not
    // read past the table.
    if (index < 0 || index >= 48) {
        error("palette_getcolor: no colour %lld in the 48-colour palette", (long long)index);
        return;
    }
    *color = {legacy_palette[index][0], legacy_palette[index][1], legacy_palette[index][2]};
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
