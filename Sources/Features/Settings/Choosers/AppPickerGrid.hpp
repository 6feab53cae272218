#pragma once

#include "Features/Settings/Choosers/AppCatalog.hpp"

#include <QWidget>

#include <optional>
#include <vector>

namespace tessarune {

class AppIconLoader;
class GlyphButton;
class IconGridView;
class ResultEmptyState;
class SearchField;

// The searchable grid of installed applications: five columns of icon and name, a loading state
// while the first scan runs, a hint when nothing matches. It highlights what its caller passes in
// and reports a click; it never changes the highlight itself.
class AppPickerGrid : public QWidget {
    Q_OBJECT
public:
    AppPickerGrid(AppCatalog& catalog, AppIconLoader& icons, std::optional<QString> selectedBundleID,
                  QWidget* parent = nullptr);

    void setSelectedBundleID(const std::optional<QString>& bundleID);
    const std::vector<InstalledApp>& visibleApps() const { return m_visible; }

    SearchField* searchField() const { return m_search; }
    GlyphButton* reloadButton() const { return m_reload; }
    IconGridView* grid() const { return m_grid; }
    QWidget* loadingState() const { return m_loading; }
    ResultEmptyState* emptyState() const { return m_empty; }

signals:
    void picked(const tessarune::InstalledApp& app);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh(bool resetScroll);
    void paintCell(QPainter& painter, const QRectF& cell, int index);

    AppCatalog& m_catalog;
    AppIconLoader& m_icons;
    std::optional<QString> m_selected;
    std::vector<InstalledApp> m_visible;
    SearchField* m_search;
    GlyphButton* m_reload;
    IconGridView* m_grid;
    QWidget* m_loading;
    ResultEmptyState* m_empty;
};

} // namespace tessarune
