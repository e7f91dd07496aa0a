/*
** styles/inheritance/class_styles.h
** What class registration asks of styles and object defaults.
*/
#pragma once

#include "qor/class.h"
#include "qor/styles.h"

extern "C" {

} // extern "C"
