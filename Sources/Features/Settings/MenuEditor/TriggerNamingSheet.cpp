#include "Features/Settings/MenuEditor/TriggerNamingSheet.hpp"

#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/MenuEditor/TriggerKindSymbol.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessarune {

namespace {

using LurelColors::textOnLight;

const QString sheetName = QStringLiteral("settings.triggerSection.nameSheet");

// The footer's two buttons; neither reads the enabled state except through the sheet's dimming.
class FooterButton final : public QAbstractButton {
public:
    FooterButton(const QString& title, bool primary, QWidget* parent)
        : QAbstractButton(parent)
        , m_primary(primary) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(labelFont());
        const double insetX = m_primary ? 16 : 14;
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * insetX)), int(std::ceil(metrics.height() + 14))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        const QColor fill = m_primary ? (isDown() ? LurelColors::accentPressed : LurelColors::ringCore)
                                      : (isDown() ? LurelColors::glassRowHover : LurelColors::glassControlFill);
        paintBacking(painter, QRectF(rect()), 8, fill);
        painter.setFont(labelFont());
        painter.setPen(m_primary ? LurelColors::textOnAccent : withOpacity(textOnLight, 0.75));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont labelFont() const { return Typography::font(12.5, m_primary ? QFont::DemiBold : QFont::Medium); }

    bool m_primary;
};

// The footer's fill with its hairline along the top.
class Footer final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), LurelColors::darkSurface);
        painter.fillRect(QRect(0, 0, width(), 1), LurelColors::glassFieldStroke);
    }
};

} // namespace

QString TriggerNamingSheet::trimmedName(const QString& name) { return trimBlanks(name); }

bool TriggerNamingSheet::canSave(const QString& name) { return !trimmedName(name).isEmpty(); }

QString TriggerNamingSheet::kindSymbol(const TriggerKind& kind) {
    return kind.isMouse() ? QStringLiteral("cursorarrow.click") : QStringLiteral("command");
}

TriggerNamingSheet::TriggerNamingSheet(const TriggerKind& kind, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind) {
    setObjectName(sheetName);
    setWindowTitle(L("このトリガーをライブラリに保存", "trigger name sheet: title"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // Light whatever the desktop's appearance.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, LurelColors::darkElevated);
    setPalette(palette);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto* titleHost = new QWidget(this);
    titleHost->setFixedWidth(sheetWidth);
    auto* titleLayout = new QVBoxLayout(titleHost);
    titleLayout->setContentsMargins(22, 20, 22, 14);
    titleLayout->addWidget(
        plainLabel(L("このトリガーをライブラリに保存", "trigger name sheet: title"), 15, 1.0, titleHost, QFont::DemiBold));
    root->addWidget(titleHost);

    auto* content = new QWidget(this);
    content->setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 0, 22, 0);
    column->setSpacing(16);

    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(8);
    auto* symbol = new TriggerKindSymbol(12, withOpacity(textOnLight, 0.55), content);
    symbol->setSymbol(kindSymbol(kind));
    kindRow->addWidget(symbol);
    m_kindLabel = plainLabel(kind.displayLabel(), 13, 1.0, content, QFont::Medium);
    m_kindLabel->setFont(Typography::font(13, QFont::Medium, Typography::Design::monospaced));
    m_kindLabel->setWordWrap(false);
    m_kindLabel->setObjectName(sheetName + QStringLiteral(".kind"));
    kindRow->addWidget(m_kindLabel, 1);
    column->addLayout(kindRow);

    column->addWidget(plainLabel(
        L("名前を付けて保存すると、他のメニューでも「ライブラリから」選ぶだけで使えます。", "trigger name sheet: explanation"),
        11, 0.5, content));

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    QLabel* caption = plainLabel(L("名前", "trigger name sheet: name"), 11, 0.55, content, QFont::DemiBold);
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    caption->setFont(captionFont);
    nameBlock->addWidget(caption);
    m_name = FieldBacking::plainLineEdit(13, false, L("例: メインを開く", "trigger name sheet: placeholder"));
    m_name->setObjectName(sheetName + QStringLiteral(".name"));
    m_name->setAccessibleName(L("名前", "trigger name sheet: name"));
    nameBlock->addWidget(new FieldBacking(m_name, 8, QMargins(10, 8, 10, 8), content));
    column->addLayout(nameBlock);
    root->addWidget(content);
    root->addSpacing(18);

    auto* footer = new Footer(this);
    footer->setFixedWidth(sheetWidth);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(22, 16, 22, 16);
    footerRow->setSpacing(10);
    footerRow->addStretch(1);
    m_cancel = new FooterButton(L("キャンセル", "trigger name sheet: cancel"), false, footer);
    m_cancel->setObjectName(sheetName + QStringLiteral(".cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &TriggerNamingSheet::cancelled);
    footerRow->addWidget(m_cancel);
    m_save = new FooterButton(L("ライブラリに保存", "trigger name sheet: save"), true, footer);
    m_save->setObjectName(sheetName + QStringLiteral(".save"));
    connect(m_save, &QAbstractButton::clicked, this, &TriggerNamingSheet::save);
    footerRow->addWidget(m_save);
    root->addWidget(footer);

    connect(m_name, &QLineEdit::textChanged, this, &TriggerNamingSheet::refresh);
    connect(m_name, &QLineEdit::returnPressed, this, &TriggerNamingSheet::save);
    refresh();
    m_name->setFocus();
}

TriggerNamingSheet::~TriggerNamingSheet() = default;

void TriggerNamingSheet::save() {
    if (canSave(m_name->text())) {
        emit saved(trimmedName(m_name->text()));
    }
}

void TriggerNamingSheet::refresh() { m_save->setEnabled(canSave(m_name->text())); }

void TriggerNamingSheet::keyPressEvent(QKeyEvent* event) {
    // No button has a key: Return saves through the field alone; Escape is a cancel, and the
    // presenter decides whether the sheet goes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit cancelled();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TriggerNamingSheet::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit cancelled();
}

} // namespace tessarune
