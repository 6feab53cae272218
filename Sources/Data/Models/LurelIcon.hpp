#pragma once

#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>

#include <optional>

namespace tessarune {

// What an item shows: a symbol name, an imported SVG or image file, an application's icon or an
// emoji. It names what to draw and never holds image data; the text is not validated.
class LurelIcon {
public:
    // Declaration order is the stored kind order used for hashing.
    enum class Kind { sfSymbol, svg, appIcon, emoji, image };

    static LurelIcon sfSymbol(const QString& name) { return {Kind::sfSymbol, name}; }
    static LurelIcon svg(const QString& fileName) { return {Kind::svg, fileName}; }
    static LurelIcon appIcon(const QString& bundleID) { return {Kind::appIcon, bundleID}; }
    static LurelIcon emoji(const QString& text) { return {Kind::emoji, text}; }
    static LurelIcon image(const QString& fileName) { return {Kind::image, fileName}; }

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }

    std::optional<QString> sfSymbolName() const { return payloadIf(Kind::sfSymbol); }
    std::optional<QString> svgFileName() const { return payloadIf(Kind::svg); }
    std::optional<QString> appIconBundleID() const { return payloadIf(Kind::appIcon); }
    std::optional<QString> emojiString() const { return payloadIf(Kind::emoji); }
    std::optional<QString> imageFileName() const { return payloadIf(Kind::image); }

    // Same kind and canonically equivalent text.
    bool operator==(const LurelIcon& other) const;

    JsonValue toJson() const;
    static LurelIcon fromJson(const JsonReader& reader);

private:
    LurelIcon(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text)) {}
    std::optional<QString> payloadIf(Kind kind) const {
        return m_kind == kind ? std::optional<QString>(m_text) : std::nullopt;
    }

    Kind m_kind;
    QString m_text;
};

size_t qHash(const LurelIcon& icon, size_t seed = 0) noexcept;

template <> struct EnumText<LurelIcon::Kind> {
    static constexpr std::array table{std::pair{LurelIcon::Kind::sfSymbol, std::string_view("sfSymbol")},
                                      std::pair{LurelIcon::Kind::svg, std::string_view("svg")},
                                      std::pair{LurelIcon::Kind::appIcon, std::string_view("appIcon")},
                                      std::pair{LurelIcon::Kind::emoji, std::string_view("emoji")},
                                      std::pair{LurelIcon::Kind::image, std::string_view("image")}};
};

} // namespace tessarune
