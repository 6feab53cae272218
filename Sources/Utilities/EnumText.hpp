#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tessarune {

// Specialise for an enumeration of stored data: `table` lists every case with its raw text, in
// declaration order. Raw texts are matched exactly (case-sensitive).
template <class E>
struct EnumText;

template <class E>
concept TextEnum = requires { EnumText<E>::table; };

template <TextEnum E>
constexpr std::string_view rawText(E value) {
    for (const auto& [candidate, text] : EnumText<E>::table) {
        if (candidate == value) {
            return text;
        }
    }
    return {};
}

template <TextEnum E>
QString toText(E value) {
    const std::string_view text = rawText(value);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

template <TextEnum E>
constexpr std::optional<E> enumFromText(std::string_view text) {
    for (const auto& [candidate, raw] : EnumText<E>::table) {
        if (raw == text) {
            return candidate;
        }
    }
    return std::nullopt;
}

template <TextEnum E>
std::optional<E> enumFromText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return enumFromText<E>(std::string_view(utf8.constData(), size_t(utf8.size())));
}

template <TextEnum E>
std::vector<E> allCases() {
    std::vector<E> cases;
    cases.reserve(EnumText<E>::table.size());
    for (const auto& entry : EnumText<E>::table) {
        cases.push_back(entry.first);
    }
    return cases;
}

// Position of a case in declaration order (used for hashing tagged values).
template <TextEnum E>
constexpr size_t caseIndex(E value) {
    for (size_t i = 0; i < EnumText<E>::table.size(); ++i) {
        if (EnumText<E>::table[i].first == value) {
            return i;
        }
    }
    return EnumText<E>::table.size();
}

} // namespace tessarune
