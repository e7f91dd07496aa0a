/*
** windows/auxiliary/parent_windows.cpp
** Parent windows through the platform's window ids.
*/
#include "windows/auxiliary/parent_windows.h"

#include "platform/x11/child_windows.h"
#include "windows/auxiliary/live_device_component.h"

#include <cstdint>

namespace {

// Links desktop windows through their native ids. This helper reads the id from a component's peer
// and gives 0 for a null component or one that is not on the desktop; the functions that use it
// take 0 as nothing to do. Embedding works differently, through a holder window created inside the
// given parent.
unsigned long window_of(juce::Component *c) {
    juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
    return peer ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle()))
                : 0;
}

} // namespace

LiveDeviceCompHolder *AddAsChildWindow(juce::Component *component, void *parentWindow) {
    if (!component || !parentWindow)
        return nullptr;
    auto *holder = new LiveDeviceCompHolder(component);
    // The first placement happens while the holder has no native window yet, the second once it
    // exists and is visible.
    holder->preReposition(parentWindow);
    holder->addToDesktop(0, parentWindow);
    holder->setVisible(true);
    holder->reposition();
    return holder;
}

void AssociateWithParent(juce::Component *child, juce::Component *parent) {
    const unsigned long c = window_of(child), p = window_of(parent);
    if (c && p)
        qor::platform::set_transient_parent(c, p);
}

void DisassociateFromParent(juce::Component *component) {
    if (const unsigned long w = window_of(component))
        qor::platform::clear_transient_parent(w);
}

void MakeParentKeyWindow(juce::Component *component) {
    if (const unsigned long w = window_of(component))
        if (const unsigned long parent = qor::platform::parent_window(w))
            qor::platform::activate_window(parent);
}
