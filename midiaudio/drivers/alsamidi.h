/*
** midiaudio/drivers/alsamidi.h
** The built-in driver "alsamidi", made by the layer when no "mididrivers"
** folder supplies one.
*/
#pragma once

namespace qor::midi {

void alsamidi_initclass();

} // namespace qor::midi
