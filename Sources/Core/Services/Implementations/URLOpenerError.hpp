#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// The URL (as its text) was refused or could not be opened.
class URLOpenerError : public std::exception {
public:
    static URLOpenerError openFailed(QString url) { return URLOpenerError(std::move(url)); }

    const QString& url() const { return m_url; }
    const char* what() const noexcept override { return "openFailed"; }

    friend bool operator==(const URLOpenerError& a, const URLOpenerError& b) { return a.m_url == b.m_url; }

private:
    explicit URLOpenerError(QString url)
        : m_url(std::move(url)) {}

    QString m_url;
};

} // namespace tessarune
