#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Features/Settings/Choosers/SymbolCategory.hpp"

#include <QFuture>
#include <QStringList>
#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace tessarune {

class IconGridView;
class ResultEmptyState;
class SearchField;
class SymbolChip;

// The icon picker's symbol tab: a search field, the category chips (while the search is blank) and
// the grid of the search's or the category's symbols. A click reports the symbol's name; the tab
// never changes its current icon itself.
class SymbolsTab : public QWidget {
    Q_OBJECT
public:
    explicit SymbolsTab(LurelIcon currentIcon, QWidget* parent = nullptr);

    void setCurrentIcon(const LurelIcon& icon);
    SymbolCategory category() const { return m_category; }
    void setCategory(SymbolCategory category);
    const QStringList& visibleSymbols() const { return m_visible; }

    SearchField* searchField() const { return m_search; }
    IconGridView* grid() const { return m_grid; }
    QScrollArea* chipRow() const { return m_chipRow; }
    ResultEmptyState* emptyState() const { return m_empty; }
    const std::vector<SymbolChip*>& chips() const { return m_chips; }

signals:
    void picked(const QString& name);

private:
    void refresh();
    void watchGlyphs(const QFuture<void>& preparing);

    LurelIcon m_current;
    SymbolCategory m_category = SymbolCategory::frequent;
    QStringList m_visible;
    SearchField* m_search;
    QScrollArea* m_chipRow;
    std::vector<SymbolChip*> m_chips;
    IconGridView* m_grid;
    ResultEmptyState* m_empty;
};

// One category chip: its title and the number of its symbols on a capsule.
class SymbolChip : public QAbstractButton {
    Q_OBJECT
public:
    SymbolChip(SymbolCategory category, QWidget* parent = nullptr);
    SymbolCategory category() const { return m_category; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString countText() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {} // the tab decides

private:
    SymbolCategory m_category;
    QString m_title;
    QString m_count;
    bool m_selected = false;
};

} // namespace tessarune
