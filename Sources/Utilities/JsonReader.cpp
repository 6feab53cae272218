/*
 * Reads typed values out of a parsed JSON document and writes them back. parseJson builds the
 * tree; a JsonReader points at one value in it, and at(), optional() and element() step down by
 * making child readers. The scalar methods check the JSON type before converting, and throw a
 * DecodeError with the path when it does not match. Readers own no JSON, so the tree must outlive
 * them and stay unchanged while they are in use. The json* helpers and encodeJson go the other
 * way.
 */
#include "Utilities/JsonReader.hpp"

#include "Utilities/UuidText.hpp"

#include <QTimeZone>

namespace tessarune {

namespace {

// Wording for the "but found" half of a mismatch message; all three number kinds read the same
// there.
const char* typeName(const JsonValue& v) {
    switch (v.type()) {
    case JsonValue::value_t::null:
        return "null";
    case JsonValue::value_t::object:
        return "an object";
    case JsonValue::value_t::array:
        return "an array";
    case JsonValue::value_t::string:
        return "a string";
    case JsonValue::value_t::boolean:
        return "a boolean";
    case JsonValue::value_t::number_integer:
    case JsonValue::value_t::number_unsigned:
    case JsonValue::value_t::number_float:
        return "a number";
    default:
        return "an unsupported value";
    }
}

// Seconds between 1970-01-01 and 2001-01-01, the reference date of stored dates.
constexpr qint64 referenceDateOffsetSeconds = 978307200;

} // namespace

// Keys are joined by dots and indexes put in brackets: "items", 2, "name" gives items[2].name. The
// root, an empty path, gives an empty text.
QString jsonPathText(const JsonPath& path) {
    QString text;
    for (const auto& element : path) {
        if (const auto* key = std::get_if<std::string>(&element)) {
            if (!text.isEmpty()) {
                text += u'.';
            }
            text += textFromUtf8(*key);
        } else {
            text += QStringLiteral("[%1]").arg(std::get<size_t>(element));
        }
    }
    return text;
}

QString textFromUtf8(std::string_view bytes) {
    // Each leading mark is taken off by hand, so the decoder never sees one at the start.
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    // The marks are counted and put back as characters: EF BB BF 41 gives one U+FEFF followed by
    // "A". substr shortens its result at the end of the data, so input under three bytes just
    // fails the comparison.
    qsizetype marks = 0;
    while (bytes.substr(0, mark.size()) == mark) {
        bytes.remove_prefix(mark.size());
        ++marks;
    }
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The base class is initialised first, so jsonPathText reads `path` before it is moved into
// m_path. what() carries the path for the log, while message() stays without it.
DecodeError::DecodeError(Kind kind, JsonPath path, const QString& message)
    : std::runtime_error((message + QStringLiteral(" (at ") + jsonPathText(path) + u')').toStdString())
    , m_kind(kind)
    , m_path(std::move(path))
    , m_message(message) {}

JsonReader::JsonReader(const JsonValue& value, JsonPath path)
    : m_value(&value)
    , m_rootPath(std::move(path)) {}

JsonReader::JsonReader(const JsonValue& value, std::shared_ptr<const PathNode> node)
    : m_value(&value)
    , m_node(std::move(node)) {}

// The child links to this reader's node and copies the starting path, without which path() would
// lose its first steps. A key passed as `element` is kept as a view, so it must point into the
// document, not at a caller's text.
JsonReader JsonReader::child(const JsonValue& value, std::variant<std::string_view, size_t> element) const {
    JsonReader reader(value, std::make_shared<const PathNode>(PathNode{m_node, element}));
    reader.m_rootPath = m_rootPath;
    return reader;
}

// The links run from the value up to the root, so they are gathered first and then appended in
// reverse. For a starting path "doc" and steps "items", 2, the nodes come as 2, "items" and the
// result is "doc", "items", 2.
JsonPath JsonReader::path() const {
    std::vector<const PathNode*> nodes;
    for (const PathNode* n = m_node.get(); n; n = n->parent.get()) {
        nodes.push_back(n);
    }
    JsonPath out = m_rootPath;
    out.reserve(out.size() + nodes.size());
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (const auto* key = std::get_if<std::string_view>(&(*it)->element)) {
            out.emplace_back(std::string(*key));
        } else {
            out.emplace_back(std::get<size_t>((*it)->element));
        }
    }
    return out;
}

JsonPath JsonReader::pathWith(std::string_view key) const {
    JsonPath p = path();
    p.emplace_back(std::string(key));
    return p;
}

// Null counts as a missing value rather than a wrong type, so callers can tell the two apart by
// kind().
DecodeError JsonReader::typeMismatch(const char* expected) const {
    if (m_value->is_null()) {
        return DecodeError(DecodeError::Kind::valueNotFound, path(),
                           QStringLiteral("Expected %1 but found null instead.").arg(QLatin1String(expected)));
    }
    return DecodeError(DecodeError::Kind::typeMismatch, path(),
                       QStringLiteral("Expected to decode %1 but found %2 instead.")
                           .arg(QLatin1String(expected), QLatin1String(typeName(*m_value))));
}

DecodeError JsonReader::corrupted(const QString& message) const {
    return DecodeError(DecodeError::Kind::dataCorrupted, path(), message);
}

DecodeError JsonReader::numberDoesNotFit() const {
    return corrupted(QStringLiteral("Parsed JSON number <%1> does not fit.")
                         .arg(QString::fromStdString(m_value->dump())));
}

void JsonReader::requireObject() const {
    if (!m_value->is_object()) {
        throw typeMismatch("an object");
    }
}

void JsonReader::requireArray() const {
    if (!m_value->is_array()) {
        throw typeMismatch("an array");
    }
}

size_t JsonReader::arraySize() const {
    requireArray();
    return m_value->size();
}

// `index` must be below arraySize(): the const operator[] does not check it.
JsonReader JsonReader::element(size_t index) const {
    requireArray();
    return child((*m_value)[index], index);
}

bool JsonReader::hasKey(std::string_view key) const {
    requireObject();
    return m_value->find(key) != m_value->end();
}

bool JsonReader::contains(std::string_view key) const {
    requireObject();
    const auto it = m_value->find(key);
    return it != m_value->end() && !it->is_null();
}

std::vector<std::string> JsonReader::keys() const {
    requireObject();
    std::vector<std::string> out;
    out.reserve(m_value->size());
    for (auto it = m_value->begin(); it != m_value->end(); ++it) {
        out.push_back(it.key());
    }
    return out;
}

JsonReader JsonReader::at(std::string_view key) const {
    requireObject();
    const auto it = m_value->find(key);
    if (it == m_value->end()) {
        throw DecodeError(DecodeError::Kind::keyNotFound, pathWith(key),
                          QStringLiteral("No value associated with key \"%1\".")
                              .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    }
    if (it->is_null()) {
        throw DecodeError(DecodeError::Kind::valueNotFound, pathWith(key),
                          QStringLiteral("Expected a value for key \"%1\" but found null instead.")
                              .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    }
    // The view is taken from the document's own key, not from `key`, which may be a temporary that
    // is gone before path() is called.
    return child(*it, std::string_view(it.key()));
}

std::optional<JsonReader> JsonReader::optional(std::string_view key) const {
    requireObject();
    const auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) {
        return std::nullopt;
    }
    return child(*it, std::string_view(it.key()));
}

QString JsonReader::string() const {
    if (!m_value->is_string()) {
        throw typeMismatch("a string");
    }
    return textFromUtf8(m_value->get_ref<const std::string&>());
}

bool JsonReader::boolean() const {
    if (!m_value->is_boolean()) {
        throw typeMismatch("a boolean");
    }
    return m_value->get<bool>();
}

// Integers are converted too; beyond 2^53 in size they may be rounded to the nearest double.
double JsonReader::number() const {
    if (!m_value->is_number()) {
        throw typeMismatch("a number");
    }
    return m_value->get<double>();
}

// A value that is no string fails in string() as a mismatch; a string that is no UUID is reported
// as corrupted data.
QUuid JsonReader::uuid() const {
    const QString text = string();
    if (auto uuid = uuidFromText(text)) {
        return *uuid;
    }
    throw corrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string."));
}

QDateTime JsonReader::date() const {
    const double seconds = number();
    // Moves the count to the Unix epoch, in milliseconds: 0.5 becomes 978307200500.
    const double ms = (seconds + double(referenceDateOffsetSeconds)) * 1000.0;
    // This must come before the cast: the limit lies below 2^63 (about 9.22e18), so llround's
    // result fits a qint64.
    if (!std::isfinite(ms) || std::abs(ms) > 8.64e18) {
        throw numberDoesNotFit();
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
}

// The lambda gets the child reader, so an error from it names the key as well.
std::optional<QString> JsonReader::optString(std::string_view key) const {
    return opt(key, [](const JsonReader& r) { return r.string(); });
}

std::optional<bool> JsonReader::optBool(std::string_view key) const {
    return opt(key, [](const JsonReader& r) { return r.boolean(); });
}

std::optional<double> JsonReader::optNumber(std::string_view key) const {
    return opt(key, [](const JsonReader& r) { return r.number(); });
}

std::optional<QUuid> JsonReader::optUuid(std::string_view key) const {
    return opt(key, [](const JsonReader& r) { return r.uuid(); });
}

JsonValue parseJson(const QByteArray& bytes) {
    // With exceptions turned off, a parse failure comes back as a discarded value, which is turned
    // into a DecodeError here so that callers meet one error type.
    JsonValue value = JsonValue::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        throw DecodeError(DecodeError::Kind::dataCorrupted, {},
                          QStringLiteral("The given data was not valid JSON."));
    }
    return value;
}

QByteArray encodeJson(const JsonValue& value) {
    // Indent -1 puts everything on one line, and non-ASCII text is written as it is. The replace
    // handler puts U+FFFD in place of invalid UTF-8, where the default would throw.
    const std::string text = value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

JsonValue jsonString(const QString& text) {
    return JsonValue(text.toStdString());
}

JsonValue jsonUuid(const QUuid& uuid) {
    return JsonValue(uuidText(uuid).toStdString());
}

// The reverse of JsonReader::date(): 978307200500 ms is written as 0.5. Small errors from the
// division disappear when date() rounds to whole milliseconds.
JsonValue jsonDate(const QDateTime& date) {
    const qint64 ms = date.toMSecsSinceEpoch();
    return JsonValue(double(ms) / 1000.0 - double(referenceDateOffsetSeconds));
}

} // namespace tessarune
