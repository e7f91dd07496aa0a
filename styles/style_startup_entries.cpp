/*
** styles/style_startup_entries.cpp
** Start-up and shut-down entries of fonts, box colours, object defaults,
** swatches and the font panel: empty until the code they stand for is
** built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void fontinfo_init(void) {}
void fontmap_init(void) {}
void boxcolor_init(void) {}
void defaults_startup(void) {}
void defaults_shutdown(void) {}
void swatches_shutdown(void) {}
void fontpanel_shutdown(void) {}
void fontpanel_refresh(void) {}

} // extern "C"
