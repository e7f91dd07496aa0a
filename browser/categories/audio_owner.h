/*
** browser/categories/audio_owner.h
** The audio owner "browser_audio": sound files of the content index with
** their metadata, narrowed by length with a range slider and its
** duration labels, the include-built-in option, and a play button a row
** that auditions the file through the preview player.
*/
#pragma once

#include "qor/types.h"

#include <string>

namespace qor::owners {

class PreviewPlayer;

// Durations in milliseconds a slider step stands for, top (short) to
// bottom; the last entry is no bound at all.
constexpr int kDurationSteps = 129;
extern const double kDurationMap[kDurationSteps];

// The text of the duration label of map entry i.
std::string duration_label(int i);

// The lower and upper slider values every new audio owner starts from:
// the last ones chosen in any of them.
extern qlong g_audio_lorange, g_audio_hirange;

// The owner's class with its preference and "bbbang", registered under
// "browser_audio".
void audio_categoryowner_initclass();

// The player an owner made with its first preview button, or null.
PreviewPlayer *audio_owner_player(object *owner);

} // namespace qor::owners
