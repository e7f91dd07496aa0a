/*
** styles/inheritance/class_styles.cpp
** Object defaults and style-driven attributes as class registration sees
** them. The defaults store comes later; until then no default is kept.
*/
#include "styles/inheritance/class_styles.h"

extern "C" {


} // extern "C"
