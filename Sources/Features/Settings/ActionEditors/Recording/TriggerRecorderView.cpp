#include "Features/Settings/ActionEditors/Recording/TriggerRecorderView.hpp"

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/TriggerKind.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/Recording/RecorderPieces.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace tessarune {

namespace {

constexpr double dotSize = 9;
constexpr double haloWidth = 4;
constexpr double spacing = 9;
constexpr double insetX = 11;
constexpr double insetY = 9;
constexpr double symbolSize = 12;
constexpr double radius = 8;

using Piece = RecorderPiece;

std::vector<Piece> pieces(const TriggerRecorderSession& session) {
    using LurelColors::textOnLight;
    if (!session.isRecording()) {
        return {{L("トリガーを録音", "trigger recorder: at rest"), Typography::font(TextSize::rowTitle, QFont::Medium),
                 withOpacity(textOnLight, 0.7)}};
    }
    if (session.liveModifiers() == 0) {
        return {{L("キー / マウスボタンを押してください…（Esc で取消）", "trigger recorder: waiting"),
                 Typography::font(TextSize::field), withOpacity(textOnLight, 0.65)}};
    }
    return {{KeyCombo::modifierSymbols(session.liveModifiers()),
             Typography::font(TextSize::headerTitle, QFont::DemiBold, Typography::Design::monospaced), textOnLight},
            {L("＋キーで確定（Esc で取消）", "trigger recorder: modifiers held"), Typography::font(TextSize::caption),
             withOpacity(textOnLight, 0.55)}};
}

// The face: status dot, the state's texts, the state's symbol, on a solid or dashed backing.
class Face final : public QAbstractButton {
public:
    Face(TriggerRecorderSession& session, QWidget* parent)
        : QAbstractButton(parent)
        , m_session(session) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(A11y::settings::triggerRecorder);
    }

    QSize sizeHint() const override {
        const double width = 2 * insetX + dotSize + spacing + symbolSize + recorderPiecesWidth(pieces(m_session), spacing);
        // The tallest state decides the height, so the face never jumps.
        const double height =
            QFontMetricsF(Typography::font(TextSize::headerTitle, QFont::DemiBold, Typography::Design::monospaced)).height();
        return {int(std::ceil(width)), int(std::ceil(height + 2 * insetY))};
    }
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        using LurelColors::textOnLight;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool recording = m_session.isRecording();
        const QRectF frame(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(recording ? LurelColors::glassSelectionFill : LurelColors::glassControlFill);
        painter.drawRoundedRect(frame, radius, radius);
        QPen edge(recording ? withOpacity(textOnLight, 0.45) : LurelColors::glassFieldStroke, 1);
        if (!recording) {
            edge.setDashPattern({4, 3});
        }
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

        const double midY = frame.height() / 2;
        double x = insetX + haloWidth / 2; // room for the halo
        const QRectF dot(x, midY - dotSize / 2, dotSize, dotSize);
        const QColor red = LurelColors::systemRed;
        if (recording) {
            painter.setPen(QPen(withOpacity(red, 0.22), haloWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(-1, -1, 1, 1)); // reaches 3 beyond the dot
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(recording ? withOpacity(red, 0.75) : withOpacity(textOnLight, 0.4));
        painter.drawEllipse(dot);
        x += dotSize + spacing;

        const double symbolLeft = frame.width() - insetX - symbolSize;
        paintRecorderPieces(painter, pieces(m_session), x, symbolLeft - spacing, midY, spacing);
        paintSymbol(painter, QRectF(symbolLeft, midY - symbolSize / 2, symbolSize, symbolSize),
                    recording ? QStringLiteral("record.circle.fill") : QStringLiteral("dot.radiowaves.left.and.right"),
                    symbolSize, recording ? withOpacity(red, 0.75) : withOpacity(textOnLight, 0.5));
    }

private:
    TriggerRecorderSession& m_session;
};

} // namespace

TriggerRecorderView::TriggerRecorderView(KeyRecordingHub& hub, QWidget* parent)
    : QWidget(parent)
    , m_session(new TriggerRecorderSession(hub, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::item);
    m_face = new Face(*m_session, this);
    layout->addWidget(m_face);
    m_hint = plainLabel(QString(), TextSize::rowSubtitle, 1.0, this);
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::systemRed, 0.85));
    m_hint->setPalette(palette);
    m_hint->setWordWrap(true);
    m_hint->hide();
    layout->addWidget(m_hint);
    connect(m_face, &QAbstractButton::clicked, m_session, &TriggerRecorderSession::toggle);
    connect(m_session, &TriggerRecorderSession::changed, this, &TriggerRecorderView::refresh);
    connect(m_session, &TriggerRecorderSession::recorded, this, &TriggerRecorderView::recorded);
    refresh();
}

TriggerRecorderView::~TriggerRecorderView() { m_session->stop(); }

QStringList TriggerRecorderView::texts() const {
    QStringList result = recorderPieceTexts(pieces(*m_session));
    if (m_session->hint()) {
        result << *m_session->hint();
    }
    return result;
}

void TriggerRecorderView::refresh() {
    const auto& hint = m_session->hint();
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
    m_face->setAccessibleName(texts().join(QLatin1Char(' ')));
    m_face->updateGeometry();
    m_face->update();
}

void TriggerRecorderView::hideEvent(QHideEvent* event) {
    m_session->stop();
    QWidget::hideEvent(event);
}

} // namespace tessarune
