/*
** styles/styles_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Fonts, box colours, object defaults, swatches and the font panel. */
void fontinfo_init();
void fontmap_init();
void boxcolor_init();
void defaults_startup();
void defaults_shutdown();
void swatches_shutdown();
void fontpanel_shutdown();
void fontpanel_refresh();

} // extern "C"
