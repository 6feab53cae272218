// The yardstick of the measuring scripts: a bare Qt program that shows one window and prints
// "shown" once it is painted for the first time.
#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cstdio>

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
    Window window;
    window.resize(400, 300);
    window.show();
    return app.exec();
}
