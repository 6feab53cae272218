#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace tessarune {

// What allowing the reading of the browser's site changed.
enum class BrowserReadAccess {
    unchanged,
    turnedOn, // the desktop's accessibility was off and is now on: browsers already running may not tell yet
    failed,
};

// Runs one browser script and gives its text result. Called on the browser reader's own worker
// thread, one script at a time; it may take as long as the browser does. A runner that reads the
// browser by other means takes the script as naming the browser only. `stop` is asked for when the
// reader stops: a runner whose calls can end early ends them then.
class BrowserScriptRunner {
public:
    // Settings' read of a browser (see browserRead): run on the worker.
    using Read = std::function<std::optional<QString>(std::stop_token stop)>;

    virtual ~BrowserScriptRunner() = default;

    // The user has a site menu or asked to read the site: whatever the desktop needs before a read
    // is set up now. Called on the worker, before the scripts that follow it.
    virtual BrowserReadAccess allowReading(std::stop_token stop) {
        Q_UNUSED(stop);
        return BrowserReadAccess::unchanged;
    }

    // None when the script could not be compiled or run, or gave no text.
    virtual std::optional<QString> run(const QString& script) = 0;
    // The same for a trigger's read, whose caller waits until `deadline` only: a runner whose calls
    // can end early ends them by then, so that a read given up on holds no later one back.
    virtual std::optional<QString> runBefore(const QString& script, QDeadlineTimer deadline, std::stop_token stop) {
        Q_UNUSED(deadline);
        Q_UNUSED(stop);
        return run(script);
    }
    // Settings' read of the browser the script names, whichever window is in front. Called on the
    // main thread as the read is asked for: what only the main thread may learn (which windows are
    // the browser's) is learnt here; the read it gives runs on the worker.
    virtual Read browserRead(const QString& script) {
        return [this, script](std::stop_token) { return run(script); };
    }
    // A browser's window has come to the front: the runner notes what tells it apart from the
    // browser's other windows for a later browserRead(). False when that cannot be told yet and is
    // worth asking again a moment later. Called on the worker.
    virtual bool noteFrontWindow(std::stop_token stop) {
        Q_UNUSED(stop);
        return true;
    }
    // False when no script can ever run here: then nothing waits for one.
    virtual bool isAvailable() const { return true; }
};

// This desktop offers no way to ask a browser for its current tab: every script fails, so no site
// domain is ever read and the profile's own menu opens.
class UnavailableBrowserScriptRunner final : public BrowserScriptRunner {
public:
    std::optional<QString> run(const QString&) override { return std::nullopt; }
    bool isAvailable() const override { return false; }
};

} // namespace tessarune
