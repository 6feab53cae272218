#pragma once

#include "DesignSystem/Components/ChoiceDropdown.hpp"
#include "DesignSystem/Components/DropdownChrome.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/ActionEditors/Pickers/ChooserListState.hpp"

#include <QLabel>
#include <QStringList>

namespace tessarune {

// The shape the device, Shortcut and name choosers share: a dropdown face with the current value (or
// the placeholder), and below it a list that loads on every opening and shows the loading text, the
// empty text or the rows. A pick writes the value through the subclass; opening, loading and closing
// write nothing. The face never consults the list: a value that is not (or no longer) in it still
// shows, and no row is marked for it.
class ChooserDropdown : public ChoiceDropdown {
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

    ChooserListState& state() { return m_state; }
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
    // The loading or empty text, or none when there are rows.
    void showContent();
    std::vector<Option> rows() const;

    Texts m_texts;
    ChooserListState m_state;
    QString m_current;
};

} // namespace tessarune
