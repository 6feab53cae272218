#pragma once

#include <QWidget>

#include <memory>

namespace tessarune {

class GlobalSettingsViewModel;
class URLOpenerProtocol;

// The Settings window's About page: icon, name, version and description, centred, with the update
// check, the feedback page and the community chat. Holds no state of its own.
class AboutPane : public QWidget {
    Q_OBJECT
public:
    struct Links {
        QString feedback;  // empty: no address set
        QString community; // empty: no address set
    };

    AboutPane(GlobalSettingsViewModel& settings, std::shared_ptr<URLOpenerProtocol> opener, Links links,
              QWidget* parent = nullptr);
    // With the addresses the build was configured with.
    AboutPane(GlobalSettingsViewModel& settings, std::shared_ptr<URLOpenerProtocol> opener, QWidget* parent = nullptr);

    // "バージョン " and the version, "1.0.0" when the build gave none.
    static QString versionLine(const QString& configuredVersion);

private:
    void open(const QString& url, const char* what);

    std::shared_ptr<URLOpenerProtocol> m_opener;
};

} // namespace tessarune
