#pragma once

#include "Data/Models/SelectableDevice.hpp"
#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"

#include <memory>
#include <optional>

namespace tessarune {

class DeviceControlServiceProtocol;

// Picks an audio or Bluetooth device for a device action: a pick writes the device's name and its
// Bluetooth address (none for an audio device without one, which clears an earlier address). Rows
// are marked by name, so two devices of one name are both marked.
class DeviceChooserDropdown : public ChooserDropdown {
    Q_OBJECT
public:
    using DevicesProvider = std::function<QCoro::Task<std::vector<SelectableDevice>>()>;

    explicit DeviceChooserDropdown(DevicesProvider provider, QWidget* parent = nullptr);

    // The devices a device action may name, through `service`, which the provider keeps alive.
    static DevicesProvider provider(std::shared_ptr<DeviceControlServiceProtocol> service);

    const QString& deviceName() const { return currentName(); }
    const std::optional<QString>& deviceBTAddress() const { return m_address; }
    void setDevice(const QString& name, std::optional<QString> btAddress);

signals:
    void devicePicked(const QString& name, const std::optional<QString>& btAddress);

protected:
    void applyPick(const ChooserChoice& choice) override;

private:
    std::optional<QString> m_address;
};

} // namespace tessarune
