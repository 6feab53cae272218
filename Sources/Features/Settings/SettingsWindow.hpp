#pragma once

#include <QWidget>

#include <optional>

namespace tessarune {

// The Settings window "tessarune-main": one window, 1080 x 700 by default, never smaller than
// 920 x 600, centred when it first opens, not restored between launches. Its content hangs in the
// root area. It also keeps the last request to edit a profile (absent: the global profile).
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static const QString windowID;
    static constexpr QSize minimumContentSize{920, 600};

    explicit SettingsWindow(QWidget* parent = nullptr);

    // Where the window's content goes.
    QWidget* rootArea() const { return m_root; }

    // Shows the window, or brings it forward when it is open already.
    void present();

    // The last request wins; each request raises the token.
    void requestEdit(std::optional<QString> bundleID);
    const std::optional<QString>& pendingEditBundleID() const { return m_pendingEdit; }
    qint64 editRequestToken() const { return m_editToken; }

signals:
    void editRequested();

private:
    QWidget* m_root = nullptr;
    bool m_placed = false;
    std::optional<QString> m_pendingEdit;
    qint64 m_editToken = 0;
};

} // namespace tessarune
