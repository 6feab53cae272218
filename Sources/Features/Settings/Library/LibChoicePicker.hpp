#pragma once

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace tessarune {

// A library sheet's dropdown over a list of choices, drawn and driven as every Settings dropdown: the
// face shows the choice (with its symbol where asked); a click, Space, Return or Alt+Down opens the
// list on it (never closes it); a pick sets the choice and reports it, even the one already chosen,
// then closes the list; closing it otherwise changes nothing.
class LibChoicePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 230;
    static constexpr int popoverPadding = 6;

    struct Choice {
        QString label;
        QString symbol; // may be empty
        // Why the choice cannot be made here: shown unavailable with the reason. Empty: available.
        QString unavailable = {};
    };
    LibChoicePicker(std::vector<Choice> choices, bool showSymbol, QWidget* parent = nullptr);
    ~LibChoicePicker() override;

    int selected() const { return m_selected; }
    void setSelected(int index);
    // What the drop-down chooses: the name a reader hears for the face and its list, the choice shown
    // being the face's value. Unset: the choice shown is the name.
    void setLabel(const QString& label);
    const std::vector<Choice>& choices() const { return m_choices; }

    DropdownChrome* face() const { return m_face; }
    // The open list and its popover; null while closed.
    PopoverFrame* popover() const { return m_popover; }
    DropdownOptionList* list() const { return m_list; }

signals:
    // The user chose the item at `index` (already selected).
    void chosen(int index);

private:
    void open();

    std::vector<Choice> m_choices;
    bool m_showSymbol;
    int m_selected = 0;
    DropdownChrome* m_face;
    QPointer<PopoverFrame> m_popover;
    QPointer<DropdownOptionList> m_list;
};

} // namespace tessarune
