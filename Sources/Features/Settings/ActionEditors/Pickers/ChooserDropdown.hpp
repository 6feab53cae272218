#pragma once

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Pickers/ChooserListState.hpp"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace tessarune {

// The shape the device, Shortcut and name choosers share: a dropdown face with the current value (or
// the placeholder), and below it a popover that loads the list on every opening and shows the
// loading text, the empty text or the rows. A pick writes the value through the subclass and closes
// the popover; opening, loading and closing write nothing. The face never consults the list: a value
// that is not (or no longer) in it still shows, and no row is marked for it.
class ChooserDropdown : public QWidget {
    Q_OBJECT
public:
    using NamesProvider = std::function<QCoro::Task<QStringList>()>;

    struct Texts {
        QString faceSymbol;
        QString placeholder;
        QString loadingText;
        QString emptyText;
    };

    static constexpr int popoverWidth = 250;
    static constexpr int popoverPadding = 6;
    static constexpr int listMaximumHeight = 260;

    ~ChooserDropdown() override;

    ChooserListState& state() { return m_state; }
    DropdownChrome* face() const { return m_face; }
    // The open popover, its rows and its message (loading or empty text); null when not shown.
    PopoverFrame* popover() const { return m_popover; }
    DropdownOptionList* list() const { return m_list; }
    QLabel* message() const { return m_message; }
    // The value the face shows; empty when nothing is chosen.
    const QString& currentName() const { return m_current; }

protected:
    ChooserDropdown(Texts texts, ChooserListState::Provider provider, const QString& accessibilityID,
                    QWidget* parent);

    // Shows `name` on the face; the rows whose name equals it are marked.
    void setCurrentName(const QString& name);
    // Writes a picked choice into the owner's values.
    virtual void applyPick(const ChooserChoice& choice) = 0;

    // A provider of names as one of choices with the same row symbol.
    static ChooserListState::Provider namesProvider(NamesProvider names, QString rowSymbol);

private:
    void showPopover();
    void fillPopover();

    Texts m_texts;
    ChooserListState m_state;
    QString m_current;
    DropdownChrome* m_face;
    QPointer<PopoverFrame> m_popover;
    QPointer<DropdownOptionList> m_list;
    QPointer<QLabel> m_message;
};

} // namespace tessarune
