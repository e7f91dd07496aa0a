/*
** windows/auxiliary/popup_holder_window.h
** The pop-over's desktop window under the name the colour pop-up's
** callers know it by.
*/
#pragma once

#include "windows/auxiliary/jpopupholder_component.h"

using PopupHolderWindow = JPopupHolderComponent;
