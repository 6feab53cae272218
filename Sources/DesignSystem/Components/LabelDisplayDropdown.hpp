#pragma once

#include "Data/Models/RingAppearance.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessarune {

class DropdownChrome;
class DropdownOptionRow;
class PopoverFrame;

// How one item shows its label: one of the three label displays, or none of its own (it follows
// the global setting, which the follow option names in the list). A click on the face opens the list
// (never closes it); a pick writes the choice, even the current one, then closes the list.
class LabelDisplayDropdown : public QWidget {
    Q_OBJECT

public:
    using LabelDisplay = RingAppearance::LabelDisplay;
    // The list's width, widened to the longest title when that would be cut.
    static constexpr int popoverWidth = 240;
    static constexpr int popoverPadding = 7;

    explicit LabelDisplayDropdown(QWidget* parent = nullptr);
    ~LabelDisplayDropdown() override;

    // The owner's values changed.
    void setSelection(std::optional<LabelDisplay> selection);
    void setInherited(LabelDisplay inherited);
    std::optional<LabelDisplay> selection() const { return m_selection; }
    bool showing() const { return m_showing; }

    // The face title and symbol of a choice; the follow option's list title names the global value.
    static QString faceTitle(std::optional<LabelDisplay> choice);
    static QString choiceSymbol(std::optional<LabelDisplay> choice);
    static QString followListTitle(LabelDisplay inherited);

    DropdownChrome* face() const { return m_face; }
    PopoverFrame* popover() const { return m_popover; }
    // The rows of the open list, the follow option first; empty while closed.
    QList<DropdownOptionRow*> rows() const;

signals:
    void selectionPicked(std::optional<tessarune::RingAppearance::LabelDisplay> selection);

private:
    void open();
    void refreshFace();

    std::optional<LabelDisplay> m_selection;
    LabelDisplay m_inherited = LabelDisplay::iconOnly;
    bool m_showing = false;
    DropdownChrome* m_face;
    QPointer<PopoverFrame> m_popover;
};

} // namespace tessarune
