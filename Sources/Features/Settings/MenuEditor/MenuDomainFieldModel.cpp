#include "Features/Settings/MenuEditor/MenuDomainFieldModel.hpp"

#include "Data/Models/Menu.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"

namespace tessarune {

MenuDomainFieldModel::MenuDomainFieldModel(std::optional<QString> initialDomain, std::optional<QString> appBundleID,
                                           Commit onCommit, Reader reader, QObject* parent)
    : QObject(parent)
    , m_appBundleID(std::move(appBundleID))
    , m_onCommit(std::move(onCommit))
    , m_readsSites(reader || BrowserDomainReader::readsSites(m_appBundleID))
    , m_reader(reader ? std::move(reader) : Reader(&BrowserDomainReader::currentDomainAsync))
    , m_text(initialDomain.value_or(QString())) {}

MenuDomainFieldModel::~MenuDomainFieldModel() = default;

MenuDomainFieldModel::ReadState MenuDomainFieldModel::readState() const {
    if (m_reading) {
        return ReadState::reading;
    }
    if (m_detected) {
        return ReadState::found;
    }
    return m_readFailed ? ReadState::failed : ReadState::idle;
}

QString MenuDomainFieldModel::refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::notASite:
        return L("サイトとして使えない形のため、保存していません");
    case Refusal::tooLong:
        return L("%1 文字より長いサイトは使えないため、保存していません").arg(Menu::longestTypedSite);
    }
    return {};
}

void MenuDomainFieldModel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    m_edited = true;
    m_refusal.reset();
    emit changed();
}

namespace {

// Why `domain`, the normal form of a site, cannot be stored; nothing when it can.
std::optional<MenuDomainFieldModel::Refusal> refusalOf(const std::optional<QString>& domain) {
    if (!domain) {
        return MenuDomainFieldModel::Refusal::notASite;
    }
    if (domain->toUcs4().size() > Menu::longestTypedSite) {
        return MenuDomainFieldModel::Refusal::tooLong;
    }
    return std::nullopt;
}

} // namespace

void MenuDomainFieldModel::commit() {
    if (trimWhitespaceAndNewlines(m_text).isEmpty()) {
        clear();
        return;
    }
    const std::optional<QString> domain = Menu::normalizedDomain(m_text);
    if (const std::optional<Refusal> refusal = refusalOf(domain)) {
        refuse(*refusal);
        return;
    }
    m_text = *domain;
    m_edited = false;
    m_refusal.reset();
    emit changed();
    // Last: the host's write may publish a snapshot that rebuilds whatever shows this field.
    m_onCommit(domain);
}

void MenuDomainFieldModel::refuse(Refusal refusal) {
    // What was stored stays: a typing slip never removes a site.
    m_refusal = refusal;
    m_edited = false;
    emit changed();
    emit refused();
}

void MenuDomainFieldModel::commitEdit() {
    if (m_edited) {
        commit();
    }
}

void MenuDomainFieldModel::clear() {
    m_text.clear();
    m_edited = false;
    m_refusal.reset();
    emit changed();
    m_onCommit(std::nullopt);
}

void MenuDomainFieldModel::readCurrentSite() {
    if (!canRead()) {
        return; // one read at a time, and none without a browser
    }
    m_reading = true;
    m_detected.reset();
    m_readFailed = false;
    emit changed();
    // Pressing the read button is the go-ahead for reading: what the desktop needs is set up first.
    BrowserDomainReader::allowReading();
    // The answer goes to a field that may be gone by then: it is dropped.
    startDetached(this, m_reader(m_appBundleID), QStringLiteral("reading the browser's current site"),
                  [this](std::optional<QString> domain) { finishRead(std::move(domain)); });
}

void MenuDomainFieldModel::finishRead(std::optional<QString> domain) {
    m_reading = false;
    m_restartNotice = m_restartNotice || BrowserDomainReader::takeRestartNotice();
    m_readFailed = !domain.has_value();
    m_detected = std::move(domain);
    emit changed();
}

void MenuDomainFieldModel::applyDetected() {
    if (!m_detected) {
        return;
    }
    m_text = *m_detected;
    // A tab's site is checked as a typed one is: a host longer than a site may be is shown, not stored.
    if (const std::optional<Refusal> refusal = refusalOf(Menu::normalizedDomain(m_text))) {
        refuse(*refusal);
        return;
    }
    m_edited = false;
    m_refusal.reset();
    emit changed();
    m_onCommit(m_detected);
}

} // namespace tessarune
