#include "DesignSystem/Components/DropdownOptionList.hpp"

#include <QAbstractListModel>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace tessarune {

class DropdownOptionModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::vector<DropdownOptionRow::Option> options;

    void replace(std::vector<DropdownOptionRow::Option> next) {
        beginResetModel();
        options = std::move(next);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(options.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(options.size())) {
            return {};
        }
        const auto& option = options[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return option.title;
        case Qt::CheckStateRole:
            return option.isSelected ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return option.unavailable ? QVariant(*option.unavailable) : QVariant();
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        if (index.row() < int(options.size()) && options[size_t(index.row())].unavailable) {
            return Qt::ItemNeverHasChildren;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
};

namespace {

double rowPitch() {
    return DropdownOptionRow::rowHeight() + DropdownOptionList::rowSpacing;
}

class OptionDelegate : public QStyledItemDelegate {
public:
    OptionDelegate(const DropdownOptionModel& model, const QAbstractItemView& view, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= int(m_model.options.size())) {
            return;
        }
        QRectF frame(option.rect);
        frame.setHeight(DropdownOptionRow::rowHeight());
        // The keyboard's cursor row looks as the pointer's row does.
        const bool cursor = option.state.testFlag(QStyle::State_HasFocus) && m_view.hasFocus();
        DropdownOptionRow::paint(*painter, frame, m_model.options[size_t(index.row())],
                                 option.state.testFlag(QStyle::State_MouseOver) || cursor);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), int(std::ceil(rowPitch()))};
    }

private:
    const DropdownOptionModel& m_model;
    const QAbstractItemView& m_view;
};

} // namespace

DropdownOptionList::DropdownOptionList(QWidget* parent)
    : QListView(parent)
    , m_model(new DropdownOptionModel(this)) {
    setModel(m_model);
    setItemDelegate(new OptionDelegate(*m_model, *this, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keyboard's cursor follows the pointer, so one row is lit.
    connect(this, &QListView::entered, this, [this](const QModelIndex& index) {
        if (isPickable(index.row())) {
            setCurrentIndex(index);
        }
    });
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (isPickable(index.row())) {
            emit picked(index.row());
        }
    });
}

DropdownOptionList::~DropdownOptionList() = default;

void DropdownOptionList::setOptions(std::vector<DropdownOptionRow::Option> options) {
    m_model->replace(std::move(options));
    paintedElementsChanged();
    fitHeight();
}

const std::vector<DropdownOptionRow::Option>& DropdownOptionList::options() const {
    return m_model->options;
}

void DropdownOptionList::setMaximumListHeight(double height) {
    m_maximumHeight = height;
    fitHeight();
}

QRect DropdownOptionList::rowRect(int row) const {
    if (row < 0 || row >= int(m_model->options.size())) {
        return {};
    }
    QRect rect = visualRect(m_model->index(row));
    rect.setHeight(int(DropdownOptionRow::rowHeight()));
    return rect;
}

int DropdownOptionList::hoveredRow() const {
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(at)) {
        return -1;
    }
    return indexAt(at).row();
}

QSize DropdownOptionList::sizeHint() const {
    return {QListView::sizeHint().width(), height()};
}

void DropdownOptionList::takeKeys(const QString& name) {
    setAccessibleName(name);
    const auto& options = m_model->options;
    int row = int(std::find_if(options.begin(), options.end(), [](const auto& o) { return o.isSelected; }) - options.begin());
    // A current choice that cannot be picked again (no longer offered) holds no cursor: the keys
    // would have nowhere to go from it.
    if (!isPickable(row)) {
        row = int(options.size());
    }
    for (int i = 0; row >= int(options.size()) && i < int(options.size()); ++i) {
        if (isPickable(i)) {
            row = i;
        }
    }
    if (row < int(options.size())) {
        setCurrentIndex(m_model->index(row));
        scrollTo(currentIndex());
    }
    setFocus(Qt::PopupFocusReason);
}

void DropdownOptionList::keyPressEvent(QKeyEvent* event) {
    const bool pick = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (pick && currentIndex().isValid()) {
        // A key held since it opened the list repeats here; only a fresh press picks, as on a button.
        if (!event->isAutoRepeat() && isPickable(currentIndex().row())) {
            emit picked(currentIndex().row());
        }
        return;
    }
    QListView::keyPressEvent(event);
}

int DropdownOptionList::paintedElementCount() const {
    return int(m_model->options.size());
}

PaintedElement DropdownOptionList::paintedElement(int index) const {
    PaintedElement element;
    if (index < 0 || index >= paintedElementCount()) {
        return element;
    }
    const DropdownOptionRow::Option& option = m_model->options[size_t(index)];
    element.name = option.title;
    element.description = option.unavailable.value_or(QString());
    element.role = QAccessible::ListItem;
    element.rect = rowRect(index).translated(viewport()->pos());
    element.enabled = !option.unavailable.has_value();
    element.selectable = element.enabled;
    element.focusable = element.enabled;
    element.focused = element.enabled && currentIndex().row() == index;
    element.checkable = true;
    element.checked = option.isSelected;
    return element;
}

void DropdownOptionList::pressPaintedElement(int index) {
    if (isPickable(index)) {
        emit picked(index);
    }
}

bool DropdownOptionList::isPickable(int row) const {
    return row >= 0 && row < int(m_model->options.size()) && !m_model->options[size_t(row)].unavailable;
}

void DropdownOptionList::fitHeight() {
    const double content = double(m_model->options.size()) * rowPitch();
    const double shown = m_maximumHeight > 0 ? std::min(content, m_maximumHeight) : content;
    setFixedHeight(int(std::ceil(shown)));
}

} // namespace tessarune
