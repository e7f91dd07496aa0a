/*
** styles/inheritance/class_styles.h
** What class registration asks of styles and object defaults.
*/
#pragma once

#include "qor/class.h"
#include "qor/styles.h"

extern "C" {

/* Registers an attribute declared with "defaultname" with the object
   defaults, so that its default value can come from the user's defaults. */
void defaults_register(qorclass *c, object *attr);

} // extern "C"
