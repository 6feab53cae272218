// A tiny stand-in for the desktop's text editor, used by the live tests of the keystroke self-test:
// one window at start, and Ctrl+N opens another, as an editor's "new document" does.
#include <QApplication>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<QPlainTextEdit>> windows;

void openWindow() {
    auto window = std::make_unique<QPlainTextEdit>();
    window->setWindowTitle(QStringLiteral("Test editor %1").arg(windows.size() + 1));
    window->resize(400, 300);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), window.get());
    QObject::connect(shortcut, &QShortcut::activated, [] { openWindow(); });
    window->show();
    window->activateWindow();
    windows.push_back(std::move(window));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    openWindow();
    const int status = app.exec();
    windows.clear();
    return status;
}
