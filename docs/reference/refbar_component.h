/*
** docs/reference/refbar_component.h
** The reference bar in one patcher view: the sectioned list over the
** bar's model, filling the box's area.
*/
#pragma once

#include "docs/reference/refbar.h"

#include "patcherview/text/hierarchical_list_box.h"

#include <memory>

class refbarComponent : public juce::Component {
public:
    explicit refbarComponent(_refbar *box);
    ~refbarComponent() override;

    void resized() override;
    HierarchicalListBox *getListBox() { return list_.get(); }

private:
    _refbar *box_;
    // The list goes before the model it reads (members die in reverse).
    std::unique_ptr<refbar> model_;
    std::unique_ptr<HierarchicalListBox> list_;
};
