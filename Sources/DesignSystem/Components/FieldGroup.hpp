#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tessarune {

// A section of a Settings form: a small caption above its content, leading-aligned, 5 points apart.
class FieldGroup : public QWidget {
    Q_OBJECT
public:
    explicit FieldGroup(const QString& label, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    // The widget joins the content below the caption, stretched to the group's width.
    void addContent(QWidget* widget);

private:
    QLabel* m_label;
    QVBoxLayout* m_layout;
};

} // namespace tessarune
