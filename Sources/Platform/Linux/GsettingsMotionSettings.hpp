#pragma once

#include "Platform/DesktopMotionSettings.hpp"
#include "Platform/ProcessRunner.hpp"

#include <QStringList>

#include <memory>
#include <optional>

namespace tessarune {

// Reads org.gnome.desktop.interface enable-animations through `gsettings get` (no shell, with a
// time limit): once when started and again whenever dconf reports a write under that schema's path
// on the session bus. Until the first answer, and when the tool is missing or answers something
// else, motion is not reduced.
class GsettingsMotionSettings final : public DesktopMotionSettings {
    Q_OBJECT
public:
    static constexpr int timeLimitMs = 3000;
    static constexpr QStringView schemaPath = u"/org/gnome/desktop/interface/";

    // Without a program: gsettings found in PATH. Without a runner: processes of our own.
    explicit GsettingsMotionSettings(QString program = {}, std::shared_ptr<ProcessRunner> runner = nullptr,
                                     QObject* parent = nullptr);

    bool reduceMotion() const override { return m_reduceMotion; }

    // Reads the setting now and listens for changes on the session bus (when there is one).
    void start();
    // Reads the setting again; the result arrives through reduceMotionChanged when it differs.
    QCoro::Task<> refresh();

    // "true"/"false" as gsettings prints them; absent for anything else.
    static std::optional<bool> parseBoolean(const QByteArray& output);
    // Whether a dconf change notice (its path prefix and the changed keys) touches the setting.
    static bool touchesSetting(const QString& prefix, const QStringList& keys);

private slots:
    void onDconfNotify(const QString& prefix, const QStringList& keys, const QString& tag);

private:
    QString m_program;
    std::shared_ptr<ProcessRunner> m_runner;
    bool m_reduceMotion = false;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace tessarune
