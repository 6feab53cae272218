/*
 * Fills a fixed-width scroll column with either a placeholder or an InspectorPanel built around an
 * InspectorEditor. After construction setItem() decides what shows: it compares the new item's id
 * with that of the item on show, then updates the running editor in place or ends it and builds
 * another. Both kinds of content go through showWidget(), whose holder widget becomes their
 * parent, so deleting the holder ends what it shows. m_panel and m_empty are QPointers that watch
 * this content without owning it.
 */
#include "Features/Settings/Inspector/ItemInspector.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/Localization.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tessarune {

namespace {

QWidget* makeEmptyState() {
    auto* empty = new QWidget;
    empty->setObjectName(A11y::inspector::empty);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(Insets::emptyState);
    column->setSpacing(Gap::stack);
    auto* symbol = new LurelIconView(LurelIcon::sfSymbol(QStringLiteral("hand.tap")), 26, {}, empty);
    symbol->setFont(Typography::font(TextSize::largeSymbol));
    constexpr int symbolSide = 34;
    symbol->setFixedSize(symbolSide, symbolSide);
    QPalette palette = symbol->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.3));
    symbol->setPalette(palette);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* text = plainLabel(L("アクションを選ぶと\nここで編集できます"), TextSize::field, 0.45, empty);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    return empty;
}

} // namespace

ItemInspector::ItemInspector(InspectorServices services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services)) {
    setObjectName(A11y::settings::itemEditor);
    setFixedWidth(columnWidth);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fields inside are the Tab stops; the scroller itself would be one a reader has no name for.
    setFocusPolicy(Qt::NoFocus);
    showWidget(m_empty = makeEmptyState());
}

ItemInspector::~ItemInspector() {
    // The editor goes first, so a pending commit is made while everything it reaches exists.
    delete takeWidget();
}

InspectorPanel* ItemInspector::panel() const { return m_panel.data(); }

InspectorEditor* ItemInspector::editor() const { return m_panel ? &m_panel->editor() : nullptr; }

// The layout reparents `content` to the holder, so callers pass a widget without a parent and give
// up ownership. The stretch below it keeps short content at the top.
void ItemInspector::showWidget(QWidget* content) {
    auto* holder = new QWidget;
    // The column's width is fixed: content never widens it, wide values shorten instead.
    holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(Insets::inspector);
    column->addWidget(content);
    column->addStretch(1);
    // takeWidget() gives the old holder back to us, or null if there is none. When the placeholder
    // replaces an editor, this delete is what ends that editor.
    delete takeWidget();
    setWidget(holder);
}

void ItemInspector::setItem(Menu menu, InspectorEditor::MenuLookup allMenus, std::optional<MenuItem> item,
                            InspectorEditor::CommitHandler onCommit) {
    if (!item) {
        // Cleared before the old panel is deleted, so panel() and editor() already answer null if
        // the last commit leads back here.
        m_panel = nullptr;
        showWidget(m_empty = makeEmptyState());
        return;
    }
    // Same item: only the menu and item are passed on. `allMenus` and `onCommit` of this call are
    // dropped, and the editor goes on using those it was created with.
    if (m_panel && m_panel->editor().initialItem().id() == item->id()) {
        m_panel->editor().setInputs(std::move(menu), std::move(*item));
        return;
    }
    DesktopAppIndex* apps = m_services.apps;
    // Finds an application's name for the editor. It holds the raw index pointer, so the index has
    // to outlive the editor; no index or an unknown id gives no name.
    auto names = [apps](const QString& id) -> std::optional<QString> {
        if (!apps) {
            return std::nullopt;
        }
        const std::optional<DesktopEntry> entry = apps->entry(id);
        return entry ? std::optional(entry->name) : std::nullopt;
    };
    // The old editor ends (and commits what is pending) before the new one starts.
    m_panel = nullptr;
    delete takeWidget();
    auto editor = std::make_unique<InspectorEditor>(std::move(menu), std::move(allMenus), std::move(*item),
                                                    std::move(onCommit), m_services.clock, names);
    auto* panel = new InspectorPanel(std::move(editor), m_services);
    m_panel = panel;
    showWidget(panel);
}

} // namespace tessarune
