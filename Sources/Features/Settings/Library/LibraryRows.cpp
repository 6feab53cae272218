#include "Features/Settings/Library/LibraryRows.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

namespace tessarune {

namespace {

QColor ink(double opacity) {
    return withOpacity(LurelColors::textOnLight, opacity);
}

const QFont& nameFont() {
    static const QFont font = Typography::font(14, QFont::DemiBold);
    return font;
}
const QFont& typeFont() {
    static const QFont font = Typography::font(11.5);
    return font;
}
const QFont& valueFont(bool mono) {
    static const QFont plain = Typography::font(12);
    static const QFont monospaced = Typography::font(12, QFont::Normal, Typography::Design::monospaced);
    return mono ? monospaced : plain;
}
const QFont& headerFont() {
    static const QFont font = Typography::font(11.5, QFont::DemiBold);
    return font;
}
const QFont& countFont() {
    static const QFont font = Typography::font(10.5);
    return font;
}

// Starts a plain-text drag of `payload` from `source` once the press has moved far enough.
bool dragOnce(QWidget* source, const QPoint& pressAt, const QPoint& at, const QString& payload) {
    if ((at - pressAt).manhattanLength() < QApplication::startDragDistance()) {
        return false;
    }
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setText(payload);
    drag->setMimeData(data);
    drag->setPixmap(source->grab());
    drag->setHotSpot(pressAt);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    return true;
}

constexpr int rowPadX = 12;
constexpr int rowPadY = 9;
constexpr int rowGap = 12;
constexpr int tile = 24;
constexpr int clusterGap = 5;

} // namespace

// MARK: - Row button

LibraryRowButton::LibraryRowButton(QString symbol, const QString& help, QWidget* parent)
    : HoverButton(parent), m_symbol(std::move(symbol)) {
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(24, 24);
    setCursor(Qt::ArrowCursor);
}

void LibraryRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), 6, hovering() ? LurelColors::glassRowHover : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
    paintSymbol(painter, QRectF(rect()), m_symbol, 11, ink(hovering() ? 0.85 : 0.55));
}

// MARK: - Move-to-group menu

ActionGroupMenu::ActionGroupMenu(QWidget* parent) : QToolButton(parent) {
    setToolTip(QStringLiteral("グループへ移動"));
    setAccessibleName(QStringLiteral("グループへ移動"));
    setPopupMode(QToolButton::InstantPopup);
    setFixedSize(24, 24);
    setMenu(new QMenu(this));
    // Built when it opens, from the groups of the last publish.
    connect(menu(), &QMenu::aboutToShow, this, &ActionGroupMenu::fillMenu);
}

void ActionGroupMenu::setGroups(std::vector<QString> groups, std::optional<QString> current) {
    m_groups = std::move(groups);
    m_current = std::move(current);
}

void ActionGroupMenu::fillMenu() {
    QMenu* list = menu();
    list->clear();
    for (const LibraryGroups::MenuEntry& entry : LibraryGroups::moveMenu(m_groups, m_current)) {
        if (entry.kind == LibraryGroups::MenuEntry::Kind::divider) {
            list->addSeparator();
            continue;
        }
        QAction* item = list->addAction(entry.title);
        item->setIconText(entry.symbol);
        item->setCheckable(false);
        if (entry.symbol == QStringLiteral("checkmark")) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        if (entry.kind == LibraryGroups::MenuEntry::Kind::newGroup) {
            connect(item, &QAction::triggered, this, [this] {
                if (onNew) {
                    onNew();
                }
            });
        } else {
            connect(item, &QAction::triggered, this, [this, group = entry.group] {
                if (onPick) {
                    onPick(group); // also the group the action is in already
                }
            });
        }
    }
}

void ActionGroupMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), 6, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
    paintSymbol(painter, QRectF(rect()), QStringLiteral("folder"), 11, ink(0.55));
}

// MARK: - Row

LibraryRow::LibraryRow(QWidget* accessory, QWidget* parent)
    : QWidget(parent), m_accessory(accessory), m_edit(new LibraryRowButton(QStringLiteral("pencil"), QStringLiteral("編集"), this)),
      m_delete(new LibraryRowButton(QStringLiteral("delete.left"), QStringLiteral("削除"), this)) {
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowPadX, rowPadY, rowPadX, rowPadY);
    layout->setSpacing(clusterGap);
    layout->addStretch(1);
    if (m_accessory) {
        m_accessory->setParent(this);
        layout->addWidget(m_accessory);
    }
    layout->addWidget(m_edit);
    layout->addWidget(m_delete);
    for (QWidget* button : {m_accessory, static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_delete)}) {
        if (button) {
            QSizePolicy policy = button->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            button->setSizePolicy(policy);
            button->hide();
        }
    }
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (onEdit) {
            onEdit();
        }
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (onDelete) {
            onDelete();
        }
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LibraryRow::setContent(const LibraryRowContent& content) {
    if (content == m_content) {
        return;
    }
    const bool iconChanged = content.icon != m_content.icon;
    m_content = content;
    setAccessibleName(content.name);
    if (iconChanged) {
        delete findChild<LurelIconView*>(QString(), Qt::FindDirectChildrenOnly);
        if (content.icon) {
            auto* view = new LurelIconView(*content.icon, std::nullopt, {}, this);
            view->setFont(Typography::font(11, QFont::Medium));
            QPalette palette = view->palette();
            palette.setColor(QPalette::WindowText, ink(0.62));
            view->setPalette(palette);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->setGeometry(rowPadX + 4, 0, tile - 8, tile - 8);
            view->show();
        }
    }
    updateGeometry();
    update();
}

int LibraryRow::clusterWidth() const {
    return (m_accessory ? tile + clusterGap : 0) + tile + clusterGap + tile;
}

QSize LibraryRow::sizeHint() const {
    const int text = QFontMetrics(nameFont()).height() + 1 + QFontMetrics(typeFont()).height();
    return {480, std::max(text, tile) + 2 * rowPadY};
}

QSize LibraryRow::minimumSizeHint() const {
    return {rowPadX * 2 + tile + rowGap + 40 + clusterWidth(), sizeHint().height()};
}

void LibraryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    paintBacking(painter, frame, 9, LurelColors::darkElevated, LurelColors::glassFieldStroke);

    const int midY = height() / 2;
    const QRect tileRect(rowPadX, midY - tile / 2, tile, tile);
    paintBacking(painter, QRectF(tileRect), 6, LurelColors::glassControlFill);
    if (auto* icon = findChild<LurelIconView*>(QString(), Qt::FindDirectChildrenOnly)) {
        icon->setGeometry(tileRect.adjusted(4, 4, -4, -4));
    } else {
        paintSymbol(painter, QRectF(tileRect), m_content.symbol, 11, ink(0.62));
    }

    const int clusterLeft = width() - rowPadX - clusterWidth();
    int textRight = clusterLeft - rowGap;
    if (!m_content.value.isEmpty()) {
        const QFontMetrics metrics(valueFont(m_content.valueIsMono));
        const int textLeft = rowPadX + tile + rowGap;
        const int room = std::max(0, (clusterLeft - rowGap - textLeft) / 2);
        const int pillWidth = std::min(metrics.horizontalAdvance(m_content.value) + 18, room);
        const int pillHeight = metrics.height() + 6;
        const QRect pill(clusterLeft - rowGap - pillWidth, midY - pillHeight / 2, pillWidth, pillHeight);
        paintBacking(painter, QRectF(pill), 6, LurelColors::glassControlFill, LurelColors::glassFieldStroke);
        painter.setFont(valueFont(m_content.valueIsMono));
        painter.setPen(ink(0.78));
        painter.drawText(pill.adjusted(9, 0, -9, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(m_content.value, Qt::ElideMiddle, pill.width() - 18));
        textRight = pill.left() - rowGap - 8 - rowGap;
    }
    const int textLeft = rowPadX + tile + rowGap;
    const int textWidth = std::max(0, textRight - textLeft);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics typeMetrics(typeFont());
    const int block = nameMetrics.height() + 1 + typeMetrics.height();
    const int top = midY - block / 2;
    painter.setFont(withEmojiFallback(nameFont()));
    painter.setPen(LurelColors::textOnLight);
    painter.drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_content.name, Qt::ElideRight, textWidth));
    painter.setFont(typeFont());
    painter.setPen(ink(0.5));
    painter.drawText(QRect(textLeft, top + nameMetrics.height() + 1, textWidth, typeMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_content.typeLabel);
}

void LibraryRow::setHovering(bool hovering) {
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    for (QWidget* button : {m_accessory, static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_delete)}) {
        if (button) {
            button->setVisible(hovering);
        }
    }
}

void LibraryRow::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void LibraryRow::leaveEvent(QEvent*) {
    setHovering(false);
}

void LibraryRow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
}

void LibraryRow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || m_dragPayload.isEmpty() || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QPointer<LibraryRow> self(this);
    const QString payload = m_dragPayload;
    if (dragOnce(this, m_pressAt, event->position().toPoint(), payload) && self) {
        m_pressed = false;
    }
}

// MARK: - Group header

namespace {
constexpr int headerInsetX = 6;
constexpr int headerInsetY = 4;
constexpr int headerAbove = 7;
constexpr int headerBelow = 1;
constexpr int headerGap = 7;
constexpr int gripWidth = 11;
} // namespace

LibraryGroupHeader::LibraryGroupHeader(QWidget* parent)
    : QWidget(parent),
      m_dissolve(new LibraryRowButton(QStringLiteral("delete.left"), QStringLiteral("グループを解散（中身は未分類に残る）"), this)) {
    setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    m_dissolve->setFixedSize(20, 20);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(headerInsetX, headerAbove + headerInsetY, headerInsetX, headerBelow + headerInsetY);
    layout->addStretch(1);
    layout->addWidget(m_dissolve);
    QSizePolicy policy = m_dissolve->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_dissolve->setSizePolicy(policy);
    m_dissolve->hide();
    connect(m_dissolve, &QAbstractButton::clicked, this, [this] {
        if (m_name && onDissolve) {
            onDissolve();
        }
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LibraryGroupHeader::setGroup(std::optional<QString> name, int count) {
    if (name == m_name && count == m_count) {
        return;
    }
    m_name = std::move(name);
    m_count = count;
    setAccessibleName(m_name.value_or(QStringLiteral("未分類")));
    if (!m_name) {
        m_dissolve->hide();
    }
    update();
}

QSize LibraryGroupHeader::sizeHint() const {
    const int line = std::max(QFontMetrics(headerFont()).height(), 20);
    return {300, headerAbove + headerInsetY * 2 + line + headerBelow};
}

QRect LibraryGroupHeader::titleRect() const {
    const QFontMetrics metrics(headerFont());
    const int left = headerInsetX + gripWidth + headerGap;
    int width = metrics.horizontalAdvance(m_name.value_or(QStringLiteral("未分類")));
    if (m_name && m_hovering) {
        width += 4 + 10;
    }
    const int top = headerAbove + headerInsetY;
    const int maxWidth = std::max(0, this->width() - left - 80);
    return QRect(left, top, std::min(width, maxWidth), height() - top - headerBelow - headerInsetY);
}

void LibraryGroupHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF highlight = QRectF(rect()).adjusted(0, headerAbove, 0, -headerBelow);
    if (m_targeted) {
        paintBacking(painter, highlight, 7, LurelColors::glassSelectionFill);
    }
    const QRect title = titleRect();
    if (m_name) {
        paintSymbol(painter, QRectF(headerInsetX, title.top(), gripWidth, title.height()),
                    QStringLiteral("line.3.horizontal"), 9, ink(m_hovering ? 0.45 : 0.18));
    }
    const QString text = m_name.value_or(QStringLiteral("未分類"));
    const QFontMetrics metrics(headerFont());
    painter.setFont(withEmojiFallback(headerFont()));
    painter.setPen(ink(m_name ? 0.62 : 0.45));
    const int pencil = (m_name && m_hovering) ? 14 : 0;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, title.width() - pencil));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shown);
    int x = title.left() + metrics.horizontalAdvance(shown);
    if (pencil) {
        paintSymbol(painter, QRectF(x + 4, title.top(), 10, title.height()), QStringLiteral("pencil"), 9, ink(0.4));
        x += pencil;
    }
    painter.setFont(countFont());
    painter.setPen(ink(0.4));
    painter.drawText(QRect(x + headerGap, title.top(), 60, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(m_count));
}

void LibraryGroupHeader::setHovering(bool hovering) {
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    m_dissolve->setVisible(hovering && m_name);
    update();
}

void LibraryGroupHeader::setTargeted(bool targeted) {
    if (targeted != m_targeted) {
        m_targeted = targeted;
        update();
    }
}

void LibraryGroupHeader::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void LibraryGroupHeader::leaveEvent(QEvent*) {
    setHovering(false);
}

bool LibraryGroupHeader::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_name && titleRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("クリックでグループ名を変更"), this, titleRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void LibraryGroupHeader::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    m_dragged = false;
    m_pressAt = event->position().toPoint();
}

void LibraryGroupHeader::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !m_name || m_dragged || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QPointer<LibraryGroupHeader> self(this);
    const QString payload = LibraryDnD::groupPayload(*m_name);
    if (dragOnce(this, m_pressAt, event->position().toPoint(), payload) && self) {
        m_dragged = true;
        m_pressed = false;
    }
}

void LibraryGroupHeader::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && !m_dragged && event->button() == Qt::LeftButton;
    m_pressed = false;
    if (click && m_name && titleRect().contains(event->position().toPoint()) && onRename) {
        onRename();
    }
}

void LibraryGroupHeader::dragEnterEvent(QDragEnterEvent* event) {
    // Any text is welcome, so the highlight shows even for a drop that will be ignored.
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
        setTargeted(true);
    }
}

void LibraryGroupHeader::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void LibraryGroupHeader::dropEvent(QDropEvent* event) {
    setTargeted(false);
    const QString text = event->mimeData()->text(); // read now: the data goes with the drag
    event->acceptProposedAction();
    dropText(text);
}

void LibraryGroupHeader::dropText(const QString& text) {
    const LibraryDnD::Drop drop = LibraryDnD::parse(text, !m_name);
    switch (drop.kind) {
    case LibraryDnD::Drop::Kind::action:
        if (onDropAction) {
            onDropAction(drop.action);
        }
        break;
    case LibraryDnD::Drop::Kind::group:
        if (onReorder) {
            onReorder(drop.group);
        }
        break;
    case LibraryDnD::Drop::Kind::ignored:
        break;
    }
}

// MARK: - Add row, empty row, section

LibraryAddRow::LibraryAddRow(const QString& title, QWidget* parent) : HoverButton(parent) {
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LibraryAddRow::sizeHint() const {
    const QFontMetrics metrics(Typography::font(13));
    return {13 + 12 + 7 + metrics.horizontalAdvance(text()) + 13, 8 + metrics.height() + 8};
}

void LibraryAddRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), 9, hovering() ? LurelColors::glassRowHover : LurelColors::glassFieldFill,
                 LurelColors::glassFieldStroke);
    paintSymbol(painter, QRectF(13, 0, 12, height()), QStringLiteral("plus"), 12, ink(0.62));
    painter.setFont(Typography::font(13));
    painter.setPen(ink(0.62));
    painter.drawText(QRect(13 + 12 + 7, 0, width() - 13 - 12 - 7, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

LibraryEmptyRow::LibraryEmptyRow(const QString& text, QWidget* parent)
    : QWidget(parent), m_label(plainLabel(text, 12, 0.48, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 11, 12, 11);
    layout->addWidget(m_label);
}

QString LibraryEmptyRow::text() const {
    return m_label->text();
}

void LibraryEmptyRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), 9, LurelColors::glassFieldFill);
}

namespace {

// The 8 × 8 square that stands on the heading's baseline.
class SectionMarker : public QWidget {
public:
    explicit SectionMarker(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), 2, LurelColors::textOnLight);
    }
};

} // namespace

LibrarySection::LibrarySection(const QString& title, const QString& addTitle, QWidget* parent)
    : QWidget(parent), m_rows(new QVBoxLayout), m_add(new LibraryAddRow(addTitle, this)) {
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    auto* marker = new SectionMarker(this);
    auto* heading = plainLabel(title, 13.5, 1.0, this, QFont::DemiBold);
    heading->setWordWrap(false);
    m_count = plainLabel(QString(), 11.5, 0.5, this);
    m_count->setWordWrap(false);
    header->addWidget(marker, 0, Qt::AlignBottom);
    header->addWidget(heading, 0, Qt::AlignBottom);
    header->addWidget(m_count, 0, Qt::AlignBottom);
    header->addStretch(1);
    layout->addLayout(header);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(7);
    layout->addLayout(m_rows);
    layout->addSpacing(1);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    setCount(0);
}

void LibrarySection::setCount(int count) {
    m_count->setText(QString::number(count) + QStringLiteral("件"));
}

QString LibrarySection::countText() const {
    return m_count->text();
}

} // namespace tessarune
