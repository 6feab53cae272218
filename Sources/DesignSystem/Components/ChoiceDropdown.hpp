#pragma once

#include "DesignSystem/Components/DropdownOptionRow.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace tessarune {

class DropdownChrome;
class DropdownOptionList;
class PopoverFrame;

// Every dropdown of the Settings window that chooses one of several options: the face
// (DropdownChrome) shows the choice; a click on it, Space, Return or Alt+Down opens a popover below
// it with one DropdownOptionList, the current choice marked and holding the keys; a pick closes the
// popover and then reports the row, once. The face only ever opens: while the popover is shown it
// is not opened again. Escape, Alt+Up or a click outside closes it without a pick, and the keys
// close it back to the face. The owner sets the face and gives the options each time the list opens; options
// may come later too (a list still loading), with a message shown in their place until then, the
// popover holding the keys. A reader meets the face as a combo box and the popover and its list
// named by the face's label, the popover described by its message.
class ChoiceDropdown : public QWidget {
    Q_OBJECT
public:
    using Option = DropdownOptionRow::Option;

    // How the open list is laid out: the popover's width and its padding on every side, the list's
    // greatest height (0: as tall as its rows; beyond, it scrolls) and whether the popover is made
    // wider where an option's title would be cut.
    struct Popover {
        int width = 230;
        int padding = 6;
        double maximumListHeight = 0;
        bool widenToTitles = false;
    };

    explicit ChoiceDropdown(QWidget* parent = nullptr);
    explicit ChoiceDropdown(Popover popover, QWidget* parent = nullptr);
    ~ChoiceDropdown() override;

    // Asked for the options, in the owner's order, each time the list opens.
    void setOptionsSource(std::function<std::vector<Option>()> source);
    // The list's rows from now on, while it is open (options that came later); nothing while closed.
    void setOptions(std::vector<Option> options);
    // A text shown in the list's place while it is open (still loading, nothing to choose), in
    // `alignment`; empty: the rows.
    void setMessage(const QString& text, Qt::Alignment alignment = Qt::AlignCenter);
    // A divider after the row at `row` in every opening (-1: none).
    void setDividerAfter(int row);

    const Popover& popoverLayout() const { return m_layout; }
    bool showing() const { return m_showing; }
    DropdownChrome* face() const { return m_face; }
    // The open popover, its list and its message; null as soon as it is closed (the message also
    // while it has had nothing to say).
    PopoverFrame* popover() const;
    DropdownOptionList* list() const;
    QLabel* message() const;

    // Opens the list as a click on the face does; nothing while it is open.
    void openList();
    // Closes the list without a pick.
    void closeList();

signals:
    void opened();
    // The list closed, however it did (before picked() when a pick closed it).
    void closed();
    // The row at `row` was picked; the list has closed.
    void picked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addMessage();
    void showRows();
    void pickRow(int row);
    void markClosed();

    Popover m_layout;
    DropdownChrome* m_face;
    std::function<std::vector<Option>()> m_source;
    QString m_messageText;
    Qt::Alignment m_messageAlignment = Qt::AlignCenter;
    int m_dividerAfter = -1;
    bool m_showing = false;
    QPointer<PopoverFrame> m_popover;
    QPointer<DropdownOptionList> m_list;
    QPointer<QLabel> m_message;
};

} // namespace tessarune
