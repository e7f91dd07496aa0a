/*
** midiaudio/midiaudio_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "midiaudio/midiaudio_entries.h"

#include "midiaudio/audio/jaudiowrapper.h"
#include "midiaudio/plugins/jpluginwrapper.h"
#include "midiaudio/sequencing/jmidifile.h"
#include "midiaudio/soundfiles/jsoundfile.h"

#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/midi/midi_seams.h"
#include "midiaudio/setup/midisetup.h"

#include "core/hooks/install.h"
#include "parameters/mapping/mapping_hooks.h"
#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/application/application_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>


// The one list of this folder's classes, in the order they are made.
void midiaudio_initclasses() {
    static constexpr void (*classes[])() = {
        bendin_initclass,
        bendout_initclass,
        ctlin_initclass,
        ctlout_initclass,
        midiformat_initclass,
        midiin_initclass,
        notein_initclass,
        noteout_initclass,
        midiparse_initclass,
        midiout_initclass,
        pgmin_initclass,
        pgmout_initclass,
        polyin_initclass,
        polyout_initclass,
        rtin_initclass,
        sysexin_initclass,
        touchin_initclass,
        touchout_initclass,
        midiseq_initclass,
        follow_initclass,
    };
    for (auto initclass : classes)
        initclass();
}

// The classes the audio engine makes by name, made with the patcher API's
// classes so that they exist before the engine is loaded, and the MIDI file
// class, a patcher interface class too.
void midiaudio_wrapper_initclasses() {
    jaudiowrapper_initclass();
    jpluginwrapper_initclass();
    jsoundfile_initclass();
    jmidifile_initclass();
}

namespace {

constexpr qor::StartupEntry midiaudio_steps[] = {
    {"avauthchecker_init", avauthchecker_init},
    {"midiaudio_initclasses", midiaudio_initclasses},
};

void midiaudio_install_hooks() {
    qor::startup_entries_add(midiaudio_steps, std::size(midiaudio_steps));
    qor::dragdrop_hooks().soundfile_info = soundfile_info;
    qor::patchers_hooks().wrapper_initclasses = midiaudio_wrapper_initclasses;
    qor::midi::install_scheduler_seams();
    qor::application_hooks().midi_setup = qor::midi::sysmidi_setup;
    qor::application_hooks().midi_listinfo = qor::midi::sysmidi_listinfo;
    qor::MappingHooks &mapping = qor::mapping_hooks();
    mapping.has_outgoing_mapping = sysmidi_has_outgoing_mapping;
    mapping.numoutports = sysmidi_numoutports;
    mapping.indextoport = [](qlong index) { return sysmidi_indextoport(index, 0); };
    mapping.sendbytes = sysmidi_sendbytes;
    mapping.openports = [] { sysmidi_openports(nullptr); };
}

} // namespace

QOR_INSTALL_HOOKS(midiaudio_install_hooks);
