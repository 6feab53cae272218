#pragma once

#include <QLineEdit>
#include <QWidget>

namespace tessarune {

class GlyphButton;

// The search field of the Settings window: a magnifier, a plain one-line field and a clear button
// shown while the text holds any character, on a rounded field backing. A trailing widget, when
// given, takes the clear button's place while the text is empty. Typing filters at once; Return
// does nothing of its own.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    QLineEdit* lineEdit() const { return m_edit; }
    GlyphButton* clearButton() const { return m_clear; }
    void setTrailingWidget(QWidget* widget);

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showButtons(const QString& text);

    QLineEdit* m_edit;
    GlyphButton* m_clear;
    QWidget* m_trailing = nullptr;
};

} // namespace tessarune
