#pragma once

namespace qb {

// What the search controller does with its floating panel. The panel's view implements it; the
// controller builds one through the factory it is given and releases it after a while hidden.
class SearchPanelHandle
{
public:
    virtual ~SearchPanelHandle() = default;
    // Places the panel on the screen under the pointer and shows it in front without taking the
    // keyboard from the program that has it.
    virtual void orderFront() = 0;
    virtual void makeKey() = 0;
    virtual void orderOut() = 0;
    virtual bool isKey() const = 0;
};

} // namespace qb
