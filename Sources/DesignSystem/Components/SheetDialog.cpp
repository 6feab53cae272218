#include "DesignSystem/Components/SheetDialog.hpp"

#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SheetButton.hpp"
#include "DesignSystem/LurelColors.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarune {

namespace {

// The footer's fill with its hairline along the top.
class SheetFooter final : public QWidget {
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

SheetDialog::SheetDialog(const QString& title, int width, int titleGap, QWidget* parent)
    : QDialog(parent)
    , m_width(width) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, LurelColors::darkElevated);
    setPalette(palette);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->setSizeConstraint(QLayout::SetFixedSize);

    auto* titleHost = new QWidget(this);
    titleHost->setFixedWidth(width);
    auto* titleLayout = new QVBoxLayout(titleHost);
    titleLayout->setContentsMargins(22, 20, 22, titleGap);
    titleLayout->addWidget(plainLabel(title, 15, 1.0, titleHost, QFont::DemiBold));
    m_column->addWidget(titleHost);
}

SheetDialog::~SheetDialog() = default;

SheetDialog::FooterButtons SheetDialog::addFooter(int gapAbove, const QString& cancelTitle,
                                                  const QString& confirmTitle) {
    m_column->addSpacing(gapAbove);
    auto* footer = new SheetFooter(this);
    footer->setFixedWidth(m_width);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 16, 22, 16);
    row->setSpacing(10);
    row->addStretch(1);
    auto* cancel = new SheetButton(cancelTitle, SheetButton::Style::secondary, footer);
    connect(cancel, &QAbstractButton::clicked, this, &SheetDialog::cancelled);
    row->addWidget(cancel);
    auto* confirm = new SheetButton(confirmTitle, SheetButton::Style::primary, footer);
    row->addWidget(confirm);
    m_column->addWidget(footer);
    return {cancel, confirm};
}

void SheetDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would press a default button on Return and reject on Escape. These sheets have no
    // default button, and Escape is no way out of them: a key pressed by habit never throws away a
    // name being typed. "キャンセル" is the way out.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SheetDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit cancelled();
}

} // namespace tessarune
