/*
** graphics/graphics_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Image resampling: a start-up and a shut-down step. */
void bitwrap_init();
void bitwrap_quit();

/* The image class "sketch_image", made by the object system's boot. */
void sketch_image_init();

} // extern "C"
