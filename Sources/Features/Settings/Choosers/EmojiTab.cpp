/*
 * Offers emoji by search or by direct typing and emits picked with the chosen one. The query goes
 * through EmojiCatalog::search into m_results; the grid's callbacks look entries up there by cell
 * index when painting, showing tooltips, marking the current cell and handling clicks. refresh is
 * therefore the one place that replaces the results and sets the grid's count to match. A pick
 * does not move the mark by itself: after construction, only setCurrentIcon does.
 */
#include "Features/Settings/Choosers/EmojiTab.hpp"

#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/ResultEmptyState.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/IconPickerModel.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tessarune {

namespace {

IconGridView::Layout emojiGridLayout() {
    IconGridView::Layout layout; // eight square cells a row
    layout.cellWidth = layout.cellHeight;
    return layout;
}

// The direct-input field on the search field's backing.
class DirectInputField : public QLineEdit {
public:
    explicit DirectInputField(QWidget* parent) : QLineEdit(parent) {
        setFrame(false);
        setPlaceholderText(QStringLiteral("🙂"));
        setFont(Typography::emojiFont(14));
        setTextMargins(8, 5, 8, 5);
        // The 16 is the left and right text margin of 8 each set just above, so the field is 60
        // wide; change them together.
        constexpr int fieldWidth = 44 + 16; // two emoji and the text margins
        setFixedWidth(fieldWidth);
        QPalette palette = this->palette();
        // An opaque Base would let the line edit's own drawing cover the backing painted in
        // paintEvent.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, LurelColors::textOnLight);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner scope ends this painter before the base class opens its own on the same
            // widget, since Qt allows one active painter per paint device. The backing goes first
            // so that the text lands on top of it.
            QPainter painter(this);
            paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
        }
        QLineEdit::paintEvent(event);
    }
};

} // namespace

EmojiTab::EmojiTab(LurelIcon currentIcon, QWidget* parent) : QWidget(parent), m_current(std::move(currentIcon)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::header);

    m_search = new SearchField(loc("絵文字を検索 (例: 火, fire, ハート)"), this);
    m_search->lineEdit()->setAccessibleName(loc("絵文字を検索 (例: 火, fire, ハート)"));
    layout->addWidget(m_search);

    m_grid = new IconGridView(emojiGridLayout(), this);
    m_grid->setAccessibleName(L("絵文字"));
    constexpr int gridHeight = 180;
    m_grid->setFixedHeight(gridHeight);
    // The access to m_results is unchecked, so index must lie below its size; this relies on
    // refresh keeping the grid's count equal to that size.
    m_grid->setPainter([this](QPainter& painter, const QRectF& cell, int index) {
        const EmojiCatalog::Entry& entry = m_results[static_cast<size_t>(index)];
        const bool current = IconPickerModel::isCurrentEmoji(m_current, entry.emoji);
        paintBacking(painter, cell, Radius::row, current ? LurelColors::glassSelectionFill : LurelColors::glassControlFill,
                     current ? LurelColors::ringLimeEdge : QColor(), 1.5);
        static const QFont font = Typography::emojiFont(18);
        painter.setFont(font);
        painter.setPen(LurelColors::textOnLight);
        painter.drawText(cell, Qt::AlignCenter, entry.emoji);
    });
    m_grid->setTooltips([this](int index) {
        return IconPickerModel::emojiTooltip(m_results.at(static_cast<size_t>(index)));
    });
    m_grid->setCellSelected([this](int index) {
        return IconPickerModel::isCurrentEmoji(m_current, m_results.at(static_cast<size_t>(index)).emoji);
    });
    connect(m_grid, &IconGridView::cellClicked, this, [this](int index) {
        // Unlike the painter, this checks the index, so a click reported for a cell beyond the
        // current results picks nothing.
        if (static_cast<size_t>(index) < m_results.size()) {
            emit picked(m_results[static_cast<size_t>(index)].emoji);
        }
    });
    layout->addWidget(m_grid);

    m_empty = new ResultEmptyState(QStringLiteral("magnifyingglass"), 20, 18, this);
    m_empty->setHint(loc("下の欄に直接入力もできます"));
    layout->addWidget(m_empty);

    auto* direct = new QHBoxLayout;
    direct->setSpacing(Gap::icon);
    auto* label = new QLabel(loc("または直接入力"), this);
    label->setFont(Typography::font(TextSize::hint));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.45));
    label->setPalette(palette);
    m_direct = new DirectInputField(this);
    m_direct->setAccessibleName(loc("または直接入力"));
    direct->addWidget(label);
    direct->addWidget(m_direct);
    direct->addStretch(1);
    layout->addLayout(direct);

    connect(m_search, &SearchField::textChanged, this, [this] { refresh(); });
    connect(m_direct, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Emptying the field is itself a change, which picks nothing.
        if (const std::optional<QString> pick = IconPickerModel::directInputPick(text)) {
            // The host may close the picker on a pick: touch nothing of a tab that is gone.
            const QPointer<EmojiTab> self(this);
            emit picked(*pick);
            if (self) {
                m_direct->clear();
            }
        }
    });
    // Fills the grid before anything is typed: a blank query yields the whole table.
    refresh();
}

void EmojiTab::setCurrentIcon(const LurelIcon& icon) {
    m_current = icon;
    // Whether a cell is current is worked out from m_current at paint time, so a repaint is enough
    // and the search need not run again.
    m_grid->viewport()->update();
}

void EmojiTab::refresh() {
    const QString query = m_search->text();
    m_results = EmojiCatalog::search(query);
    const bool empty = m_results.empty();
    m_grid->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty) {
        m_empty->setText(IconPickerModel::emojiEmptyText(query));
    }
    // Comes after m_results is replaced, because the grid's callbacks index that vector. With no
    // matches the count becomes 0 and the grid is hidden.
    m_grid->setCount(static_cast<int>(m_results.size()));
}

} // namespace tessarune
