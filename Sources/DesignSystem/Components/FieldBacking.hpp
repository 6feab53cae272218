#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

class QLineEdit;

namespace tessarune {

// The rounded backing of an input-like control (a plain field, a field-like button): the field fill
// with a 1 pt field stroke inside its edge, holding one child inset by `margins`.
class FieldBacking : public QWidget {
    Q_OBJECT
public:
    FieldBacking(QWidget* content, double radius, QMargins margins, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // The error look: the border in the error colour.
    void setError(bool error);
    bool error() const { return m_error; }
    static QColor strokeColour(bool error);

    // A one-line field without a frame of its own, in the given font size and design, for a backing.
    static QLineEdit* plainLineEdit(double fontSize, bool monospaced, const QString& placeholder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
    double m_radius;
    bool m_error = false;
};

} // namespace tessarune
