#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessarune {

// What the site block of a browser profile's menu decides: the typed text, what a commit passes on,
// why a typed site was refused, and the reading of the browser's current site. The text starts as the
// stored domain and is not refreshed from later snapshots; only Return, leaving the field, the clear
// button and applying a read site commit. Main thread only.
class MenuDomainFieldModel final : public QObject {
    Q_OBJECT
public:
    // Asks the browser of `bundleID` for the domain of its current tab; nothing when it cannot.
    using Reader = std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> bundleID)>;
    using Commit = std::function<void(std::optional<QString>)>;
    enum class ReadState { idle, reading, found, failed };
    // Why a typed site was not stored.
    enum class Refusal { notASite, tooLong };

    // Without a reader, the browser-domain reader asks the browser off the main thread, and the site
    // can be read only where that reader says it can. A reader given is taken as one that reads.
    MenuDomainFieldModel(std::optional<QString> initialDomain, std::optional<QString> appBundleID, Commit onCommit,
                         Reader reader = {}, QObject* parent = nullptr);
    ~MenuDomainFieldModel() override;

    const QString& text() const { return m_text; }
    bool reading() const { return m_reading; }
    const std::optional<QString>& detected() const { return m_detected; }
    bool readFailed() const { return m_readFailed; }
    ReadState readState() const;
    // Whether this desktop can read the browser's site at all: without it no read is offered.
    bool readsSites() const { return m_readsSites; }
    bool canRead() const { return m_readsSites && m_appBundleID.has_value() && !m_reading; }
    bool showsClear() const { return !m_text.isEmpty(); }
    // Once a read has turned the desktop's accessibility on: a Chromium already running must restart.
    bool showsRestartNotice() const { return m_restartNotice; }
    // Why the last commit was refused, until the text changes or a site is committed.
    const std::optional<Refusal>& refusal() const { return m_refusal; }
    static QString refusalText(Refusal refusal);

    // Typing: changes the text only.
    void setText(const QString& text);
    // Return: the normalised text is committed and shown; a blank text commits no site. A text that
    // is no host, or is longer than a host can be, is refused: the stored site stays, the text stays
    // to be mended, and refused() tells why.
    void commit();
    // Leaving the field: commits as Return does when the text was typed since the last commit, so
    // that what the field shows is what is stored, or is marked as refused.
    void commitEdit();
    void clear();
    void readCurrentSite();
    // Commits the read site as it came and shows it; the apply button stays until the next read. A
    // site a typed one would be refused for is refused the same way, and shown to be mended.
    void applyDetected();

signals:
    void changed();
    // A commit was refused (each time, also for the same text again): refusal() says why.
    void refused();

private:
    void refuse(Refusal refusal);
    void finishRead(std::optional<QString> domain);

    std::optional<QString> m_appBundleID;
    Commit m_onCommit;
    bool m_readsSites; // before the reader: decided from the reader given, which is then moved
    Reader m_reader;
    QString m_text;
    bool m_edited = false; // typed since the last commit
    std::optional<Refusal> m_refusal;
    bool m_reading = false;
    std::optional<QString> m_detected;
    bool m_readFailed = false;
    bool m_restartNotice = false;
};

} // namespace tessarune
