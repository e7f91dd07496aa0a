/*
** graphics/lookandfeel/qor_look_and_feel.cpp
** The least application look and feel.
*/
#include "graphics/lookandfeel/qor_look_and_feel.h"

QorLookAndFeel::QorLookAndFeel() = default;

QorLookAndFeel::~QorLookAndFeel() = default;
