/*
** midiaudio/audio/audio_device_registry.cpp
** The shared device-type registry of the audio-device wrappers.
*/
#include "midiaudio/audio/audio_device_registry.h"

#include "qor/legacy.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace qor::audio {
namespace {

// Builds the device types and a parallel array of name symbols on first demand, then answers
// look-ups by index or by symbol from that one record. Three globals steer its life: the record, a
// flag set at shutdown and a count of holders. Freeing needs both the flag set and the count at
// zero, so whichever of shutdown and last release comes later does it.
struct Registry {
    std::unique_ptr<juce::AudioDeviceManager> manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    symbol **names = nullptr;
};

Registry *g_registry = nullptr;
bool g_shut = false;
int g_wrappers = 0;

void free_registry() {
    if (!g_registry)
        return;
    // Types first: the manager made them but does not own them.
    g_registry->types.clear(true);
    g_registry->manager.reset();
    sysmem_freeptr(g_registry->names);
    delete g_registry;
    g_registry = nullptr;
}

void shutdown_task(void *) { registry_shutdown(); }

} // namespace

void registry_setup() {
    if (g_registry)
        return;
    g_shut = false;
    auto *r = new Registry;
    r->manager = std::make_unique<juce::AudioDeviceManager>();
    r->manager->createAudioDeviceTypes(r->types);
    const int count = r->types.size();
    // One cleared slot more than there are types, so 3 types get 4 slots and the last stays null.
    // Should the block be refused, the names stay null and the count reads as 0.
    r->names = static_cast<symbol **>(sysmem_newptrclear(qlong(sizeof(symbol *)) * (count + 1)));
    for (int i = 0; r->names && i < count; ++i)
        r->names[i] = gensym(r->types[i]->getTypeName().toRawUTF8());
    g_registry = r;
    // Removing the task first keeps a set-up that follows an earlier shutdown from leaving it
    // installed twice.
    quittask_remove(shutdown_task);
    quittask_install(shutdown_task, nullptr);
}

void registry_shutdown() {
    g_shut = true;
    if (g_wrappers == 0)
        free_registry();
}

bool registry_open() { return g_registry && !g_shut; }

int registry_typecount() {
    if (!g_registry)
        registry_setup();
    return g_registry && g_registry->names ? g_registry->types.size() : 0;
}

juce::AudioIODeviceType *registry_type(int index) {
    return index >= 0 && index < registry_typecount() ? g_registry->types[index] : nullptr;
}

symbol **registry_typenames() {
    if (!g_registry)
        registry_setup();
    return g_registry ? g_registry->names : nullptr;
}

juce::AudioIODeviceType *registry_find(symbol *name) {
    if (!g_registry)
        registry_setup();
    if (!registry_open() || !name)
        return nullptr;
    // Symbols compare by pointer, since gensym gives one symbol per text.
    if (name == gensym(""))
        return registry_type(0);
    for (int i = 0; i < registry_typecount(); ++i)
        if (g_registry->names[i] == name)
            return g_registry->types[i];
    return nullptr;
}

void registry_retain() { ++g_wrappers; }

void registry_release() {
    // Without the flag a count of zero frees nothing, so the types stay for the next wrapper.
    if (--g_wrappers == 0 && g_shut)
        free_registry();
}

} // namespace qor::audio
