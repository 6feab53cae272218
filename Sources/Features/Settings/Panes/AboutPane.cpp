/*
 * Builds the Settings page with the program's icon, name and version above a centred column of
 * actions. The constructor decides once which rows exist, from the update setting and the two
 * links, and later changes to these do not alter the page. Clicks on the link buttons go through
 * open(), which runs openQuietly() as a detached task on the shared opener; the update button
 * calls the view model directly.
 */
#include "Features/Settings/Panes/AboutPane.hpp"

#include "Core/Services/Boundaries/URLOpenerProtocol.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/DesignButton.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Distribution/AboutLinks.hpp"
#include "Distribution/AppVersion.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarune {

namespace {

// The program's symbol at 44 points in brass.
class AboutIcon : public QWidget {
public:
    explicit AboutIcon(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("about.icon"));
        // The symbol is drawn at 44, which leaves 12 points over in each direction.
        constexpr int iconSide = 56;
        setFixedSize(iconSide, iconSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintSymbol(painter, QRectF(rect()), QStringLiteral("camera.macro"), 44, LurelColors::brass);
    }
};

// A failed open shows nothing: the opener has logged it.
QCoro::Task<> openQuietly(std::shared_ptr<URLOpenerProtocol> opener, QString url) {
    // Opener and address are by-value parameters, so they live in the coroutine's frame and stay
    // valid across the wait even if the pane is destroyed meanwhile. Catching everything lets the
    // detached task end normally.
    try {
        auto opening = opener->open(std::move(url));
        co_await opening;
    } catch (...) {
    }
}

QLabel* centred(QLabel* label) {
    // Centres the text inside the label only; the label's place in the column comes from the
    // alignment passed to the layout, so callers set both.
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

AboutPane::AboutPane(GlobalSettingsViewModel& settings, std::shared_ptr<URLOpenerProtocol> opener, QWidget* parent)
    : AboutPane(settings, std::move(opener), Links{AboutLinks::feedbackURL(), AboutLinks::communityURL()}, parent) {}

AboutPane::AboutPane(GlobalSettingsViewModel& settings, std::shared_ptr<URLOpenerProtocol> opener, Links links,
                     QWidget* parent)
    : QWidget(parent)
    , m_opener(std::move(opener)) {
    setObjectName(A11y::about::root);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(Gap::aboutStack);
    // Shares the spare height equally with the stretch added last, which keeps the column in the
    // vertical middle.
    layout->addStretch(1);
    layout->addWidget(new AboutIcon(this), 0, Qt::AlignHCenter);

    auto* name = centred(plainLabel(QStringLiteral("Tessarune"), TextSize::appTitle, 1.0, this, QFont::DemiBold));
    name->setObjectName(QStringLiteral("about.name"));
    layout->addWidget(name, 0, Qt::AlignHCenter);
    auto* version = centred(plainLabel(versionLine(AppVersion::shortVersion()), TextSize::field, 0.55, this));
    version->setObjectName(QStringLiteral("about.version"));
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(centred(plainLabel(L("カーソル中心の放射状ランチャー"), TextSize::field, 0.45, this)), 0,
                      Qt::AlignHCenter);

    // A pointer, so that the click handler can capture it by value. The pane does not own the
    // model, which must therefore outlive the button.
    GlobalSettingsViewModel* vm = &settings;
    if (vm->checksForUpdates()) {
        auto* update = new SecondaryButton(L("アップデートを確認"), true, [vm] { vm->checkForUpdates(); }, this);
        update->setObjectName(A11y::about::checkUpdates);
        layout->addWidget(update, 0, Qt::AlignHCenter);
    } else {
        // A button that could find nothing would look broken: say so instead.
        auto* none = centred(plainLabel(L("このビルドはアップデートを確認しません"), TextSize::caption, 0.45, this));
        none->setObjectName(QStringLiteral("about.noUpdateCheck"));
        layout->addWidget(none, 0, Qt::AlignHCenter);
    }

    // A button without an address would do nothing, so a build that sets none shows none.
    if (!links.feedback.isEmpty()) {
        // The address is copied into the handler because `links` is a parameter and ends with the
        // constructor.
        auto* feedback = new SecondaryButton(L("開発者へのご感想・ご要望"), true,
                                             [this, url = links.feedback] { open(url, "feedback page"); }, this);
        feedback->setObjectName(A11y::about::feedback);
        layout->addWidget(feedback, 0, Qt::AlignHCenter);
        layout->addWidget(centred(plainLabel(L("不具合の報告もこちらから"), TextSize::caption, 0.45, this)), 0,
                          Qt::AlignHCenter);
    }
    if (!links.community.isEmpty()) {
        auto* community = new SecondaryButton(L("みんなで話す"), true,
                                              [this, url = links.community] { open(url, "community chat"); }, this);
        community->setObjectName(A11y::about::discord);
        layout->addWidget(community, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

QString AboutPane::versionLine(const QString& configuredVersion) {
    return L("バージョン ") + AppVersion::shortVersionOr(configuredVersion);
}

void AboutPane::open(const QString& url, const char* what) {
    // The constructor makes no button for an empty address, so this is a backstop that logs
    // instead of passing an empty string to the opener. `what` serves only the log line and the
    // task's name.
    if (url.isEmpty()) {
        AppLog::ui().info(QStringLiteral("About: no address is set for the %1").arg(QLatin1String(what)));
        return;
    }
    // Without an opener a click does nothing.
    if (m_opener) {
        startDetached(this, openQuietly(m_opener, url), QStringLiteral("Opening the %1").arg(QLatin1String(what)));
    }
}

} // namespace tessarune
