/*
 * Keeps the settings in memory in step with a user-defaults suite and two JSON files. The first
 * job on the executor loads them into m_cached and records their serialized form in m_onDisk; an
 * update serializes the wanted settings the same way, and persist compares the two to find what to
 * write. Turns, mutations and failure reports are handled on the calling thread, while m_cached
 * and m_onDisk are used only in executor jobs. A part that cannot be written falls back to its
 * cached value, so m_cached and m_onDisk keep describing the same settings.
 */
#include "Data/Stores/GlobalSettingsStore.hpp"

#include "Data/Stores/StoreWriteRunner.hpp"

#include <qcoro/qcorofuture.h>

#include <exception>
#include <optional>

namespace tessarune {

namespace {

namespace key {
// Each name serves both loadFromPersistence and contentOf. Changing the text leaves a value stored
// under the old name unread, so the setting returns to its default.
const QString soundEnabled = QStringLiteral("globalSettings.soundEnabled");
const QString longPressDurationMS = QStringLiteral("globalSettings.longPressDurationMS");
const QString triggerMode = QStringLiteral("globalSettings.triggerMode");
const QString optionEscape = QStringLiteral("globalSettings.optionEscape");
const QString itemShadowOpacity = QStringLiteral("globalSettings.ring.itemShadowOpacity");
const QString hoverShadowOpacity = QStringLiteral("globalSettings.ring.hoverShadowOpacity");
const QString tooltipShadowOpacity = QStringLiteral("globalSettings.ring.tooltipShadowOpacity");
const QString tooltipMaxWidth = QStringLiteral("globalSettings.ring.tooltipMaxWidth");
const QString ringScale = QStringLiteral("globalSettings.ring.ringScale");
const QString hoverLift = QStringLiteral("globalSettings.ring.hoverLift");
const QString animationsEnabled = QStringLiteral("globalSettings.ring.animationsEnabled");
const QString lurelSize = QStringLiteral("globalSettings.ring.lurelSize");
const QString lurelSpacing = QStringLiteral("globalSettings.ring.lurelSpacing");
const QString lurelCorner = QStringLiteral("globalSettings.ring.lurelCorner");
const QString background = QStringLiteral("globalSettings.ring.background");
const QString labelDisplay = QStringLiteral("globalSettings.ring.labelDisplay");
} // namespace key

// A stored string names a case only when it is exactly one of the raw values.
template <TextEnum E>
void readEnum(const UserDefaults& defaults, const QString& name, E& value) {
    if (const auto text = defaults.stringValue(name)) {
        // An unknown text leaves `value` as it came in, which for the callers here is the default.
        value = enumFromText<E>(*text).value_or(value);
    }
}

// S and T are separate so that the stored type may differ from the field's; the assignment
// converts.
template <class S, class T>
void readValue(const std::optional<S>& stored, T& value) {
    if (stored) {
        value = *stored;
    }
}

std::vector<QString> readStrings(const JsonReader& reader) {
    return reader.array([](const JsonReader& element) { return element.string(); });
}

// A stored null is a valid value meaning no hotkey; contentOf writes it when the hotkey is
// cleared.
std::optional<KeyCombo> readOptionalCombo(const JsonReader& reader) {
    if (reader.isNull()) {
        return std::nullopt;
    }
    return KeyCombo::fromJson(reader);
}

} // namespace

GlobalSettingsStore::GlobalSettingsStore(UserDefaults defaults, QString excludedJSONURL, QString hotkeyJSONURL)
    : m_defaults(std::move(defaults))
    , m_excludedFile(std::move(excludedJSONURL))
    , m_hotkeyFile(std::move(hotkeyJSONURL))
    , m_executor(QStringLiteral("GlobalSettingsStore")) {}

GlobalSettingsStore::~GlobalSettingsStore() = default;

GlobalSettings GlobalSettingsStore::loadFromPersistence() {
    // Starts with the defaults; each read below overwrites a field only when a value is stored for
    // it.
    GlobalSettings settings;
    const UserDefaults& d = m_defaults;
    readValue(d.boolValue(key::soundEnabled), settings.soundEnabled);
    readValue(d.integerValue(key::longPressDurationMS), settings.longPressDurationMS);
    readEnum(d, key::triggerMode, settings.triggerMode);
    readValue(d.boolValue(key::optionEscape), settings.optionEscape);

    RingAppearance::Fields ring;
    readValue(d.doubleValue(key::itemShadowOpacity), ring.itemShadowOpacity);
    readValue(d.doubleValue(key::hoverShadowOpacity), ring.hoverShadowOpacity);
    readValue(d.doubleValue(key::tooltipShadowOpacity), ring.tooltipShadowOpacity);
    readValue(d.integerValue(key::tooltipMaxWidth), ring.tooltipMaxWidth);
    readValue(d.doubleValue(key::ringScale), ring.ringScale);
    readValue(d.doubleValue(key::hoverLift), ring.hoverLift);
    readValue(d.boolValue(key::animationsEnabled), ring.animationsEnabled);
    readValue(d.doubleValue(key::lurelSize), ring.lurelSize);
    readValue(d.doubleValue(key::lurelSpacing), ring.lurelSpacing);
    readValue(d.doubleValue(key::lurelCorner), ring.lurelCorner);
    readEnum(d, key::background, ring.background);
    readEnum(d, key::labelDisplay, ring.labelDisplay);
    settings.ringAppearance = RingAppearance(ring); // clamps the five scale values

    settings.excludedBundleIDs = m_excludedFile.read(readStrings).value_or(std::vector<QString>{});
    // The outer optional is empty when nothing could be read, the inner one when the file holds
    // null; both end up as no hotkey.
    settings.globalHotkey = m_hotkeyFile.read(readOptionalCombo).value_or(std::nullopt);
    return settings;
}

void GlobalSettingsStore::ensureLoaded() {
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    m_cached = loadFromPersistence();
    // Taken from the settings after defaults and clamping, not from the raw stored values. A value
    // clamped on loading therefore does not count as a change; the corrected number goes out when
    // some key changes, since the keys are written together.
    m_onDisk = contentOf(m_cached);
}

// The one serialized form for both comparing and writing. Keys are listed in a fixed order because
// persist compares the whole list at once.
GlobalSettingsStore::Written GlobalSettingsStore::contentOf(const GlobalSettings& settings) {
    const RingAppearance& ring = settings.ringAppearance;
    Written written;
    written.keys = {
        {key::soundEnabled, JsonValue(settings.soundEnabled)},
        {key::longPressDurationMS, JsonValue(qint64(settings.longPressDurationMS))},
        {key::triggerMode, jsonString(toText(settings.triggerMode))},
        {key::optionEscape, JsonValue(settings.optionEscape)},
        {key::itemShadowOpacity, JsonValue(ring.itemShadowOpacity())},
        {key::hoverShadowOpacity, JsonValue(ring.hoverShadowOpacity())},
        {key::tooltipShadowOpacity, JsonValue(ring.tooltipShadowOpacity())},
        {key::tooltipMaxWidth, JsonValue(qint64(ring.tooltipMaxWidth()))},
        {key::ringScale, JsonValue(ring.ringScale())},
        {key::hoverLift, JsonValue(ring.hoverLift())},
        {key::animationsEnabled, JsonValue(ring.animationsEnabled())},
        {key::lurelSize, JsonValue(ring.lurelSize())},
        {key::lurelSpacing, JsonValue(ring.lurelSpacing())},
        {key::lurelCorner, JsonValue(ring.lurelCorner())},
        {key::background, jsonString(toText(ring.background()))},
        {key::labelDisplay, jsonString(toText(ring.labelDisplay()))},
    };
    // Begun as an array so that an empty list is written as [].
    written.excluded = JsonValue::array();
    for (const QString& id : settings.excludedBundleIDs) {
        written.excluded.push_back(jsonString(id));
    }
    // Null is written rather than nothing, so that clearing the hotkey replaces the combination in
    // the file.
    written.hotkey = settings.globalHotkey ? settings.globalHotkey->toJson() : JsonValue(nullptr);
    return written;
}

std::pair<GlobalSettings, std::optional<SettingsPersistenceError>> GlobalSettingsStore::persist(
    const GlobalSettings& wanted) {
    // Only what changed is written, so a change of one setting is one atomic write of one file. What
    // is on disk is known from the last reading and the writes since. An unreadable file is rewritten
    // (set aside first) by any update. A part that fails keeps what is stored.
    const Written content = contentOf(wanted);
    // Begins as if everything succeeds; a part that fails is put back from m_cached. The caller
    // must therefore replace m_cached only after this returns.
    GlobalSettings stored = wanted;
    std::optional<SettingsPersistenceError> failure;
    // Only the first error is reported, but the remaining parts are still tried.
    const auto failed = [&failure](const SettingsPersistenceError& error) {
        if (!failure) {
            failure = error;
        }
    };
    if (content.keys != m_onDisk.keys) {
        // Every key in one write of the file.
        if (m_defaults.setValues(content.keys)) {
            // Moves forward only after a successful write. A part that failed still differs from
            // the wanted content, so another attempt writes it again.
            m_onDisk.keys = content.keys;
        } else {
            // Built before setValues is called again, while lastWriteError still speaks of this
            // write.
            failed(SettingsPersistenceError(SettingsPersistenceError::Kind::writeFailed, m_defaults.filePath(),
                                            m_defaults.lastWriteError()));
            // The suite keeps what it was given in memory and would write it with its next change.
            m_defaults.setValues(m_onDisk.keys);
            // These five fields are all that the keys hold. A new setting stored as a key must be
            // put back here too, or a failed write would be answered as stored.
            stored.soundEnabled = m_cached.soundEnabled;
            stored.longPressDurationMS = m_cached.longPressDurationMS;
            stored.triggerMode = m_cached.triggerMode;
            stored.optionEscape = m_cached.optionEscape;
            stored.ringAppearance = m_cached.ringAppearance;
        }
    }
    // Each file on its own; `field` is the setting it holds.
    const auto writeFile = [&](SettingsFile& file, const JsonValue& wanted, JsonValue& onDisk, auto GlobalSettings::*field) {
        // An unreadable file was loaded as the default, so the content can look unchanged; without
        // the second test the file would stay unreadable.
        if (wanted == onDisk && !file.awaitsSettingAside()) {
            return;
        }
        try {
            file.write(wanted);
            onDisk = wanted;
        } catch (const SettingsPersistenceError& error) {
            failed(error);
            stored.*field = m_cached.*field;
        }
    };
    // If the keys are stored and this file fails, the hotkey file is still written: the result
    // then has the new keys, the old exclusions, the new hotkey and one error.
    writeFile(m_excludedFile, content.excluded, m_onDisk.excluded, &GlobalSettings::excludedBundleIDs);
    writeFile(m_hotkeyFile, content.hotkey, m_onDisk.hotkey, &GlobalSettings::globalHotkey);
    return {std::move(stored), std::move(failure)};
}

QCoro::Task<GlobalSettings> GlobalSettingsStore::current() {
    auto settings = m_executor.call([this] {
        ensureLoaded();
        // The copy is made inside the job, so the caller never reads m_cached while another job
        // changes it.
        return m_cached;
    });
    co_return co_await settings;
}

QCoro::Task<GlobalSettings> GlobalSettingsStore::update(Mutation mutation) {
    auto entering = m_updates.enter();
    // Held through reading, mutating and writing. Otherwise two overlapping updates, say of the
    // sound and of the ring scale, could start from the same copy, and the second would write the
    // old sound back.
    const SerialSection::Turn turn = co_await entering;
    auto taking = current();
    GlobalSettings copy = co_await taking;
    mutation(copy); // back on the caller's thread
    // While the quit settles, a failed write is made once more after a pause: the file may have been
    // in the way only for a moment. The store stays until the quit has settled.
    GlobalSettings stored;
    auto writing = runStoreWrite(m_settling,
                                 {QStringLiteral("GlobalSettingsStore"), QStringLiteral("settings"), fileWriteLimit,
                                  fileWriteLimit, StoreWrite::Passing::anyFailure, 2},
                                 [this, copy, &stored](std::chrono::milliseconds) -> QCoro::Task<> {
                                     // Each attempt takes the same wanted settings. Parts that got
                                     // through are already in m_onDisk, so a repeated attempt
                                     // writes only those that failed.
                                     auto persisting = m_executor.call([this, copy] {
                                         auto [kept, failure] = persist(copy);
                                         // Assigned before the throw, since after a partial
                                         // failure the parts that were written must still count as
                                         // stored.
                                         m_cached = kept;
                                         if (failure) {
                                             throw WriteFailed(*failure, std::move(kept));
                                         }
                                         return kept;
                                     });
                                     // Reached only on success; after a failure the stored
                                     // settings travel inside WriteFailed instead.
                                     stored = co_await persisting;
                                 });
    const StoreWriteOutcome outcome = co_await writing;
    if (!outcome.stored()) {
        QString reason = outcome.failure;
        // Rethrown only to learn its type: a SettingsPersistenceError, WriteFailed included, gives
        // its own message, and anything else keeps the outcome's text.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const SettingsPersistenceError& error) {
            reason = error.message();
        } catch (...) {
        }
        m_settling.failed(QStringLiteral("settings (%1)").arg(reason));
        // Passed on after being noted for the quit, so a caller can catch WriteFailed and take the
        // settings from stored().
        std::rethrow_exception(outcome.error);
    }
    m_settling.stored();
    co_return stored;
}

} // namespace tessarune
