#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"

#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/SymbolGlyph.hpp"
#include "DesignSystem/Components/HoverButton.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/Components/TextDrag.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/UuidText.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarune {

// The rows of the section, stacked 5 apart; when their sequence changes they move to their new
// places along the section's spring (or a short ease with reduced motion), and rows that are new
// fade in meanwhile.
class ItemRowsBox final : public QWidget {
public:
    explicit ItemRowsBox(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // `curve`: animate rows that were shown already from where they are and fade new ones in;
    // none: jump.
    void setRows(std::vector<QWidget*> rows, std::optional<MotionCurve> curve) {
        const QSet<QWidget*> before(m_rows.begin(), m_rows.end());
        endFades();
        m_rows = std::move(rows);
        m_to.clear();
        m_from.clear();
        int y = 0;
        bool moves = false;
        for (QWidget* row : m_rows) {
            m_to.push_back(y);
            const bool shown = before.contains(row);
            const int from = shown ? row->y() : y;
            m_from.push_back(from);
            moves = moves || from != y;
            if (!shown && curve && !before.isEmpty()) {
                auto* fade = new QGraphicsOpacityEffect(row);
                fade->setOpacity(0);
                row->setGraphicsEffect(fade);
                m_fading.append(row);
            }
            y += row->sizeHint().height() + MenuItemListSection::rowSpacing;
        }
        setFixedHeight(m_rows.empty() ? 0 : y - MenuItemListSection::rowSpacing);
        delete m_animation; // stops a move under way; the rows go on from where they are
        m_animation = nullptr;
        if (curve && (moves || !m_fading.isEmpty())) {
            m_animation = new MotionAnimation(*curve, this);
            m_animation->setStartValue(0.0);
            m_animation->setEndValue(1.0);
            connect(m_animation, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant& value) { place(value.toDouble()); });
            connect(m_animation, &QAbstractAnimation::finished, this, [this] {
                endFades();
                if (onSettled) {
                    onSettled();
                }
            });
            place(0.0);
            m_animation->startAfter(0);
        } else {
            place(1.0);
            if (moves && onSettled) {
                onSettled();
            }
        }
    }

    // The rows came to rest somewhere else than where they were.
    std::function<void()> onSettled;

    bool animating() const { return m_animation != nullptr && m_animation->state() == QAbstractAnimation::Running; }
    bool fading(QWidget* row) const { return m_fading.contains(row); }

protected:
    void resizeEvent(QResizeEvent*) override { place(m_progress); }

private:
    // New rows show fully: their fade is taken off (a row under an effect draws offscreen first).
    void endFades() {
        for (const QPointer<QWidget>& row : std::as_const(m_fading)) {
            if (row) {
                row->setGraphicsEffect(nullptr);
            }
        }
        m_fading.clear();
    }

    void place(double progress) {
        m_progress = progress;
        for (const QPointer<QWidget>& row : std::as_const(m_fading)) {
            if (row) {
                static_cast<QGraphicsOpacityEffect*>(row->graphicsEffect())->setOpacity(std::clamp(progress, 0.0, 1.0));
            }
        }
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const int y = int(std::lround(m_from[i] + (m_to[i] - m_from[i]) * progress));
            m_rows[i]->setGeometry(0, y, width(), m_rows[i]->sizeHint().height());
            m_rows[i]->show();
        }
    }

    MotionAnimation* m_animation = nullptr;
    std::vector<QWidget*> m_rows;
    std::vector<int> m_from;
    std::vector<int> m_to;
    double m_progress = 1;
    QList<QPointer<QWidget>> m_fading;
};

namespace {

// A symbol that takes no input: the mark of the banner, prompt and compact row.
SymbolGlyph* listSymbol(const QString& name, double size, const QColor& colour, QWidget* parent) {
    auto* symbol = new SymbolGlyph(name, size, colour, parent);
    symbol->setFixedSize(symbol->sizeHint());
    return symbol;
}

QLabel* passiveLabel(const QString& text, double size, double opacity, QWidget* parent, QFont::Weight weight) {
    QLabel* label = plainLabel(text, size, opacity, parent, weight);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text role, and with it the palette's black.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// A plain button whose look is its children: the whole rectangle is the hit area.
class ListPlainButton : public QAbstractButton {
public:
    explicit ListPlainButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return layout() != nullptr ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() != nullptr ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() != nullptr && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() != nullptr ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The large prompt of a menu without items.
class EmptyItemsPrompt final : public ListPlainButton {
public:
    explicit EmptyItemsPrompt(QWidget* parent)
        : ListPlainButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Insets::promptRow);
        row->setSpacing(Gap::stack);
        row->addWidget(listSymbol(QStringLiteral("plus.circle.fill"), 17, withOpacity(LurelColors::brass, 0.95), this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Gap::line);
        QLabel* title = passiveLabel(L("アクションを追加"), TextSize::rowTitle, 1.0, this, QFont::Medium);
        title->setWordWrap(false);
        texts->addWidget(title);
        texts->addWidget(passiveLabel(L("クリックして最初のアクションを割り当てます"), TextSize::rowSubtitle, 0.45, this, QFont::Normal));
        row->addLayout(texts, 1);
        setAccessibleName(L("アクションを追加"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBacking(painter, QRectF(rect()), Radius::card, LurelColors::glassFieldFill, withOpacity(LurelColors::textOnLight, 0.1));
    }
};

// Renumbers the ring's items into consecutive slots.
class CompactRowButton final : public ListPlainButton {
public:
    explicit CompactRowButton(QWidget* parent)
        : ListPlainButton(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Insets::pillButton);
        row->setSpacing(Gap::icon);
        row->addWidget(listSymbol(QStringLiteral("arrow.up.to.line.compact"), 11,
                                  withOpacity(LurelColors::textOnLight, 0.7), this));
        QLabel* text = passiveLabel(L("整列（詰める）"), TextSize::field, 0.7, this, QFont::Medium);
        text->setWordWrap(false);
        row->addWidget(text);
        setToolTip(L("空きスロットを詰めて上から並べ直す"));
        setObjectName(QStringLiteral("settings.menuList.compact"));
        setAccessibleName(L("整列（詰める）"));
    }
};

// The controller's last write error.
class WriteErrorBanner final : public QWidget {
public:
    explicit WriteErrorBanner(QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Insets::banner);
        row->setSpacing(Gap::icon);
        row->addWidget(listSymbol(QStringLiteral("exclamationmark.triangle.fill"), 11, LurelColors::logError, this));
        m_text = plainLabel(QString(), TextSize::caption, 1.0, this, QFont::Medium);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, LurelColors::logError);
        m_text->setPalette(palette);
        row->addWidget(m_text, 1);
    }
    QLabel* text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBacking(painter, QRectF(rect()), Radius::md, withOpacity(LurelColors::logError, 0.1),
                     withOpacity(LurelColors::logError, 0.26));
    }

private:
    QLabel* m_text;
};

// The dashed border over the whole section while a drag is over it; input passes through.
class SectionDropBorder final : public QWidget {
public:
    explicit SectionDropBorder(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintDashedBorder(painter, QRectF(rect()), 10, withOpacity(LurelColors::brass, 0.6), 2, 5, 5);
    }
};

// The insertion marker above a list row: a brass capsule in the middle of the gap.
class InsertionMarker final : public QWidget {
public:
    static constexpr double height = 2;
    static constexpr double inset = 6;
    static constexpr double lift = 3.5;

    explicit InsertionMarker(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void showAbove(const QWidget* row) {
        const QPoint topLeft = row->mapTo(parentWidget(), QPoint(0, 0));
        // Whole pixels around the fractional capsule, so its antialiased edges are kept.
        const double top = topLeft.y() - lift;
        const int y = int(std::floor(top));
        setGeometry(topLeft.x() + int(inset), y, std::max(0, row->width() - 2 * int(inset)),
                    int(std::ceil(top + height)) - y);
        m_offset = top - y;
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintBacking(painter, QRectF(0, m_offset, width(), height), height / 2, LurelColors::brass);
    }

private:
    double m_offset = 0;
};

QString rowSignatureEntry(const MenuItem& item, MenuType type) {
    return type == MenuType::list ? uuidText(item.id()) : uuidText(item.id()) + u'-' + QString::number(item.order);
}

} // namespace

MenuItemListSection::MenuItemListSection(DesktopAppIndex& apps, DesktopMotionSettings* motion, QWidget* parent)
    : QWidget(parent)
    , m_apps(apps)
    , m_motion(motion) {
    const SVGIconStore files;
    m_icons = std::make_unique<LurelIconRenderer>([files](const LurelIcon& icon) { return files.url(icon); }, &apps);
    m_icons->setFileLoadedHandler([this] { update(); });
    setObjectName(A11y::settings::menuList);
    setAccessibleName(L("アクション"));
    setAcceptDrops(true);
    m_model = new MenuItemListModel(apps, this);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { parkRows(first, last); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            m_shownRows.insert(m_shownRows.begin() + row, unparkRow(row));
        }
        configureRows(first, last);
    });
    connect(m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                // Rows [first, last] now stand before the row that was at `destination`.
                std::vector<QWidget*> moved(m_shownRows.begin() + first, m_shownRows.begin() + last + 1);
                m_shownRows.erase(m_shownRows.begin() + first, m_shownRows.begin() + last + 1);
                const int at = destination > last ? destination - (last - first + 1) : destination;
                m_shownRows.insert(m_shownRows.begin() + at, moved.begin(), moved.end());
            });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { configureRows(from.row(), to.row()); });
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Insets::none);
    stack->setSpacing(sectionSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(Gap::control);
    QLabel* title = plainLabel(L("アクション"), TextSize::sectionTitle, 1.0, this, QFont::DemiBold);
    title->setWordWrap(false);
    m_count = plainLabel(QString(), TextSize::rowSubtitle, 0.4, this);
    m_count->setFont(Typography::font(TextSize::rowSubtitle, QFont::Normal, Typography::Design::monospaced));
    m_count->setWordWrap(false);
    m_count->setObjectName(A11y::settings::menuList + QStringLiteral(".count"));
    header->addWidget(title, 0, Qt::AlignBaseline);
    header->addWidget(m_count, 0, Qt::AlignBaseline);
    header->addStretch(1);
    stack->addLayout(header);

    auto* banner = new WriteErrorBanner(this);
    m_banner = banner;
    m_bannerText = banner->text();
    m_banner->hide();
    stack->addWidget(m_banner);

    m_rowsBox = new ItemRowsBox(this);
    m_rowsBox->onSettled = [this] { refreshHover(); };
    stack->addWidget(m_rowsBox);

    m_addRow = new QWidget(this);
    auto* addLayout = new QHBoxLayout(m_addRow);
    addLayout->setContentsMargins(Insets::baselineNudge);
    m_add = new AddPill(L("アクションを追加", "item list: add button"), m_addRow);
    m_add->setObjectName(A11y::settings::menuListAdd);
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (onAddItem) {
            onAddItem();
        }
    });
    addLayout->addWidget(m_add);
    addLayout->addStretch(1);
    stack->addWidget(m_addRow);

    m_compact = new CompactRowButton(this);
    connect(m_compact, &QAbstractButton::clicked, this, [this] {
        if (onCompact) {
            onCompact();
        }
    });
    stack->addWidget(m_compact, 0, Qt::AlignLeft);

    m_emptyPrompt = new EmptyItemsPrompt(this);
    m_emptyPrompt->setObjectName(A11y::settings::menuListAdd);
    m_emptyPrompt->setToolTip(L("アクションを追加"));
    connect(m_emptyPrompt, &QAbstractButton::clicked, this, [this] {
        if (onAddItem) {
            onAddItem();
        }
    });
    stack->addWidget(m_emptyPrompt);
    stack->addStretch(1); // a taller section keeps its parts at the top

    m_marker = new InsertionMarker(this);
    m_dropBorder = new SectionDropBorder(this);
    const ItemDropTarget whole = ItemDropTarget::section();
    m_sectionDrops.onTargetedChange = [this, whole](bool inside) { targeted(whole, inside); };
    m_sectionDrops.onDrop = [this, whole](const QStringList& texts) { return handleDrop(whole, texts); };
    setContent({}, {});
}

MenuItemListSection::~MenuItemListSection() = default;

std::optional<QString> MenuItemListSection::submenuName(const MenuItem& item) const { return m_model->submenuName(item); }

void MenuItemListSection::setContent(Content content, const std::vector<Menu>& allMenus) {
    m_content = std::move(content);
    // Only the names of menus that items open are kept: one pass, the first menu of an id wins.
    QSet<QUuid> wanted;
    for (const MenuItem& item : m_content.items) {
        if (const auto* open = std::get_if<Action::OpenMenu>(&item.action.payload())) {
            wanted.insert(open->menuID);
        }
    }
    QHash<QUuid, QString> submenuNames;
    for (const Menu& menu : allMenus) {
        if (submenuNames.size() == wanted.size()) {
            break;
        }
        if (wanted.contains(menu.id()) && !submenuNames.contains(menu.id())) {
            submenuNames.insert(menu.id(), menu.name);
        }
    }
    const bool reduce = reduceMotion();
    for (QWidget* row : m_shownRows) {
        if (auto* itemRow = qobject_cast<ItemRow*>(row)) {
            itemRow->setReduceMotion(reduce); // before the state: a new selection moves the fill
        }
    }
    const bool hadRows = !m_shownRows.empty();
    m_model->setContent(m_content.menuType, m_content.items, m_content.selectedItemID, std::move(submenuNames));
    dropParkedRows();
    rebuild(hadRows);
}

void MenuItemListSection::setSelectedItemID(const std::optional<QUuid>& itemID) {
    if (itemID == m_content.selectedItemID) {
        return;
    }
    m_content.selectedItemID = itemID;
    m_model->setSelectedItemID(itemID);
}

const ItemListLayout& MenuItemListSection::rowLayout() const { return m_model->layout(); }

ItemRow* MenuItemListSection::itemRow(const QUuid& itemID) const {
    const int row = m_model->rowOf(itemID);
    return row >= 0 ? static_cast<ItemRow*>(m_shownRows[size_t(row)]) : nullptr;
}

EmptySlotRow* MenuItemListSection::emptySlotRow(int64_t slot) const {
    const int row = m_model->rowOfSlot(slot);
    return row >= 0 ? static_cast<EmptySlotRow*>(m_shownRows[size_t(row)]) : nullptr;
}

std::vector<QWidget*> MenuItemListSection::rows() const { return m_shownRows; }

QString MenuItemListSection::countText() const { return m_count->text(); }

bool MenuItemListSection::showsBanner() const { return !m_banner->isHidden(); }

QString MenuItemListSection::bannerText() const { return m_bannerText->text(); }

bool MenuItemListSection::rowsAnimating() const { return m_rowsBox->animating(); }

bool MenuItemListSection::rowFading(QWidget* row) const { return m_rowsBox->fading(row); }

bool MenuItemListSection::reduceMotion() const { return m_motion != nullptr && m_motion->reduceMotion(); }

std::vector<QUuid> MenuItemListSection::shownIDs() const {
    std::vector<QUuid> ids;
    ids.reserve(m_content.items.size());
    for (const MenuItem& item : m_content.items) {
        ids.push_back(item.id());
    }
    return ids;
}

void MenuItemListSection::parkRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        QWidget* widget = m_shownRows[size_t(row)];
        if (auto* itemRow = qobject_cast<ItemRow*>(widget)) {
            m_parkedItems.insert(itemRow->state().item.id(), itemRow);
        } else {
            m_parkedSlots.insert(static_cast<EmptySlotRow*>(widget)->slot(), static_cast<EmptySlotRow*>(widget));
        }
    }
    if (last >= first) {
        m_shownRows.erase(m_shownRows.begin() + first, m_shownRows.begin() + last + 1);
    }
}

QWidget* MenuItemListSection::unparkRow(int row) {
    // A row that left and came back within one publish is the same widget, so it moves rather than
    // fading in, and keeps its hover.
    if (const MenuItem* item = m_model->item(row)) {
        if (ItemRow* kept = m_parkedItems.take(item->id())) {
            return kept;
        }
        auto* made = new ItemRow(rowState(row, nullptr), *m_icons, m_rowsBox);
        made->setReduceMotion(reduceMotion());
        connect(made, &QAbstractButton::clicked, this, [this, made] {
            const QUuid id = made->state().item.id();
            setSelectedItemID(id);
            if (onSelectItem) {
                onSelectItem(id);
            }
        });
        connect(made, &ItemRow::deleteRequested, this, [this, made] {
            if (onDeleteItem) {
                const MenuItem item = made->state().item; // the callback may rebuild the list
                onDeleteItem(item);
            }
        });
        made->onDragStart = [this, made] { startDrag(made, made->state().item.id()); };
        return made;
    }
    const int64_t slot = m_model->data(m_model->index(row), MenuItemListModel::SlotRole).toLongLong();
    if (EmptySlotRow* kept = m_parkedSlots.take(slot)) {
        return kept;
    }
    auto* made = new EmptySlotRow(slot, m_rowsBox);
    connect(made, &QAbstractButton::clicked, this, [this, slot] {
        if (onAddItemAtSlot) {
            onAddItemAtSlot(slot);
        }
    });
    return made;
}

void MenuItemListSection::dropParkedRows() {
    for (QWidget* gone : std::as_const(m_parkedItems)) {
        gone->hide();
        gone->deleteLater(); // a drag or drop of this row may still be on the stack
    }
    for (QWidget* gone : std::as_const(m_parkedSlots)) {
        gone->hide();
        gone->deleteLater();
    }
    m_parkedItems.clear();
    m_parkedSlots.clear();
}

ItemRow::State MenuItemListSection::rowState(int row, const ItemRow* shown) const {
    const QModelIndex at = m_model->index(row);
    return {*m_model->item(row),
            at.data(MenuItemListModel::NumberRole).toString(),
            at.data(MenuItemListModel::SubtitleRole).toString(),
            at.data(MenuItemListModel::OpensMenuRole).toBool(),
            at.data(MenuItemListModel::SelectedRole).toBool(),
            shown != nullptr && shown->state().dimmed, // the drag's look stays with the row
            shown != nullptr && shown->state().highlighted};
}

void MenuItemListSection::configureRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        QWidget* widget = m_shownRows[size_t(row)];
        const MenuItem* item = m_model->item(row);
        if (item == nullptr) {
            auto* slotRow = static_cast<EmptySlotRow*>(widget);
            wireEmptySlot(slotRow, slotRow->slot());
            continue;
        }
        auto* itemRow = static_cast<ItemRow*>(widget);
        itemRow->setState(rowState(row, itemRow));
        wireItemRow(itemRow, *item, m_model->kind(row) == ItemListLayout::Row::Kind::item);
    }
}

void MenuItemListSection::rebuild(bool hadRows) {
    const std::vector<MenuItem>& items = m_content.items;
    const MenuType type = m_content.menuType;
    m_count->setText(ItemListLayout::countText(type, items.size()));
    m_banner->setVisible(m_content.writeError.has_value());
    m_bannerText->setText(m_content.writeError.value_or(QString()));

    QStringList signature;
    signature.reserve(qsizetype(items.size()));
    for (const MenuItem& item : items) {
        signature.append(rowSignatureEntry(item, type));
    }
    std::optional<MotionCurve> curve;
    if (signature != m_rowSignature && hadRows) {
        curve = reduceMotion() ? MotionCurve{TimedCurve::easeInOut(0.12)} : MotionCurve{SpringCurve{0.28, 0.82}};
    }
    m_rowSignature = std::move(signature);
    m_rowsBox->setRows(m_shownRows, curve);

    const bool empty = items.empty();
    m_rowsBox->setVisible(!empty);
    m_addRow->setVisible(!empty);
    m_add->setEnabled(!m_content.isFull);
    m_add->setToolTip(m_content.isFull ? L("12 枠すべて埋まっています") : L("アクションを追加"));
    m_compact->setVisible(!empty && type == MenuType::pie && m_model->layout().showsCompact);
    m_emptyPrompt->setVisible(empty);
    syncDragLooks();
}

void MenuItemListSection::wireItemRow(ItemRow* row, const MenuItem& item, bool takesDrops) {
    // A loose ring item names no slot to drop onto: drops over it go to the section.
    row->setAcceptDrops(takesDrops);
    if (!takesDrops) {
        row->drops = {};
        return;
    }
    const ItemDropTarget target = m_content.menuType == MenuType::list ? ItemDropTarget::listRow(item.id())
                                                                       : ItemDropTarget::filledSlot(item.id(), item.order);
    row->drops.onTargetedChange = [this, target](bool inside) { targeted(target, inside); };
    row->drops.onDrop = [this, target](const QStringList& texts) { return handleDrop(target, texts); };
}

void MenuItemListSection::wireEmptySlot(EmptySlotRow* row, int64_t slot) {
    const ItemDropTarget target = ItemDropTarget::emptySlot(slot);
    row->drops.onTargetedChange = [this, target](bool inside) { targeted(target, inside); };
    row->drops.onDrop = [this, target](const QStringList& texts) { return handleDrop(target, texts); };
}

void MenuItemListSection::targeted(const ItemDropTarget& target, bool inside) {
    m_drag.targeted(target, inside);
    syncDragLooks();
}

bool MenuItemListSection::handleDrop(const ItemDropTarget& target, const QStringList& texts) {
    const ItemDropCall call = m_drag.drop(target, texts, shownIDs());
    syncDragLooks();
    if (const auto* reorder = std::get_if<ItemDropCall::Reorder>(&call.call)) {
        if (onReorder) {
            onReorder(reorder->ids);
        }
    } else if (const auto* insert = std::get_if<ItemDropCall::InsertMenu>(&call.call)) {
        if (onInsertMenu) {
            onInsertMenu(insert->menuID, insert->position);
        }
    } else if (const auto* move = std::get_if<ItemDropCall::MoveToSlot>(&call.call)) {
        if (onMoveToSlot) {
            onMoveToSlot(move->itemID, move->slot);
        }
    }
    return call.accepted();
}

void MenuItemListSection::startDrag(ItemRow* row, const QUuid& itemID) {
    const QPixmap image = row->grab();
    const QPoint hotSpot = row->mapFromGlobal(QCursor::pos());
    m_drag.dragStarted(itemID);
    syncDragLooks();
    const QPointer<MenuItemListSection> self(this);
    runTextDrag(this, MenuDragPayload::action(itemID), image, hotSpot);
    if (!self) {
        return;
    }
    // Dropped outside the rows, refused or cancelled: no row stays dimmed.
    m_drag.dragEnded();
    syncDragLooks();
    refreshHover();
}

void MenuItemListSection::refreshHover() {
    // The pointer stood still while rows moved under it, or a drag kept the rows from hearing it
    // come and go: tell each row whether it is under the pointer now.
    if (!isVisible()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    const QWidget* under = QApplication::widgetAt(cursor);
    for (QWidget* row : m_shownRows) {
        auto* button = static_cast<HoverButton*>(row);
        const bool inside = under != nullptr && (under == row || row->isAncestorOf(under));
        if (inside == button->hovering()) {
            continue;
        }
        if (inside) {
            const QPointF local = row->mapFromGlobal(QPointF(cursor));
            QEnterEvent enter(local, local, QPointF(cursor));
            QApplication::sendEvent(row, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row, &leave);
        }
    }
}

void MenuItemListSection::syncDragLooks() {
    const bool ring = m_content.menuType == MenuType::pie;
    const ItemRow* marked = nullptr;
    for (QWidget* shown : m_shownRows) {
        auto* row = qobject_cast<ItemRow*>(shown);
        if (row == nullptr) {
            auto* slotRow = static_cast<EmptySlotRow*>(shown);
            slotRow->setDropTarget(m_drag.dropTargetSlot == slotRow->slot());
            continue;
        }
        const QUuid& id = row->state().item.id();
        const bool marks = row->acceptDrops() && m_drag.marks(id);
        row->setDragLook(m_drag.draggingID == id, ring && marks);
        if (!ring && marks) {
            marked = row;
        }
    }
    if (marked != nullptr) {
        static_cast<InsertionMarker*>(m_marker)->showAbove(marked);
    } else {
        m_marker->hide();
    }
    m_dropBorder->setGeometry(rect());
    m_dropBorder->setVisible(m_drag.menuDropActive);
    m_dropBorder->raise();
}

void MenuItemListSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dropBorder->setGeometry(rect());
}

void MenuItemListSection::dragEnterEvent(QDragEnterEvent* event) { m_sectionDrops.enter(event); }

void MenuItemListSection::dragLeaveEvent(QDragLeaveEvent*) { m_sectionDrops.leave(); }

void MenuItemListSection::dropEvent(QDropEvent* event) { m_sectionDrops.drop(event); }

} // namespace tessarune
