#pragma once

#include <QWidget>

namespace tessarune {

// The About window "about": a fixed 360 x 280 window without a title bar showing the program's icon,
// its name, the version line and a notice. Escape and its close control close it.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    static const QString windowID;
    static constexpr QSize fixedContentSize{360, 280};

    explicit AboutWindow(QWidget* parent = nullptr);

    // "Version <short version> (<build>)".
    static QString versionString(const QString& shortVersion, const QString& build);
    static QString versionString();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tessarune
