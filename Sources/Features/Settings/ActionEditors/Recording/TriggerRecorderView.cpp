/*
 * Shows a clickable face with a status dot, the state's texts and a symbol, and below it the hint
 * of a refused press. The session owns the state: a click toggles it, its changed signal runs
 * refresh(), and the face reads the session afresh whenever it measures or paints. The same
 * pieces() feed the measuring, the painting and the accessible name, so a new text belongs there.
 * Height follows width, because the texts wrap in a narrow face. Hiding or destroying the view
 * ends the recording.
 */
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
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace tessarune {

namespace {

// In Qt's logical pixels. triggerTextRoom() and paintEvent() both count on these, so a change in
// how the row is arranged has to be made in both.
constexpr double dotSize = 9;
constexpr double haloWidth = 4;
constexpr double spacing = 9;
constexpr double insetX = 11;
constexpr double insetY = 9;
constexpr double symbolSize = 12;
constexpr double radius = 8;

using Piece = RecorderPiece;

// Which texts the face shows; modifiers means that it records while at least one modifier is held.
enum class Shown { rest, waiting, modifiers };

Shown shownOf(const TriggerRecorderSession& session) {
    if (!session.isRecording()) {
        return Shown::rest;
    }
    return session.liveModifiers() == 0 ? Shown::waiting : Shown::modifiers;
}

QFont triggerLargeFont() { return Typography::font(TextSize::headerTitle, QFont::DemiBold, Typography::Design::monospaced); }

// The state is a parameter of its own so that the face can also measure states it is not in.
std::vector<Piece> pieces(Shown shown, const TriggerRecorderSession& session) {
    using LurelColors::textOnLight;
    switch (shown) {
    case Shown::rest:
        return {{L("トリガーを録音", "trigger recorder: at rest"), Typography::font(TextSize::rowTitle, QFont::Medium),
                 withOpacity(textOnLight, 0.7)}};
    case Shown::waiting:
        return {{L("キー / マウスボタンを押してください…（Esc で取消）", "trigger recorder: waiting"),
                 Typography::font(TextSize::field), withOpacity(textOnLight, 0.65)}};
    case Shown::modifiers:
        break;
    }
    // Two pieces, so the held modifiers stand large and the instruction small, and a narrow face
    // can put them on separate lines.
    return {{KeyCombo::modifierSymbols(session.liveModifiers()), triggerLargeFont(), textOnLight},
            {L("＋キーで確定（Esc で取消）", "trigger recorder: modifiers held"), Typography::font(TextSize::caption),
             withOpacity(textOnLight, 0.55)}};
}

std::vector<Piece> pieces(const TriggerRecorderSession& session) { return pieces(shownOf(session), session); }

// Room for the texts between the dot (with its halo) and the symbol.
double triggerTextRoom(double faceWidth) {
    // A face 300 wide leaves 300 - 22 - 2 - 9 - 18 - 12 = 237. The texts start at 31 and may reach
    // 268, 9 short of the symbol at 277.
    return faceWidth - 2 * insetX - haloWidth / 2 - dotSize - 2 * spacing - symbolSize;
}

// The face: status dot, the state's texts, the state's symbol, on a solid or dashed backing.
class Face final : public QAbstractButton {
public:
    Face(TriggerRecorderSession& session, QWidget* parent)
        : QAbstractButton(parent)
        , m_session(session) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Without this flag a layout would not ask heightForWidth(), and wrapped texts would get
        // the height of one line.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setObjectName(A11y::settings::triggerRecorder);
    }

    QSize sizeHint() const override {
        // Wide enough for each face a click can bring on one line.
        double texts = 0;
        for (const Shown shown : {shownOf(m_session), Shown::rest, Shown::waiting}) {
            texts = std::max(texts, recorderPiecesWidth(pieces(shown, m_session), spacing));
        }
        const int width = int(std::ceil(2 * insetX + dotSize + spacing + symbolSize + texts));
        // Once placed, as tall as its width needs: the face keeps a fixed height, the one of its lines.
        return {width, heightForWidth(testAttribute(Qt::WA_Resized) ? this->width() : width)};
    }
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    // The taller of the faces at rest and waiting decides the height, so a click never makes the face
    // jump; the large monospaced line is the least. A narrow face wraps its texts.
    int heightForWidth(int width) const override {
        // Starting from the large font keeps the height steady when the first modifier goes down,
        // as long as the texts fit on one line.
        double height = QFontMetricsF(triggerLargeFont()).height();
        for (const Shown shown : {shownOf(m_session), Shown::rest, Shown::waiting}) {
            height = std::max(height, RecorderPiecesLayout(pieces(shown, m_session), triggerTextRoom(width), spacing).height());
        }
        // Rounded up so that no fraction of a line is lost: texts 20.4 tall give 38.4 and so 39.
        return int(std::ceil(height + 2 * insetY));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        // A new width can wrap the texts differently, so the layout is asked to place the face
        // again. The comparison ends the cycle: once the height matches, no further request goes
        // out.
        if (heightForWidth(width()) != height()) {
            updateGeometry();
        }
    }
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
            // Counted in pen widths, here 1: dashes of 4 with gaps of 3. While recording the line
            // stays solid.
            edge.setDashPattern({4, 3});
        }
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so half a pixel inwards keeps the whole 1 wide line
        // inside the widget. The radius shrinks by the same half to stay parallel to the backing.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

        const double midY = frame.height() / 2;
        // The dot starts at 13 and ends at 22, whether or not the halo is drawn, so the texts do
        // not shift when recording starts.
        double x = insetX + haloWidth / 2; // room for the halo
        const QRectF dot(x, midY - dotSize / 2, dotSize, dotSize);
        const QColor red = LurelColors::systemRed;
        if (recording) {
            // Painted before the dot, because the inner part of the 4 wide ring runs over the
            // dot's edge.
            painter.setPen(QPen(withOpacity(red, 0.22), haloWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(-1, -1, 1, 1)); // reaches 3 beyond the dot
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(recording ? withOpacity(red, 0.75) : withOpacity(textOnLight, 0.4));
        painter.drawEllipse(dot);
        x += dotSize + spacing;

        const double symbolLeft = frame.width() - insetX - symbolSize;
        // Uses the same room and spacing as heightForWidth(), so the lines break here as they did
        // when the height was worked out.
        RecorderPiecesLayout(pieces(m_session), triggerTextRoom(frame.width()), spacing).paint(painter, x, midY);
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
    // The face keeps a reference to the session, so the session has to exist first.
    m_face = new Face(*m_session, this);
    layout->addWidget(m_face);
    m_hint = plainLabel(QString(), TextSize::rowSubtitle, 1.0, this);
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::systemRed, 0.85));
    m_hint->setPalette(palette);
    m_hint->setWordWrap(true);
    // Takes no room in the layout until refresh() has a refusal to show.
    m_hint->hide();
    layout->addWidget(m_hint);
    connect(m_face, &QAbstractButton::clicked, m_session, &TriggerRecorderSession::toggle);
    connect(m_session, &TriggerRecorderSession::changed, this, &TriggerRecorderView::refresh);
    connect(m_session, &TriggerRecorderSession::recorded, this, &TriggerRecorderView::recorded);
    // Nothing has changed yet, so the first accessible name has to be set by hand.
    refresh();
}

// Stopped while the view is still whole: a stop can bring changed() and with it refresh(), which
// uses the face and the hint label. Both are children and go later, in the base class.
TriggerRecorderView::~TriggerRecorderView() { m_session->stop(); }

QStringList TriggerRecorderView::texts() const {
    QStringList result = recorderPieceTexts(pieces(*m_session));
    // The hint comes last, as it stands below the face; the accessible name is built from this
    // list and so speaks the refusal too.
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
    // Held modifiers can change the size the texts need, so the layout has to ask again; a repaint
    // alone would keep the old height.
    m_face->updateGeometry();
    m_face->update();
}

void TriggerRecorderView::hideEvent(QHideEvent* event) {
    // A hidden recorder must not go on holding the keyboard, since the user would have no face
    // left to see or click.
    m_session->stop();
    QWidget::hideEvent(event);
}

} // namespace tessarune
