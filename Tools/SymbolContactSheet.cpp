// Renders every symbol of the icon vocabulary, with its name, into one PNG for review by eye.
// Usage: symbol_contact_sheet [output.png] [device pixel ratio]

#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/SymbolGlyphs.hpp"
#include "DesignSystem/Typography.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

using namespace tessarune;

int main(int argc, char** argv) {
    // QApplication picks its platform plugin when constructed, so the offscreen choice has to be
    // in the environment before that. A platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("symbols.png");
    // Text that is no number reads as 0 and is raised to 1, so the sheet can't shrink to nothing.
    const double dpr = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 2.0;

    const QStringList names = SymbolGlyphs::shared().names();
    constexpr int columns = 10;
    constexpr int cellWidth = 150;
    constexpr int cellHeight = 90;
    // Rounds up so that a part-filled last row gets its space: 101 names give 110 / 10 = 11 rows.
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);

    // The image is sized in device pixels, 3000 wide at ratio 2. With the ratio set before the
    // painter opens, the drawing below keeps to logical units.
    QImage sheet(QSize(columns * cellWidth, rows * cellHeight) * dpr, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(dpr);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    LurelIconRenderer renderer;
    const IconStyle style{std::nullopt, Typography::font(24), LurelColors::textOnLight};
    const QFont label = Typography::font(9);

    for (qsizetype i = 0; i < names.size(); ++i) {
        const QRectF cell((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
        painter.setPen(LurelColors::ringHairline);
        painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        // The icon takes 6 to 42 of the cell's height and the name starts at 44, so they don't
        // overlap.
        renderer.paint(painter, QRectF(cell.left(), cell.top() + 6, cellWidth, 36), LurelIcon::sfSymbol(names[i]), style);
        painter.setFont(label);
        painter.setPen(LurelColors::ringTextSecondary);
        painter.drawText(cell.adjusted(4, 44, -4, -2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, names[i]);
    }
    painter.end();
    if (!sheet.save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%lld symbols written to %s\n", static_cast<long long>(names.size()), qPrintable(output));
    return 0;
}
