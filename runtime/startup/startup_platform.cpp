/*
** runtime/startup/startup_platform.cpp
** What start-up asks of the platform: the keys held at launch (safe
** mode), the packed version, the audio-engine library and standalone
** mode.
*/
#include "core/utilities/c_edge.h"
#include "platform/processes/framework_bundle.h"
#include "platform/system/os_facts.h"
#include "runtime/startup/startup_internal.h"
#include "qor/legacy.h"
#include "qor/post.h"
#include "qor/startup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

qor::ModifierReader modifier_reader = nullptr;
void *audio_engine = nullptr;

// The system's modifier word as the safe-mode test reads it.
constexpr uint32_t kShiftBit = 0x0200;
constexpr uint32_t kOptionBit = 0x0800;
constexpr uint32_t kControlBit = 0x1000;

uint32_t read_toolkit_modifiers() {
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    const juce::ModifierKeys keys = juce::ModifierKeys::getCurrentModifiersRealtime();
    uint32_t word = 0;
    if (keys.isShiftDown())
        word |= kShiftBit;
    if (keys.isAltDown())
        word |= kOptionBit;
    if (keys.isCtrlDown())
        word |= kControlBit;
    return word;
}

// The program's frameworks folder, the API framework's too; empty when
// there is none.
std::string frameworks_folder() {
    std::error_code ec;
    const std::string folder = qor::platform::frameworks_folder();
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

} // namespace

namespace qor {

void *&audio_engine_bundle() { return audio_engine; }

std::string application_folder() {
    const std::string exe = platform::executable_path();
    return exe.empty() ? std::string(".") : std::filesystem::path(exe).parent_path().string();
}

bool safemode_selected(uint32_t modifiers) { return (modifiers & kSafeModeMask) == kSafeModeMask; }

ModifierReader startup_set_modifier_reader(ModifierReader reader) {
    ModifierReader previous = modifier_reader;
    modifier_reader = reader;
    return previous;
}

uint16_t pack_version(const char *text, bool standalone) {
    int major = 0, minor = 0, fix = 0;
    uint32_t packed = 0;
    if (text && *text && std::strlen(text) <= 64 &&
        std::sscanf(text, "%d.%d.%d", &major, &minor, &fix) >= 1)
        packed = (static_cast<uint32_t>(major) << 8 | static_cast<uint32_t>(minor) << 4 |
                  static_cast<uint32_t>(fix)) &
                 0xffff;
    if (packed == 0)
        packed = 0x812;
    if (standalone)
        packed += 0x4000;
    return static_cast<uint16_t>(packed);
}

} // namespace qor

extern "C" {

void detect_safemode(void) {
    const uint32_t word = modifier_reader ? modifier_reader() : read_toolkit_modifiers();
    if (!qor::safemode_selected(word))
        return;
    g_qor_safemode = 1;
    poststring("Qor: safemode enabled\n");
}

int16_t get_qorversion(void) {
    // This platform has no bundle version to read; the application's own
    // version stands in for it.
    g_qor_version = static_cast<int16_t>(qor::pack_version(nullptr, g_qor_singleplay != 0));
    return g_qor_version;
}

void ad_load(void) {
    qor::edge([&] {
        const std::string folder = frameworks_folder();
        // No frameworks folder: no audio engine is installed with this
        // program, which is how it ships; the system log notes it. One that
        // is there but cannot be loaded is the console's to tell.
        if (folder.empty()) {
            cpost("unable to get frameworks URL to load audio lib!");
            return;
        }
        const std::string library = folder + "/QorAudioAPI.framework/QorAudioAPI";
        void *bundle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!bundle) {
            poststring("unable to create bundle for audio lib!");
            return;
        }
        audio_engine = bundle;
        auto init = reinterpret_cast<void (*)(qlong)>(dlsym(bundle, "z_sysinit"));
        if (!init) {
            poststring("unable to get init function from audio lib!");
            return;
        }
        init(0);
    });
}

qlong single_check(void) { return 0; }

void single_open(void) {}

void single_filename(char *buffer) {
    if (buffer)
        buffer[0] = 0;
}

void single_checkappforfiles(void) {}

} // extern "C"
