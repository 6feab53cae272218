#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tessarune {

class WifiServiceProtocol;

// The known Wi-Fi networks for the Settings chooser, asked anew each time. Main thread only.
class WifiCatalog {
public:
    using Provider = std::function<QCoro::Task<QStringList>()>;

    explicit WifiCatalog(Provider provider);

    // Lists through `wifi`, which the catalog keeps alive.
    static std::shared_ptr<WifiCatalog> over(std::shared_ptr<WifiServiceProtocol> wifi);
    // The instance the application root made (see RootInstance).
    static WifiCatalog& shared();

    // Never fails; empty when nothing is known.
    QCoro::Task<QStringList> networks();

private:
    Provider m_provider;
};

} // namespace tessarune
