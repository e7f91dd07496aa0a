/*
** dataview/table/cells/slider_custom_component.h
** The slider cell: a horizontal slider whose every move writes the value
** as one real number. It brackets nothing with begin and end change.
*/
#pragma once

#include "dataview/table/cells/data_table_component.h"

class SliderCustomComponent : public DataTableComponent, public juce::Slider::Listener {
public:
    SliderCustomComponent(DataViewComponent &owner, qlong flags, symbol *name);
    ~SliderCustomComponent() override;

    void setState() override;
    void resized() override;
    void sliderValueChanged(juce::Slider *) override;

    juce::Slider &getSlider() const { return *slider_; }

private:
    std::unique_ptr<juce::Slider> slider_;
};
