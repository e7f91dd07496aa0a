/*
** midiaudio/drivers/alsamidi.h
** The built-in driver "alsamidi" over the ALSA sequencer, made by the
** layer when no "mididrivers" folder supplies one: a port for every
** subscribable port of other programs, the ports "from Qor 1" and
** "to Qor 1" that other programs connect to, and the port list kept
** current as devices come and go.
*/
#pragma once

#include "platform/alsa_seq/seq_client.h"

#include <memory>
#include <string>

namespace qor::midi {

void alsamidi_initclass();

// How the driver reaches a sequencer; a stand-in replaces it where the
// machine has none. Null with the reason in `error` when there is none.
using SeqClientOpener = std::unique_ptr<platform::SeqClient> (*)(std::string &error);
SeqClientOpener &alsamidi_client_opener();

} // namespace qor::midi
