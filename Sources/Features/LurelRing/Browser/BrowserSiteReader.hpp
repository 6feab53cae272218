#pragma once

#include <QString>

#include <optional>

namespace tessarune {

// What choosing a menu asks of the browser in front: whether the application key names a browser
// whose current site can be read, and that site's normalised domain (absent when it cannot be read
// in time). Main thread.
class BrowserSiteReading {
public:
    virtual ~BrowserSiteReading() = default;
    virtual bool isKnownBrowser(const std::optional<QString>& appKey) const = 0;
    virtual std::optional<QString> domain(const QString& appKey) const = 0;
};

// The program's reader: BrowserDomainReader's scripts, with its time limit.
class LiveBrowserSiteReader final : public BrowserSiteReading {
public:
    bool isKnownBrowser(const std::optional<QString>& appKey) const override;
    std::optional<QString> domain(const QString& appKey) const override;
};

} // namespace tessarune
