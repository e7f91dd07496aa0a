/*
** browser/results/preview_component.h
** The picture at the start of a result row. A row tells its preview which
** file it shows through the component's id, then asks it to reload; the
** category owners derive their own previews from this.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PreviewComponent : public juce::Component {
public:
    // The component's id now names the file the row shows.
    virtual void reload() = 0;
};
