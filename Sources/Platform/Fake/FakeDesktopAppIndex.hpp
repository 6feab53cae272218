#pragma once

#include "Platform/DesktopAppIndex.hpp"

#include <QHash>

#include <functional>

namespace tessarune {

// Scriptable entries; windows map to applications through `applications` (by window id), else
// through an entry whose StartupWMClass equals the window's class.
class FakeDesktopAppIndex final : public DesktopAppIndex {
public:
    std::vector<DesktopEntry> scriptedEntries;
    QHash<std::uint64_t, WindowApplication> applications;
    // Ids without an entry of their own that another entry's id answers for, as the desktop's
    // browser, file manager or settings stand in for the other platform's.
    QHash<QString, QString> standIns;
    int reloadCount = 0;
    // What loaded() gives: a finished future unless a test sets one that finishes later.
    QFuture<void> firstReading = QtFuture::makeReadyFuture();

    std::vector<DesktopEntry> entries() override;
    std::optional<DesktopEntry> entry(const QString& id) override;
    WindowApplication applicationOf(const WindowInfo& window) override;
    void reload() override { ++reloadCount; }
    // Tells the listeners a reading is in, as the live index does once it has read the folders.
    using DesktopAppIndex::announceReading;
    QFuture<void> loaded() override { return firstReading; }
    // What freshEntries() gives: the scripted entries at once, unless a test hands out its own futures.
    std::function<QFuture<std::vector<DesktopEntry>>()> freshReading;
    int freshReadings = 0;
    QFuture<std::vector<DesktopEntry>> freshEntries() override {
        ++freshReadings;
        return freshReading ? freshReading() : DesktopAppIndex::freshEntries();
    }
};

} // namespace tessarune
