/*
 * Exercises the site block's read button against a scripted browser in place of a real one. Each
 * test installs a runner in BrowserDomainReader through a static setter, builds the block in a
 * shown widget and finds its labels and buttons by object name. A read ends some time after the
 * click, so the first test spins until the apply button appears before it looks at the count of
 * allowings and the restart notice. The runner must be installed before the click that uses it.
 */
#include "MenuOpsFixture.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

// A reader whose first allowing turns the desktop's accessibility on.
class AccessTurningRunner final : public BrowserScriptRunner {
public:
    // Ignores the script and gives the same page address each time, so a read succeeds whichever
    // browser the block names.
    std::optional<QString> run(const QString&) override { return u"https://www.example.org/start"_s; }
    BrowserReadAccess allowReading(std::stop_token) override {
        // The count is raised before the comparison: the first call makes it 1 and answers
        // turnedOn, the second makes it 2 and answers unchanged.
        return ++allows == 1 ? BrowserReadAccess::turnedOn : BrowserReadAccess::unchanged;
    }
    // Atomic, so the test can look at the count even if a read calls allowReading on another
    // thread.
    std::atomic<int> allows = 0;
};

// Declare it before the blocks of a test: locals are destroyed in reverse order, so the blocks are
// gone when the runner is reset to null.
struct AccessRunnerScope {
    explicit AccessRunnerScope(std::shared_ptr<BrowserScriptRunner> runner) {
        BrowserDomainReader::setScriptRunner(std::move(runner));
    }
    ~AccessRunnerScope() { BrowserDomainReader::setScriptRunner(nullptr); }
};

// The site block of `bundleID` with the routing preview under it, shown.
struct SiteBlockHost {
    explicit SiteBlockHost(const QString& bundleID) {
        auto* layout = new QVBoxLayout(&host);
        field = new MenuDomainField(std::nullopt, bundleID, [](std::optional<QString>) {});
        // The layout already belongs to host, so adding the field makes it a child of host, which
        // deletes it; the field pointer is only for looking.
        layout->addWidget(field);
        layout->addWidget(new MenuSiteRoutingPreview(DomainRouting::Preview{u"example.org"_s, u"サイト"_s, u"メイン"_s, false}));
        host.setFixedWidth(544);
        host.show();
        drainEvents();
    }
    // Gives null when no label has the name. The tests dereference the result directly, so a
    // changed object name crashes them instead of failing an expectation.
    QLabel* label(const QString& name) const { return host.findChild<QLabel*>(name); }
    void save(const QString& shot) {
        host.adjustSize();
        drainEvents();
        host.grab().save(artifactsDir() + u"/menu-domain-"_s + shot + u".png"_s);
    }
    QWidget host;
    MenuDomainField* field = nullptr;
};

} // namespace

TEST(SiteReadAccess, TheReadButtonTurnsAccessibilityOnAndTheBlockTellsOnce) {
    auto runner = std::make_shared<AccessTurningRunner>();
    AccessRunnerScope scope(runner);

    SiteBlockHost first(u"firefox-esr"_s);
    EXPECT_TRUE(first.label(u"settings.menuDomain.explanation"_s)->text().contains(u"アクセシビリティを有効にします"_s));
    EXPECT_TRUE(first.label(u"settings.menuDomain.preview.reach"_s)->isVisible());
    auto* notice = first.label(u"settings.menuDomain.restartNotice"_s);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(runner->allows, 0) << "showing the block allows nothing";

    first.field->findChild<QAbstractButton*>(u"settings.menuDomain.read"_s)->click();
    // The apply button is the sign that the read has delivered its result; checking the notice
    // right after the click would be too early.
    ASSERT_TRUE(spinUntil([&] { return first.field->findChild<QAbstractButton*>(u"settings.menuDomain.apply"_s)->isVisible(); }));
    EXPECT_EQ(runner->allows, 1);
    EXPECT_TRUE(notice->isVisible()) << "a Chromium already running must restart";
    first.save(u"accessibility-turned-on"_s);

    // Told once: a later read, already allowed, says nothing more.
    SiteBlockHost second(u"chromium"_s);
    // Both blocks share one runner, so this read raises its count to 2 and gets unchanged, which
    // must leave the notice hidden.
    second.field->findChild<QAbstractButton*>(u"settings.menuDomain.read"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return second.field->findChild<QAbstractButton*>(u"settings.menuDomain.apply"_s)->isVisible(); }));
    EXPECT_FALSE(second.label(u"settings.menuDomain.restartNotice"_s)->isVisible());
}

TEST(SiteReadAccess, ABrowserThatIsNotReadSaysSoAndOffersNoRead) {
    AccessRunnerScope scope(std::make_shared<AccessTurningRunner>());
    SiteBlockHost block(u"org.gnome.Epiphany"_s);
    // The button has to exist even here: findChild would give null if it were never created, so
    // being hidden is the state that is tested.
    EXPECT_FALSE(block.field->findChild<QAbstractButton*>(u"settings.menuDomain.read"_s)->isVisible());
    EXPECT_TRUE(block.label(u"settings.menuDomain.explanation"_s)->text().contains(u"読めるのは Firefox と Chromium 系ブラウザ"_s));
    block.save(u"browser-not-read"_s);
}
