#pragma once

#include "Data/Models/OperationMode.hpp"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tessarune {

class DropdownChrome;
class DropdownOptionRow;
class PopoverFrame;

// The operation mode of one trigger as a dropdown: the face shows the mode it is given, a click opens
// the three modes, a pick reports the chosen mode and closes the list. The face keeps showing the
// given mode until the owner gives another, so it never shows a change that was not stored.
class TriggerModePicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 220;
    static constexpr int popoverPadding = 7;

    explicit TriggerModePicker(OperationMode mode, QWidget* parent = nullptr);
    ~TriggerModePicker() override;

    void setMode(OperationMode mode);
    OperationMode mode() const { return m_mode; }

    DropdownChrome* face() const { return m_face; }
    QSize sizeHint() const override;
    PopoverFrame* popover() const;
    // The rows of the open list in mode order; empty while closed.
    QList<DropdownOptionRow*> rows() const;

signals:
    void modePicked(tessarune::OperationMode mode);

private:
    void open();

    OperationMode m_mode;
    DropdownChrome* m_face;
    int m_widest = 0;
    QPointer<PopoverFrame> m_popover;
};

} // namespace tessarune
