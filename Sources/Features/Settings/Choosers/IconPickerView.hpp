#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessarune {

class AppCatalog;
class AppIconLoader;
class AppPickerGrid;
class DesktopAppIndex;
class EmojiTab;
class LurelIconRenderer;
class PopoverFrame;
class SymbolsTab;

// The panel in which an item's icon is chosen: recently used icons, then four tabs (symbols, emoji,
// applications, imported files). Every icon chosen here goes first into the recent list, then to
// `selected`; importing is the host's work. Always opens on the symbol tab. Hosts show it in a popup.
class IconPickerView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { sfSymbols, emoji, app, custom };

    struct Services {
        AppCatalog& installed;
        AppIconLoader& appIcons;
        DesktopAppIndex* apps = nullptr; // draws the application icons among the recent ones
        UserDefaults defaults = UserDefaults::standard();
    };

    IconPickerView(LurelIcon currentIcon, Services services, QWidget* parent = nullptr);
    ~IconPickerView() override;

    // A picker in a popover under `anchor`, already open; the caller connects to its signals. Closing
    // the popover (popover()) is the caller's.
    static IconPickerView* openInPopover(LurelIcon currentIcon, Services services, QWidget* anchor);
    // The popover that openInPopover put the picker in; null for a picker made otherwise.
    PopoverFrame* popover() const;

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::vector<LurelIcon>& recents() const { return m_recents; }

    static QString title(Tab tab);
    static std::vector<Tab> allTabs();

    QWidget* recentStrip() const { return m_recentStrip; }
    const std::vector<QAbstractButton*>& recentButtons() const { return m_recentButtons; }
    QAbstractButton* tabButton(Tab tab) const;
    SymbolsTab* symbolsTab() const;
    EmojiTab* emojiTab() const;
    AppPickerGrid* appGrid() const;
    QAbstractButton* importImageButton() const { return m_importImage; }
    QAbstractButton* importSVGButton() const { return m_importSVG; }

signals:
    void selected(const tessarune::LurelIcon& icon);
    // The custom tab's import buttons: an SVG (`svg`) or a bitmap image.
    void importRequested(bool svg);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(const LurelIcon& icon);
    void repaintRecents();
    QWidget* buildRecentStrip();
    QWidget* buildContent(Tab tab);

    LurelIcon m_current;
    Services m_services;
    std::unique_ptr<LurelIconRenderer> m_renderer;
    Tab m_tab = Tab::sfSymbols;
    std::vector<LurelIcon> m_recents;
    QWidget* m_recentStrip = nullptr;
    std::vector<QAbstractButton*> m_recentButtons;
    std::vector<QAbstractButton*> m_tabButtons;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QAbstractButton* m_importImage = nullptr;
    QAbstractButton* m_importSVG = nullptr;
};

} // namespace tessarune
