#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Features/Settings/Choosers/EmojiCatalog.hpp"

#include <QWidget>

#include <vector>

class QLineEdit;

namespace tessarune {

class IconGridView;
class ResultEmptyState;
class SearchField;

// The icon picker's emoji tab: a search field, the grid of matching emoji and a small field where
// any character can be typed or pasted; its first character is picked at once and the field empties.
class EmojiTab : public QWidget {
    Q_OBJECT
public:
    explicit EmojiTab(LurelIcon currentIcon, QWidget* parent = nullptr);

    void setCurrentIcon(const LurelIcon& icon);
    const std::vector<EmojiCatalog::Entry>& results() const { return m_results; }

    SearchField* searchField() const { return m_search; }
    IconGridView* grid() const { return m_grid; }
    ResultEmptyState* emptyState() const { return m_empty; }
    QLineEdit* directInput() const { return m_direct; }

signals:
    void picked(const QString& emoji);

private:
    void refresh();

    LurelIcon m_current;
    std::vector<EmojiCatalog::Entry> m_results;
    SearchField* m_search;
    IconGridView* m_grid;
    ResultEmptyState* m_empty;
    QLineEdit* m_direct;
};

} // namespace tessarune
