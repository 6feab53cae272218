/*
 * Adapts the chooser to devices by carrying a Bluetooth address beside each name. Listed devices
 * become choices with a symbol that fits them, and a pick stores name and address here before it
 * is signalled. The base class holds the name, this class the address, and `setDevice` changes the
 * two together.
 */
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"

#include "Core/Services/Boundaries/DeviceControlServiceProtocol.hpp"
#include "DesignSystem/A11y.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

namespace {

const QString bluetoothSymbol = QStringLiteral("headphones");
const QString audioSymbol = QStringLiteral("hifispeaker");

QCoro::Task<std::vector<ChooserChoice>> deviceChoices(DeviceChooserDropdown::DevicesProvider devices) {
    if (!devices) {
        co_return std::vector<ChooserChoice>(); // nothing to list on this system
    }
    auto listing = devices();
    const std::vector<SelectableDevice> found = co_await listing;
    std::vector<ChooserChoice> choices;
    choices.reserve(found.size());
    for (const SelectableDevice& device : found) {
        // The address alone decides the symbol: a device with one gets the headphones, a device
        // without one the loudspeaker.
        choices.push_back({device.name, device.btAddress, device.btAddress ? bluetoothSymbol : audioSymbol});
    }
    co_return choices;
}

// The shared pointer is copied into the coroutine's frame, so the service stays alive until the
// listing ends, even if the provider is destroyed meanwhile.
QCoro::Task<std::vector<SelectableDevice>> listDevices(std::shared_ptr<DeviceControlServiceProtocol> service) {
    auto listing = service->selectableDevices();
    co_return co_await listing;
}

} // namespace

DeviceChooserDropdown::DeviceChooserDropdown(DevicesProvider provider, QWidget* parent)
    : ChooserDropdown({bluetoothSymbol, L("デバイスを選択…"), L("デバイスを探しています…"),
                       L("選べるデバイスがありません。\nBluetooth 設定でペアリングすると出ます。")},
                      [provider = std::move(provider)] { return deviceChoices(provider); },
                      A11y::actionPickers::deviceChooser, parent) {}

DeviceChooserDropdown::DevicesProvider DeviceChooserDropdown::provider(
    std::shared_ptr<DeviceControlServiceProtocol> service) {
    return [service = std::move(service)] { return listDevices(service); };
}

// Emits nothing, so an owner can show a stored device without it coming back as a pick.
void DeviceChooserDropdown::setDevice(const QString& name, std::optional<QString> btAddress) {
    m_address = std::move(btAddress);
    setCurrentName(name);
}

void DeviceChooserDropdown::applyPick(const ChooserChoice& choice) {
    // Stored before the signal, so a slot that reads `deviceName()` or `deviceBTAddress()` sees
    // the new device.
    setDevice(choice.name, choice.btAddress);
    emit devicePicked(choice.name, choice.btAddress);
}

} // namespace tessarune
