// The yardstick of the measuring scripts: a bare Qt program that shows one window and prints
// "shown" once it is painted for the first time. Built with the benchmarks' bare ring window
// (-DTESSARUNE_BARE_RING_WINDOW), `--ring` runs that instead: the floor of a ring on a hotkey.
#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cstdio>
#include <cstring>

#ifdef TESSARUNE_BARE_RING_WINDOW
#include "BareRingWindow.hpp"
#endif

// Prints once its window is exposed and painted for the first time.
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_shown) {
            m_shown = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        }
    }

private:
    bool m_shown = false;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
#ifdef TESSARUNE_BARE_RING_WINDOW
    if (argc > 1 && std::strcmp(argv[1], "--ring") == 0) {
        return tessarune::bench::runBareRingWindow();
    }
#endif
    Window window;
    window.resize(400, 300);
    window.show();
    return app.exec();
}
