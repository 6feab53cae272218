#pragma once

#include "Features/LurelRing/Browser/BrowserScriptRunner.hpp"

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tessarune {

// The site shown in the current tab of a known browser's front window, as a bare domain. Fourteen
// browsers are known by their stored identifiers, and by the desktop ids the alias table gives them.
// Scripts run one at a time on a worker of their own, which stop() ends; nothing is cached.
namespace BrowserDomainReader {

inline constexpr std::chrono::milliseconds syncLimit{250};

bool isKnownBrowser(const std::optional<QString>& bundleID);
// Whether a site can be read from the browser of `bundleID` here: a known browser and a runner that
// can run scripts at all.
bool readsSites(const std::optional<QString>& bundleID);
// Whether any browser's site can be read here.
bool readsSites();
// Blocks for at most `limit`, and the script is given the same limit: one that runs on past it is
// left to finish and its text dropped; one that has not started by then never runs.
std::optional<QString> domain(const std::optional<QString>& bundleID, std::chrono::milliseconds limit = syncLimit);
// Waits without blocking for as long as the browser takes: its front tab, or that of its topmost
// window when another window is in front. Main thread.
QCoro::Task<std::optional<QString>> currentDomainAsync(std::optional<QString> bundleID);
// The script that asks the browser; none for an unknown identifier.
std::optional<QString> script(const QString& bundleID);

// A known browser's window has come to the front: the runner notes it for a later
// currentDomainAsync() (see BrowserScriptRunner::noteFrontWindow). Returns at once; the future
// tells false when it is worth asking again a moment later.
QFuture<bool> noteFrontWindow();

// Lets the runner set up what reading needs (the user has a site menu, or asked to read the site).
// Returns at once; the set-up runs on the worker before any later read.
void allowReading();
// Whether allowing the reading turned the desktop's accessibility on since the last call: a Chromium
// started before then must be restarted to be read. Answers true once per turn-on.
bool takeRestartNotice();

// Ends the worker: scripts still queued give nothing; the one running is told to stop and waited
// for (the runner of this desktop ends it within one bus call's limit). A later read starts a new
// worker.
void stop();
// Whether stop() is waiting for the running script now.
bool isStopping();

// The runner of later scripts (by default the unavailable one).
void setScriptRunner(std::shared_ptr<BrowserScriptRunner> runner);

} // namespace BrowserDomainReader

} // namespace tessarune
