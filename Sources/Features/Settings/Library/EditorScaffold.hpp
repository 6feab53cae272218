#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tessarune {

// The look the library's sheets share: their ink, and the single-line input on its rounded plate.
namespace LibrarySheet {
QColor ink(double opacity);
QLineEdit* lineField(const QString& placeholder, QWidget* parent);
} // namespace LibrarySheet

// The frame of an editor sheet: title, the fields, Cancel and Save at the foot. Window-modal, always
// light, 380 wide and at least 320 high. Return and Escape save nothing; Escape cancels as closing does.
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
