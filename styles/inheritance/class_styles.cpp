/*
** styles/inheritance/class_styles.cpp
** Object defaults and style-driven attributes as class registration sees
** them. The defaults store and the style getters come with the styles
** subsystem; until then no default is kept and no attribute follows a style.
*/
#include "styles/inheritance/class_styles.h"

extern "C" {

void defaults_register(qorclass *, object *) {}

qlong attribute_isstyleattr(object *) { return 0; }

} // extern "C"
