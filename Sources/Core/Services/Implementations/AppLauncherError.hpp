#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// Why an application could not be launched. No message texts: whoever reports it words it.
class AppLauncherError : public std::exception {
public:
    enum class Kind { appNotFound, launchFailed };

    // No application is known for the identifier (or it is empty).
    static AppLauncherError appNotFound(QString bundleID);
    // The application is known but could not be started; `underlying` says why.
    static AppLauncherError launchFailed(QString bundleID, QString underlying);

    Kind kind() const { return m_kind; }
    const QString& bundleID() const { return m_bundleID; }
    // Empty for appNotFound.
    const QString& underlying() const { return m_underlying; }

    // The case's name, for diagnostics.
    const char* what() const noexcept override;

    friend bool operator==(const AppLauncherError& a, const AppLauncherError& b) {
        return a.m_kind == b.m_kind && a.m_bundleID == b.m_bundleID && a.m_underlying == b.m_underlying;
    }

private:
    AppLauncherError(Kind kind, QString bundleID, QString underlying);

    Kind m_kind;
    QString m_bundleID;
    QString m_underlying;
};

} // namespace tessarune
