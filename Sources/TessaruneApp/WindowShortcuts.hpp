#pragma once

#include <QObject>

#include <functional>

namespace tessarune {

// The two commands of a regular application's menu bar, in every window of the program (Settings,
// About, the first-run window, alerts): Ctrl+, opens Settings and Ctrl+Q quits. One application-wide
// event filter, so that no window needs shortcuts of its own; keys typed in other programs never
// reach it. Main thread only.
class WindowShortcuts final : public QObject {
    Q_OBJECT
public:
    enum class Command { none, openSettings, quit };

    // Installs itself on the application; removed when destroyed.
    WindowShortcuts(std::function<void()> openSettings, std::function<void()> quit, QObject* parent = nullptr);
    ~WindowShortcuts() override;

    // The command of a key press: exactly Ctrl with "," or Q (Keypad does not count).
    static Command commandFor(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_openSettings;
    std::function<void()> m_quit;
};

} // namespace tessarune
