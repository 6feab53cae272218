#pragma once

#include <QWidget>

namespace tessarune {

// A rounded box in the control fill without a border, behind a short line of information: the
// open-ring note of the action editor, the recorded trigger of the new-menu sheet.
class FilledPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessarune
