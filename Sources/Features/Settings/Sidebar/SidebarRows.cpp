/*
 * Turns the settings model into plain row values, then measures and paints such rows. The two row
 * builders copy what they need from the model, so a row holds its selection and count as they were
 * when it was built and has to be built again after a change. height() and paint() share the
 * padding, fonts and wrap width below, and must stay in step or text will be clipped. Nothing here
 * remembers hover or animation: the caller passes the progress in with each paint.
 */
#include "Features/Settings/Sidebar/SidebarRows.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Shared/SettingsWindowModel.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tessarune {

namespace {

using Kind = SettingsSelection::Kind;

// Used for measuring as well as painting. Across a row they add up to 8 + 18 + 9 = 35 before its
// title starts.
constexpr double padX = 8;
constexpr double padY = 7;
constexpr double leadingSide = 18;
constexpr double gap = 9;

// Built on first use and then shared, so wrapping, eliding and drawing all work from the same
// metrics.
const QFont& titleFont() {
    static const QFont font = withEmojiFallback(Typography::font(TextSize::rowTitle));
    return font;
}

const QFont& headerFont() {
    static const QFont font = [] {
        QFont f = Typography::font(TextSize::hint, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return f;
    }();
    return font;
}

// The weight changes the font, so whoever measures a number must ask for the same `bold` that
// paintCount() will draw with.
QFont countFont(bool bold) {
    return Typography::font(TextSize::hint, bold ? QFont::DemiBold : QFont::Normal, Typography::Design::monospaced);
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

double addTitleWidth(double width) {
    // For a row 164 wide this leaves 164 - 16 - 18 - 9 = 121. The floor of 1 keeps the wrap
    // rectangle valid when the column is squeezed to almost nothing.
    return std::max(1.0, width - 2 * padX - leadingSide - gap);
}

double addTitleHeight(const QString& title, double width) {
    // The huge height leaves the wrapped text unbounded downwards, so the bounds grow with the
    // number of lines. One line's height is the least that is returned.
    const QRectF bounds = QFontMetricsF(titleFont())
                              .boundingRect(QRectF(0, 0, addTitleWidth(width), 1e6), Qt::TextWordWrap, title);
    return std::max(lineHeight(titleFont()), bounds.height());
}

SidebarRow profileRow(const Profile& profile, int count, const SettingsSelection& selection) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::profile;
    row.title = profile.name;
    row.appBundleID = profile.appBundleID;
    // Having the profile itself is what makes the row deletable; the global row leaves it out.
    row.profile = profile;
    row.count = count;
    row.target = SettingsSelection::profile(profile.appBundleID);
    row.selected = selection == *row.target;
    return row;
}

SidebarRow header(const QString& text, double extraTop = 0) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::header;
    row.title = text;
    row.extraTop = extraTop;
    return row;
}

// No count means no number is drawn, whereas a count of 0 is still painted as "0".
SidebarRow utility(const QString& title, const QString& symbol, std::optional<int> count, Kind kind,
                   const SettingsSelection& selection) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::utility;
    row.title = title;
    row.symbol = symbol;
    row.count = count;
    row.target = SettingsSelection::pane(kind);
    row.selected = selection == *row.target;
    return row;
}

// `a` turned `t` of the way into `b`, opacity included.
QColor mix(const QColor& a, const QColor& b, double t) {
    // Straight interpolation per channel: halfway between opacities 0.4 and 1.0 gives 0.7. `t` is
    // not clamped, so callers must keep it within 0 to 1.
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF())), static_cast<float>(lerp(a.greenF(), b.greenF())),
                            static_cast<float>(lerp(a.blueF(), b.blueF())), static_cast<float>(lerp(a.alphaF(), b.alphaF())));
}

void paintCount(QPainter& painter, const QRectF& frame, int count, bool bold, const QColor& colour) {
    painter.setFont(countFont(bold));
    painter.setPen(colour);
    painter.drawText(frame, Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
}

} // namespace

namespace SidebarRows {

std::vector<SidebarRow> profileRows(const SettingsWindowModel& model) {
    const SettingsSelection& selection = model.selection();
    std::vector<SidebarRow> rows;
    rows.push_back(header(L("グローバル")));

    // Without a bundle identifier this row gets the globe, and without a profile it gets no delete
    // control.
    SidebarRow global;
    global.kind = SidebarRow::Kind::profile;
    global.title = model.globalTitle();
    global.count = model.globalMenuCount();
    global.target = SettingsSelection::profile(std::nullopt);
    global.selected = selection == *global.target;
    rows.push_back(global);

    rows.push_back(utility(L("ライブラリ"), QStringLiteral("tray.full"), model.libraryCount(), Kind::library,
                           selection));
    rows.push_back(header(L("アプリプロファイル"), 12));
    // Fetched once for the whole loop. A profile with no entry in it gets a count of 0.
    const QHash<QUuid, int> counts = model.menuCounts();
    for (const Profile& profile : model.appProfiles()) {
        rows.push_back(profileRow(profile, counts.value(profile.id()), selection));
    }
    // Clickable through its kind alone: it has no target, so whoever handles the click must look
    // at the kind before reading one.
    SidebarRow add;
    add.kind = SidebarRow::Kind::add;
    add.title = L("プロファイルを追加");
    rows.push_back(add);
    return rows;
}

std::vector<SidebarRow> settingsRows(const SettingsWindowModel& model) {
    const SettingsSelection& selection = model.selection();
    std::vector<SidebarRow> rows;
    SidebarRow divider;
    divider.kind = SidebarRow::Kind::divider;
    rows.push_back(divider);
    rows.push_back(header(L("設定")));
    rows.push_back(utility(L("Lurel の見た目"), QStringLiteral("circle.hexagongrid"), std::nullopt,
                           Kind::appearance, selection));
    rows.push_back(utility(L("権限"), QStringLiteral("lock.shield"), std::nullopt, Kind::permissions, selection));
    rows.push_back(utility(L("除外アプリ"), QStringLiteral("nosign"), model.excludedCount(), Kind::excludedApps,
                           selection));
    rows.push_back(utility(QStringLiteral("About"), QStringLiteral("moon.stars"), std::nullopt, Kind::about, selection));
    return rows;
}

// These sums mirror the offsets in paint(). A header with 12 extra on top takes 12 + 2 + 5 = 19
// plus its line, and a profile or utility row is at least 14 + 18 = 32 high. Only the add row
// depends on `width`.
double height(const SidebarRow& row, double width) {
    switch (row.kind) {
    case SidebarRow::Kind::header:
        return row.extraTop + 2 + lineHeight(headerFont()) + 5;
    case SidebarRow::Kind::divider:
        return 1 + 6;
    case SidebarRow::Kind::add:
        return 2 * padY + std::max(leadingSide, addTitleHeight(row.title, width));
    case SidebarRow::Kind::profile:
    case SidebarRow::Kind::utility:
        break;
    }
    return 2 * padY + std::max(leadingSide, lineHeight(titleFont()));
}

QRectF deleteControl(const QRectF& frame) {
    // In a frame at the origin, 164 by 32, this is the square from (140, 8) to (156, 24).
    // Painting, clicks, tooltips and the accessible button all take it from here, so they agree on
    // the place.
    return QRectF(frame.right() - padX - 16, frame.center().y() - 8, 16, 16);
}

void paint(QPainter& painter, const QRectF& frame, const SidebarRow& row, RowLook look, const IconPainter& appIcon) {
    // Rows are painted one after another with the same painter, so the pen, font and hints set
    // here must not leak into the next one.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = LurelColors::textOnLight;
    switch (row.kind) {
    case SidebarRow::Kind::header: {
        painter.setFont(headerFont());
        painter.setPen(withOpacity(ink, 0.4));
        const QRectF text = frame.adjusted(padX, row.extraTop + 2, -padX, -5);
        // Upper case is for the drawing only; the row's title stays as given.
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, row.title.toUpper());
        break;
    }
    case SidebarRow::Kind::divider:
        painter.setPen(QPen(withOpacity(ink, 0.12), 1));
        // The half pixel centres the 1-wide pen inside the first pixel row when the frame starts
        // on a whole coordinate, which keeps the line crisp.
        painter.drawLine(QPointF(frame.left() + padX, frame.top() + 0.5), QPointF(frame.right() - padX, frame.top() + 0.5));
        break;
    case SidebarRow::Kind::add: {
        // Hover is simply on or off here, with no blend for values in between.
        if (look.hover > 0) {
            paintBacking(painter, frame, Radius::row, LurelColors::sidebarRowHover);
        }
        const QRectF chip(frame.left() + padX, frame.center().y() - leadingSide / 2, leadingSide, leadingSide);
        paintBacking(painter, chip, Radius::chip, LurelColors::glassAddIconFill);
        paintSymbol(painter, chip, QStringLiteral("plus"), 11, withOpacity(LurelColors::brass, 0.95));
        painter.setFont(titleFont());
        painter.setPen(withOpacity(ink, 0.58));
        // The same width as addTitleHeight() wrapped to, so the lines break where they were
        // measured.
        const QRectF text(chip.right() + gap, frame.top() + padY, addTitleWidth(frame.width()), frame.height() - 2 * padY);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, row.title);
        break;
    }
    case SidebarRow::Kind::profile:
    case SidebarRow::Kind::utility: {
        const double sel = look.selected;
        // The hover colour at zero opacity, so that the fade changes opacity and not hue.
        const QColor clear = withOpacity(LurelColors::sidebarRowHover, 0);
        if (look.hover > 0 && sel < 1) {
            // Hover gives way as selection comes in: fully hovered and a quarter selected, it is
            // painted at 1 * (1 - 0.25) = 0.75 of its strength.
            paintBacking(painter, frame, Radius::row, mix(clear, LurelColors::sidebarRowHover, look.hover * (1 - sel)));
        }
        if (sel > 0) {
            paintBacking(painter, frame, Radius::row, withOpacity(LurelColors::sidebarSelected, sel));
        }
        const QRectF leading(frame.left() + padX, frame.center().y() - leadingSide / 2, leadingSide, leadingSide);
        if (row.kind == SidebarRow::Kind::utility) {
            paintSymbol(painter, leading, row.symbol, 12, mix(withOpacity(ink, 0.5), LurelColors::sidebarSelectedText, sel));
        } else if (row.appBundleID) {
            // The painter may be an empty function, and calling one throws. The icon's place then
            // stays blank and the title does not move.
            if (appIcon) {
                appIcon(painter, leading, *row.appBundleID);
            }
        } else {
            paintBacking(painter, leading, Radius::chip, mix(LurelColors::glassControlFill, LurelColors::railHover, sel));
            paintSymbol(painter, leading, QStringLiteral("globe"), 11,
                        mix(withOpacity(LurelColors::brass, 0.95), LurelColors::sidebarSelectedText, sel));
        }
        const QColor sub = mix(withOpacity(ink, 0.4), LurelColors::sidebarSelectedSub, sel);
        // In a row that can be deleted, the count gives way to the delete control as the pointer comes.
        const double control = row.deletable() ? look.hover : 0;
        // The left edge of whatever stands at the right end; the title must stop short of it. It
        // starts at the padding and moves left as a control or count is placed.
        double trailingLeft = frame.right() - padX;
        if (control > 0) {
            const QRectF controlFrame = deleteControl(frame);
            paintSymbol(painter, controlFrame, QStringLiteral("xmark"), 9, withOpacity(sub, control));
            trailingLeft = controlFrame.left();
        }
        // The two cross-fade: at hover 0.3 the cross has 0.3 of its opacity and the count 0.7. In
        // rows that can't be deleted `control` stays 0, so the count is always whole.
        if (row.count && control < 1) {
            // The weight switches in one step at half selection, and the number is measured again
            // in the font it will have.
            const bool bold = sel >= 0.5 && row.kind == SidebarRow::Kind::profile;
            const double width = QFontMetricsF(countFont(bold)).horizontalAdvance(QString::number(*row.count));
            const QRectF countFrame(frame.right() - padX - width, frame.top(), width, frame.height());
            paintCount(painter, countFrame, *row.count, bold, withOpacity(sub, 1 - control));
            // While both show, the wider one decides. In a row 164 wide a number 21 wide starts at
            // 135, left of the control's 140, so the title ends before 135.
            trailingLeft = std::min(trailingLeft, countFrame.left());
        }
        const double titleLeft = leading.right() + gap;
        // With nothing at the right end of a row 164 wide, this is 156 - 4 - 35 = 117. A very
        // narrow row gives 0, never a negative width.
        const double titleWidth = std::max(0.0, trailingLeft - 4 - titleLeft);
        painter.setFont(titleFont());
        painter.setPen(mix(ink, LurelColors::sidebarSelectedText, sel));
        const QString title = QFontMetricsF(titleFont()).elidedText(row.title, Qt::ElideRight, titleWidth);
        painter.drawText(QRectF(titleLeft, frame.top(), titleWidth, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        break;
    }
    }
    painter.restore();
}

} // namespace SidebarRows

} // namespace tessarune
