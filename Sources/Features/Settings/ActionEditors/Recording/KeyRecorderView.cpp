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
#include <QResizeEvent>

namespace tessarune {

namespace {

constexpr double dotSize = 9;
constexpr double spacing = 9;
constexpr double horizontalInset = 11;
constexpr double verticalInset = 10;
constexpr double symbolSize = 13;

using Piece = RecorderPiece;

// What the field shows: the held modifiers, a refused key's hint, the prompt, the recorded
// combination, or the empty state.
enum class KeyFace { modifiers, refusal, waiting, combo, empty };

KeyFace keyFaceOf(const KeyRecorderSession& session, const QString& hint) {
    if (session.isRecording()) {
        return session.liveModifiers() != 0 ? KeyFace::modifiers : hint.isEmpty() ? KeyFace::waiting : KeyFace::refusal;
    }
    return session.hasBinding() ? KeyFace::combo : KeyFace::empty;
}

// The faces the field sizes itself for: the one shown, and those a click brings (at rest, waiting).
std::vector<KeyFace> keyFacesOf(const KeyRecorderSession& session, const QString& hint) {
    return {keyFaceOf(session, hint), session.hasBinding() ? KeyFace::combo : KeyFace::empty, KeyFace::waiting};
}

// The texts of a face: the held modifiers or the combination in the large monospaced style with a
// small hint after it, or one prompt.
std::vector<Piece> pieces(KeyFace face, const KeyRecorderSession& session, const QString& hint, const QFont& large) {
    const QColor primary = LurelColors::textOnLight;
    const QColor secondary = LurelColors::systemSecondary();
    const QColor tertiary = withOpacity(LurelColors::systemSecondary(), 0.6);
    switch (face) {
    case KeyFace::modifiers:
        return {{KeyCombo::modifierSymbols(session.liveModifiers()), large, primary},
                {L("＋キーで確定（Esc で取消）", "key recorder: modifiers held"), Typography::font(TextSize::caption), tertiary}};
    case KeyFace::refusal:
        return {{hint, Typography::font(TextSize::rowTitle), LurelColors::logError}};
    case KeyFace::waiting:
        return {{L("キーを押してください…（Esc で取消）", "key recorder: waiting"), Typography::font(TextSize::rowTitle), secondary}};
    case KeyFace::combo:
        return {{session.keyCombo()->displayString(), large, primary},
                {L("クリックで変更", "key recorder: change"), Typography::font(TextSize::caption), tertiary}};
    case KeyFace::empty:
        break;
    }
    return {{L("クリックして記録", "key recorder: empty"), Typography::font(TextSize::sectionTitle, QFont::Medium), secondary}};
}

std::vector<Piece> pieces(const KeyRecorderSession& session, const QString& hint, const QFont& large) {
    return pieces(keyFaceOf(session, hint), session, hint, large);
}

// Room for the texts between the dot and the symbol.
double keyTextRoom(double fieldWidth) {
    return fieldWidth - 2 * horizontalInset - dotSize - 2 * spacing - symbolSize;
}

} // namespace

KeyRecorderView::KeyRecorderView(KeyRecordingHub& hub, KeyRecorderSession::Binding binding, QWidget* parent)
    : QAbstractButton(parent)
    , m_session(new KeyRecorderSession(hub, std::move(binding), this))
    , m_comboFont(Typography::font(TextSize::headerTitle, QFont::DemiBold, Typography::Design::monospaced)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
    // Wide enough for each face a click can bring on one line.
    double texts = 0;
    for (const KeyFace face : keyFacesOf(*m_session, m_hint)) {
        texts = std::max(texts, recorderPiecesWidth(pieces(face, *m_session, m_hint, m_comboFont), spacing));
    }
    const int width = int(std::ceil(2 * horizontalInset + dotSize + spacing + symbolSize + spacing + texts));
    // Once placed, as tall as its width needs: the field keeps a fixed height, the one of its lines.
    return QSize(width, heightForWidth(testAttribute(Qt::WA_Resized) ? this->width() : width));
}

void KeyRecorderView::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (heightForWidth(width()) != height()) {
        updateGeometry();
    }
}

QSize KeyRecorderView::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

bool KeyRecorderView::hasHeightForWidth() const { return true; }

int KeyRecorderView::heightForWidth(int width) const {
    // The taller of the faces at rest and waiting decides the height, so a click never makes the
    // field jump; the large monospaced line is the least.
    double height = std::max(symbolSize, QFontMetricsF(m_comboFont).height());
    for (const KeyFace face : keyFacesOf(*m_session, m_hint)) {
        height = std::max(height, RecorderPiecesLayout(pieces(face, *m_session, m_hint, m_comboFont), keyTextRoom(width), spacing).height());
    }
    return int(std::ceil(height + verticalInset * 2));
}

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
    RecorderPiecesLayout(pieces(*m_session, m_hint, m_comboFont), keyTextRoom(width()), spacing).paint(painter, x, midY);
    paintSymbol(painter, QRectF(symbolLeft, midY - symbolSize / 2, symbolSize, symbolSize),
                recording ? QStringLiteral("record.circle.fill") : QStringLiteral("keyboard"), symbolSize,
                recording ? red : secondary);
}

} // namespace tessarune
