// A window with the icon picker's symbol grid, used by the live accessibility test: a screen reader
// presses a cell by its accessible action, and each pick is printed as a line "picked <name>".
#include "DesignSystem/Components/SearchField.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessarune_test_picker"));
    tessarune::SymbolsTab symbols(tessarune::LurelIcon::sfSymbol(QStringLiteral("star.fill")));
    symbols.setWindowTitle(QStringLiteral("Symbols"));
    if (argc > 1) {
        symbols.searchField()->setText(QString::fromLocal8Bit(argv[1]));
    }
    QObject::connect(&symbols, &tessarune::SymbolsTab::picked, [](const QString& name) {
        std::printf("picked %s\n", name.toUtf8().constData());
        std::fflush(stdout);
    });
    symbols.resize(320, 320);
    symbols.show();
    return app.exec();
}
