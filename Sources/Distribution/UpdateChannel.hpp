#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessarune {

class URLOpenerProtocol;

// Where new versions of the program come from.
class UpdateChannel {
public:
    virtual ~UpdateChannel() = default;
    // A check the user asked for.
    virtual QCoro::Task<> checkForUpdates() = 0;
    virtual QCoro::Task<> setAutoCheck(bool enabled) = 0;
    // False where a check can find nothing: then none is offered.
    virtual bool checks() const { return true; }
};

// This build has no update framework: checks log that they are unavailable; the automatic-check
// flag is kept.
class UnavailableUpdateChannel final : public UpdateChannel {
public:
    QCoro::Task<> checkForUpdates() override;
    QCoro::Task<> setAutoCheck(bool enabled) override;
    bool checks() const override { return false; }
    bool automaticallyChecks() const { return m_autoCheck; }

private:
    bool m_autoCheck = false;
};

// Opens the release page in the desktop's browser; a page that cannot be opened is logged by the
// opener and otherwise ignored.
class ManualUpdateChannel final : public UpdateChannel {
public:
    ManualUpdateChannel(QString releaseURL, std::shared_ptr<URLOpenerProtocol> urls);
    const QString& releaseURL() const { return m_releaseURL; }
    QCoro::Task<> checkForUpdates() override;
    QCoro::Task<> setAutoCheck(bool) override { co_return; }

private:
    QString m_releaseURL;
    std::shared_ptr<URLOpenerProtocol> m_urls;
};

} // namespace tessarune
