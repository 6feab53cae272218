#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"

#include "Features/Settings/ActionEditors/Recording/RecorderPieces.hpp"
#include "Features/Settings/ActionEditors/Recording/TriggerRecorderSession.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Data/Models/Action.hpp"
#include "Data/Models/KeyCombo.hpp"
#include "Utilities/Localization.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tessarune {

namespace {

constexpr double dotSize = 9;
constexpr double spacing = 9;
constexpr double horizontalInset = 11;
constexpr double verticalInset = 10;
constexpr double symbolSize = 13;

using Piece = RecorderPiece;

// The texts of the field by state: the held modifiers or the combination in the large monospaced
// style with a small hint after it, or one prompt.
std::vector<Piece> pieces(const KeyRecorderSession& session, const QString& hint, const QFont& large) {
    const QColor primary = LurelColors::textOnLight;
    const QColor secondary = LurelColors::systemSecondary();
    const QColor tertiary = withOpacity(LurelColors::systemSecondary(), 0.6);
    if (session.isRecording()) {
        if (session.liveModifiers() != 0) {
            return {{KeyCombo::modifierSymbols(session.liveModifiers()), large, primary},
                    {L("＋キーで確定（Esc で取消）", "key recorder: modifiers held"), Typography::font(TextSize::caption), tertiary}};
        }
        if (!hint.isEmpty()) {
            return {{hint, Typography::font(TextSize::rowTitle), LurelColors::logError}};
        }
        return {{L("キーを押してください…（Esc で取消）", "key recorder: waiting"), Typography::font(TextSize::rowTitle), secondary}};
    }
    if (session.hasBinding()) {
        return {{session.keyCombo()->displayString(), large, primary},
                {L("クリックで変更", "key recorder: change"), Typography::font(TextSize::caption), tertiary}};
    }
    return {{L("クリックして記録", "key recorder: empty"), Typography::font(TextSize::sectionTitle, QFont::Medium), secondary}};
}

} // namespace

KeyRecorderView::KeyRecorderView(KeyRecordingHub& hub, KeyRecorderSession::Binding binding, QWidget* parent)
    : QAbstractButton(parent)
    , m_session(new KeyRecorderSession(hub, std::move(binding), this))
    , m_comboFont(Typography::font(TextSize::headerTitle, QFont::DemiBold, Typography::Design::monospaced)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, m_session, &KeyRecorderSession::toggle);
    connect(m_session, &KeyRecorderSession::changed, this, &KeyRecorderView::refresh);
    refresh();
}

KeyRecorderView::~KeyRecorderView() { m_session->stop(); }

void KeyRecorderView::refuseEmptyKeystroke() {
    m_session->setAcceptance([this](const KeyCombo& combo) {
        if (!Action::keystroke(combo).isEmptyKeystroke()) {
            return true;
        }
        m_hint = TriggerRecorderSession::plainAHint();
        refresh();
        return false;
    });
}

void KeyRecorderView::setComboFont(const QFont& font) {
    m_comboFont = font;
    refresh();
}

QStringList KeyRecorderView::texts() const { return recorderPieceTexts(pieces(*m_session, m_hint, m_comboFont)); }

void KeyRecorderView::refresh() {
    if (!m_session->isRecording()) {
        m_hint.clear();
    }
    setAccessibleName(texts().join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

QSize KeyRecorderView::sizeHint() const {
    double width = horizontalInset * 2 + dotSize + spacing + symbolSize + spacing;
    double height = symbolSize;
    width += recorderPiecesWidth(pieces(*m_session, m_hint, m_comboFont), spacing);
    for (const Piece& piece : pieces(*m_session, m_hint, m_comboFont)) {
        height = std::max(height, QFontMetricsF(piece.font).height());
    }
    // The large monospaced line decides the height in every state, so the field never jumps.
    height = std::max(height, QFontMetricsF(m_comboFont).height());
    return QSize(int(std::ceil(width)), int(std::ceil(height + verticalInset * 2)));
}

QSize KeyRecorderView::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void KeyRecorderView::hideEvent(QHideEvent* event) {
    m_session->stop();
    QAbstractButton::hideEvent(event);
}

void KeyRecorderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool recording = m_session->isRecording();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = LurelColors::systemAccent();
    const QColor secondary = LurelColors::systemSecondary();

    // Backing: tinted and solid-edged while recording, else faint with a dashed edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? withOpacity(accent, 0.12) : withOpacity(secondary, 0.07));
    painter.drawRoundedRect(frame, 8, 8);
    QPen edge(recording ? withOpacity(accent, 0.6) : withOpacity(secondary, 0.22), 1);
    if (!recording) {
        edge.setDashPattern({4, 3});
    }
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

    const double midY = height() / 2.0;
    double x = horizontalInset;
    const QColor red = LurelColors::recordingRed;
    const QRectF dot(x, midY - dotSize / 2, dotSize, dotSize);
    if (recording) {
        // A halo reaching 3 pt beyond the dot.
        painter.setPen(QPen(withOpacity(red, 0.25), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(-1, -1, 1, 1));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? red : withOpacity(secondary, 0.45));
    painter.drawEllipse(dot);
    x += dotSize + spacing;

    const double symbolLeft = width() - horizontalInset - symbolSize;
    paintRecorderPieces(painter, pieces(*m_session, m_hint, m_comboFont), x, symbolLeft - spacing, midY, spacing);
    paintSymbol(painter, QRectF(symbolLeft, midY - symbolSize / 2, symbolSize, symbolSize),
                recording ? QStringLiteral("record.circle.fill") : QStringLiteral("keyboard"), symbolSize,
                recording ? red : secondary);
}

} // namespace tessarune
