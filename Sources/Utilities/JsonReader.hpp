#pragma once

#include "Utilities/EnumText.hpp"
#include "Utilities/JsonForward.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tessarune {

// One step of the path from a document's root to a value: an object key or an array index.
using JsonPathElement = std::variant<std::string, size_t>;
using JsonPath = std::vector<JsonPathElement>;

QString jsonPathText(const JsonPath& path);

// UTF-8 to text, every character kept: QString::fromUtf8 drops a leading U+FEFF as a byte-order mark,
// which would take it off the start of any stored text.
QString textFromUtf8(std::string_view bytes);

// A stored value that cannot be read. `kind` follows the usual decoding error kinds.
class DecodeError : public std::runtime_error {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DecodeError(Kind kind, JsonPath path, const QString& message);

    Kind kind() const { return m_kind; }
    const JsonPath& path() const { return m_path; }
    QString pathText() const { return jsonPathText(m_path); }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    JsonPath m_path;
    QString m_message;
};

// Strict reader over one JSON value. Missing and null keys read as absent; a present value of the
// wrong type, a fractional or out-of-range integer, or an unknown enumeration text throws DecodeError
// carrying the key path.
class JsonReader {
public:
    explicit JsonReader(const JsonValue& value, JsonPath path = {});

    const JsonValue& raw() const { return *m_value; }
    // Built on demand: readers only keep a link to their parent's path.
    JsonPath path() const;

    bool isNull() const { return m_value->is_null(); }
    bool isObject() const { return m_value->is_object(); }
    bool isArray() const { return m_value->is_array(); }
    bool isString() const { return m_value->is_string(); }

    // Objects. Each throws typeMismatch when this value is not an object.
    void requireObject() const;
    bool hasKey(std::string_view key) const;   // present, null included
    bool contains(std::string_view key) const; // present and not null
    std::vector<std::string> keys() const;     // in the document's (sorted) order
    JsonReader at(std::string_view key) const; // required: keyNotFound / valueNotFound
    std::optional<JsonReader> optional(std::string_view key) const;

    // Scalars.
    QString string() const;
    bool boolean() const;
    double number() const;
    QUuid uuid() const;
    QDateTime date() const; // seconds since 2001-01-01T00:00:00Z

    template <std::integral T>
    T integer() const {
        if (m_value->is_number_unsigned()) {
            return checkedInteger<T>(m_value->get<uint64_t>());
        }
        if (m_value->is_number_integer()) {
            return checkedInteger<T>(m_value->get<int64_t>());
        }
        if (m_value->is_number_float()) {
            const double d = m_value->get<double>();
            if (std::isfinite(d) && std::trunc(d) == d) {
                // Whole-valued floats are accepted when they fit; 2^63 and 2^64 bound the casts.
                if (d >= 0 && d < 18446744073709551616.0) {
                    return checkedInteger<T>(uint64_t(d));
                }
                if (d < 0 && d >= -9223372036854775808.0) {
                    return checkedInteger<T>(int64_t(d));
                }
            }
            throw numberDoesNotFit();
        }
        throw typeMismatch("a number");
    }

    template <TextEnum E>
    E enumeration() const {
        const QString text = string();
        if (auto value = enumFromText<E>(text)) {
            return *value;
        }
        throw corrupted(QStringLiteral("Cannot initialize from invalid String value %1").arg(text));
    }

    // Arrays are all or nothing: the first element that fails fails the whole array.
    template <class F>
    auto array(F&& readElement) const -> std::vector<std::invoke_result_t<F&, const JsonReader&>> {
        requireArray();
        std::vector<std::invoke_result_t<F&, const JsonReader&>> out;
        out.reserve(m_value->size());
        for (size_t i = 0; i < m_value->size(); ++i) {
            out.push_back(readElement(element(i)));
        }
        return out;
    }
    void requireArray() const;
    size_t arraySize() const;
    JsonReader element(size_t index) const;

    // Keyed shorthands.
    QString string(std::string_view key) const { return at(key).string(); }
    bool boolean(std::string_view key) const { return at(key).boolean(); }
    double number(std::string_view key) const { return at(key).number(); }
    QUuid uuid(std::string_view key) const { return at(key).uuid(); }
    template <std::integral T>
    T integer(std::string_view key) const {
        return at(key).integer<T>();
    }
    template <TextEnum E>
    E enumeration(std::string_view key) const {
        return at(key).enumeration<E>();
    }

    template <class F>
    auto opt(std::string_view key, F&& read) const
        -> std::optional<std::invoke_result_t<F&, const JsonReader&>> {
        if (auto r = optional(key)) {
            return read(*r);
        }
        return std::nullopt;
    }
    std::optional<QString> optString(std::string_view key) const;
    std::optional<bool> optBool(std::string_view key) const;
    std::optional<double> optNumber(std::string_view key) const;
    std::optional<QUuid> optUuid(std::string_view key) const;
    template <std::integral T>
    std::optional<T> optInteger(std::string_view key) const {
        return opt(key, [](const JsonReader& r) { return r.integer<T>(); });
    }
    template <TextEnum E>
    std::optional<E> optEnum(std::string_view key) const {
        return opt(key, [](const JsonReader& r) { return r.enumeration<E>(); });
    }

    DecodeError typeMismatch(const char* expected) const;
    DecodeError corrupted(const QString& message) const;

private:
    template <std::integral T, class V>
    T checkedInteger(V v) const {
        if (!std::in_range<T>(v)) {
            throw numberDoesNotFit();
        }
        return T(v);
    }
    DecodeError numberDoesNotFit() const;
    // One step of the path, linked to its parent's; keys point into the document, which outlives
    // every reader over it, so opening a child costs one small allocation whatever the depth.
    struct PathNode {
        std::shared_ptr<const PathNode> parent;
        std::variant<std::string_view, size_t> element;
    };
    JsonReader(const JsonValue& value, std::shared_ptr<const PathNode> node);
    JsonReader child(const JsonValue& value, std::variant<std::string_view, size_t> element) const;
    JsonPath pathWith(std::string_view key) const;

    const JsonValue* m_value;
    std::shared_ptr<const PathNode> m_node;
    JsonPath m_rootPath; // only for readers made with an explicit starting path
};

// Parses bytes as JSON; text that is not JSON throws dataCorrupted at the root.
JsonValue parseJson(const QByteArray& bytes);

// Compact UTF-8 output.
QByteArray encodeJson(const JsonValue& value);

// Writing helpers.
JsonValue jsonString(const QString& text);
JsonValue jsonUuid(const QUuid& uuid);
JsonValue jsonDate(const QDateTime& date);
template <TextEnum E>
JsonValue jsonEnum(E value) {
    return JsonValue(std::string(rawText(value)));
}
// Absent optionals are left out, never written as null.
template <class T, class F>
void putOptional(JsonValue& object, const char* key, const std::optional<T>& value, F&& write) {
    if (value) {
        object[key] = write(*value);
    }
}
inline void putOptional(JsonValue& object, const char* key, const std::optional<QString>& value) {
    if (value) {
        object[key] = jsonString(*value);
    }
}

} // namespace tessarune
