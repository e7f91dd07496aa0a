/*
** dataview/table/cells/boxy_label_look_and_feel.h
** The look of a label cell's label: its text at full opacity even when
** disabled, inside a one-pixel frame in the label's outline colour.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"

class BoxyLabelLookAndFeel : public QorLookAndFeel {
public:
    void drawLabel(juce::Graphics &g, juce::Label &label) override;
};
