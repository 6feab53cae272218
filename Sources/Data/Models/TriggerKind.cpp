/*
 * Reads, labels, stores and hashes a value that is either a key combination or a mouse button with
 * modifiers. The labelling, writing and hashing functions ask mouseButton first and treat a null
 * answer as meaning a hotkey.
 */
#include "Data/Models/TriggerKind.hpp"
#include "Utilities/JsonReader.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

// Null when this is a mouse trigger. The pointer leads into this object, so it must not outlive it
// or a reassignment.
const KeyCombo* TriggerKind::hotkeyCombo() const {
    const auto* hotkey = std::get_if<Hotkey>(&m_value);
    return hotkey ? &hotkey->combo : nullptr;
}

const TriggerKind::Mouse* TriggerKind::mouseButton() const {
    return std::get_if<Mouse>(&m_value);
}

QString TriggerKind::displayLabel() const {
    if (const auto* mouse = mouseButton()) {
        return KeyCombo::displayText(mouse->modifiersRaw, mouseButtonName(mouse->button));
    }
    // Dereferenced without a check because the variant has just two alternatives; a third would
    // make this null here, and likewise in toJson and qHash.
    return hotkeyCombo()->displayString();
}

QString TriggerKind::mouseButtonName(int64_t button) {
    switch (button) {
    case 0:
        return L("左クリック");
    case 1:
        return L("右クリック");
    case 2:
        return L("ミドル");
    default:
        // Any other number is shown as it is, so button 4 gives the localized prefix followed by
        // 4.
        return L("ボタン ") + QString::number(button);
    }
}

JsonValue TriggerKind::toJson() const {
    JsonValue object = JsonValue::object();
    if (const auto* mouse = mouseButton()) {
        object["type"] = "mouse";
        object["button"] = mouse->button;
        object["modifiersRaw"] = mouse->modifiersRaw;
    } else {
        object["type"] = "hotkey";
        object["hotkey"] = hotkeyCombo()->toJson();
    }
    return object;
}

TriggerKind TriggerKind::fromJson(const JsonReader& reader) {
    // The reader for this key is kept so that the error below is raised through it.
    const JsonReader type = reader.at("type");
    const QString text = type.string();
    if (text == u"hotkey") {
        return hotkey(KeyCombo::fromJson(reader.at("hotkey")));
    }
    if (text == u"mouse") {
        const auto button = reader.integer<int64_t>("button");
        // Missing modifiers read as 0, meaning none held.
        return mouse(button, reader.optInteger<uint64_t>("modifiersRaw").value_or(0));
    }
    throw type.corrupted(QStringLiteral("Unknown trigger type \"%1\".").arg(text));
}

size_t qHash(const TriggerKind& kind, size_t seed) noexcept {
    if (const auto* mouse = kind.mouseButton()) {
        return qHashMulti(seed, kind.caseIndex(), mouse->button, mouse->modifiersRaw);
    }
    return qHashMulti(seed, kind.caseIndex(), *kind.hotkeyCombo());
}

} // namespace tessarune
