#pragma once

#include <QString>
#include <QToolButton>

#include <vector>

namespace tessarune {

// A borderless drop-down over a list of choices (no menu indicator): the label of the choice shown,
// a chevron; choosing an item sets it.
class LibChoicePicker : public QToolButton {
    Q_OBJECT
public:
    struct Choice {
        QString label;
        QString symbol; // may be empty
        // Why the choice cannot be made here: shown disabled with the reason. Empty: available.
        QString unavailable = {};
    };
    LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent = nullptr);
    int selected() const { return m_selected; }
    void setSelected(int index);
    // What the drop-down chooses: a reader hears it as the name, and the choice shown as the
    // description. Unset: the choice shown is the name.
    void setLabel(const QString& label);
    const std::vector<Choice>& choices() const { return m_choices; }
    QSize sizeHint() const override;

signals:
    // The user chose the item at `index` (already selected).
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Choice> m_choices;
    bool m_showSymbol;
    int m_selected = 0;
    QString m_label;
};

} // namespace tessarune
