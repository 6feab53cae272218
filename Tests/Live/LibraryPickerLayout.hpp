#pragma once

#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"

#include <QLayout>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

namespace tessarune::live {

// The open popover `width` wide. Screen readers do not see popups, so pickers are found here.
inline std::optional<QRect> popoverOfWidth(OtherClient& client, int width) {
    return popupWindow(client.xcb(), client.root(), [width](QRect r) { return r.width() == width; });
}

// Where the first row of a picker's list is in its popover, and the popover's size: the same picker
// with the same entries, laid out here in a popover (never shown) with the program's fonts.
struct PickerLayout {
    QPoint firstRow;
    QSize size;

    // The middle of row `n`, the list not scrolled.
    QPoint row(int n) const { return firstRow + QPoint(0, n * (SavedPickList::rowHeight + SavedPickList::rowSpacing)); }
};
inline PickerLayout laidOut(QWidget* picker, int width) {
    QWidget anchor;
    auto* frame = new PopoverFrame(picker, width, 0, &anchor);
    frame->reposition();
    // A widget never shown does not lay out its children on a resize: the picker at its final size.
    picker->layout()->invalidate();
    picker->layout()->activate();
    const auto* list = picker->findChild<SavedPickList*>();
    if (list == nullptr) {
        return {};
    }
    return {list->mapTo(frame, QPoint(list->width() / 2, SavedPickList::rowHeight / 2)), frame->size()};
}

} // namespace tessarune::live
