#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPainter;
class QRectF;
class QVBoxLayout;

namespace tessarune {

// The look the library's sheets share: their ink, the plate behind their inputs and menus, and the
// single-line input on it.
namespace LibrarySheet {
// The corners of the plate, which the keyboard's focus ring follows too.
constexpr double controlRadius = 8;
QColor ink(double opacity);
QLineEdit* lineField(const QString& placeholder, QWidget* parent);
// The plate behind a sheet's inputs, menus and icon row: 8 pt corners, the field fill (or `fill`), a
// hairline border inside the edge.
void paintControlBackground(QPainter& painter, const QRectF& frame, const QColor& fill = QColor());
} // namespace LibrarySheet

// The frame of an editor sheet: title, the fields, Cancel and Save at the foot. Window-modal, always
// light, 380 wide and at least 320 high. Neither Return nor Escape does anything of the sheet's own:
// Cancel (or closing the window) closes it without saving, so a key pressed by habit never throws an
// edit away.
class EditorScaffold : public QDialog {
    Q_OBJECT
public:
    EditorScaffold(const QString& title, QWidget* parent);
    // A labelled field; `control` goes under `label`.
    void addField(const QString& label, QWidget* control);
    void setCanSave(bool canSave);
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QString title() const;

signals:
    void saveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void focusFirstField();

    int m_contentHeight = 0; // the height the sheet last took from its content
    QLabel* m_title;
    QVBoxLayout* m_fields;
    QAbstractButton* m_cancel;
    QAbstractButton* m_save;
};

} // namespace tessarune
