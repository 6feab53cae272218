// The site block of a browser profile's menu: its model with a reader the test answers, the real
// reader (which has no browser to ask on Linux), the routing preview and the drawn block.

#include "MenuOpsFixture.hpp"

#include "DesignSystem/Components/FieldBacking.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Features/Settings/MenuEditor/MenuDomainFieldModel.hpp"
#include "Support/TestArtifacts.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarune;
using namespace tessarune::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = std::optional<QString>;

// A browser whose answers the test gives, one read at a time.
struct Browser {
    // The bundle IDs in the order of the reads. Its length is the number of reads that really
    // reached the browser, which is how the tests notice a read that should not have started.
    std::vector<std::optional<QString>> asked;
    // Open reads, oldest first. The promise is shared because both this list and the suspended
    // askBrowser hold it.
    std::vector<std::shared_ptr<QPromise<Answer>>> pending;

    // Answers the oldest open read; std::nullopt stands for a browser that gave no site. With no
    // read open the assertion leaves just this function, and the calling test goes on as failed.
    void answer(Answer domain) {
        ASSERT_FALSE(pending.empty());
        auto promise = pending.front();
        pending.erase(pending.begin());
        promise->addResult(std::move(domain));
        promise->finish();
        // The waiting coroutine is resumed from the event loop, so the events are run here. When
        // answer() returns, the model has already taken the result.
        drainEvents();
    }
};

// A coroutine, so its parameters are values: a reference could dangle once the caller has gone on
// while the read is still waiting.
QCoro::Task<Answer> askBrowser(std::shared_ptr<Browser> browser, std::optional<QString> bundleID) {
    browser->asked.push_back(std::move(bundleID));
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    // Queued before the co_await. A QCoro task runs at once up to its first wait, so asked and
    // pending are filled by the time the model's read call returns.
    browser->pending.push_back(promise);
    QFuture<Answer> answered = promise->future();
    const Answer domain = co_await answered;
    co_return domain;
}

MenuDomainFieldModel::Reader readerOf(const std::shared_ptr<Browser>& browser) {
    // The reader shares ownership of the browser, so it stays valid for as long as the model keeps
    // the reader.
    return [browser](std::optional<QString> bundleID) { return askBrowser(browser, std::move(bundleID)); };
}

// A model with its surroundings. The model is declared last and so destroyed first, while the
// commits and the browser it may still use exist. Its commit callback holds this, so a Field must
// stay where it was built.
struct Field {
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
    std::vector<std::optional<QString>> commits;
    // Held by pointer so that a test can destroy the model early, while a read is still open.
    std::unique_ptr<MenuDomainFieldModel> model;

    explicit Field(std::optional<QString> stored = std::nullopt,
                   std::optional<QString> bundleID = u"com.google.Chrome"_s) {
        model = std::make_unique<MenuDomainFieldModel>(
            std::move(stored), std::move(bundleID), [this](std::optional<QString> d) { commits.push_back(d); },
            readerOf(browser));
    }
};

// Sends one key press per character straight to the widget, without a key code, as the line edit
// inserts the event's text. The events are handled before the call returns and need no focus.
void type(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &key);
    }
}

// For keys that act by their code and carry no text, such as Return or Backspace.
void press(QWidget* field, Qt::Key keyCode) {
    QKeyEvent key(QEvent::KeyPress, keyCode, Qt::NoModifier);
    QApplication::sendEvent(field, &key);
}

// 9990 letters and the 8 characters of the ending make 9998, far above the 253 a host may have.
const QString tenThousand = QString(u"a"_s).repeated(9990) + u".example"_s;

} // namespace

TEST(MenuDomainFieldModel, ReturnCommitsTheNormalisedSiteAndShowsIt) {
    struct Case {
        const char* what;
        QString typed;
        std::optional<QString> committed;
    };
    // 245 letters and 8 more characters make exactly 253, the longest host still accepted.
    const QString longest = QString(u"a"_s).repeated(245) + u".example"_s;
    const std::vector<Case> cases = {
        {"empty", QString(), std::nullopt},
        {"blank", u" \n\t "_s, std::nullopt},
        {"a whole address", u"HTTPS://user@WWW.Example.COM:8080/path?q=1"_s, u"example.com"_s},
        {"host, port and path", u"  Mail.Example.org:443/inbox "_s, u"mail.example.org"_s},
        {"a host label too long for QUrl", u"https://www."_s + QString(u"a"_s).repeated(70) + u".example/x"_s,
         QString(u"a"_s).repeated(70) + u".example"_s},
        {"as long as a host can be", u"HTTPS://www."_s + longest.toUpper() + u"/x"_s, longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A site is stored beforehand, so an empty text has something to replace and its commit of
        // std::nullopt is a real change.
        Field f(u"stored.example"_s);
        EXPECT_EQ(f.model->text(), u"stored.example"_s);
        f.model->setText(c.typed);
        EXPECT_TRUE(f.commits.empty()) << "typing commits nothing";
        f.model->commit();
        // Fatal, because the next line reads the first commit.
        ASSERT_EQ(f.commits.size(), 1u);
        EXPECT_EQ(f.commits[0], c.committed);
        EXPECT_EQ(f.model->text(), c.committed.value_or(QString()));
        EXPECT_EQ(f.model->refusal(), std::nullopt);
    }
}

// A typed text that is no site, or is longer than a host can be (253 characters), is refused: the
// stored site stays, the text stays to be mended, and the field says why, at each Return. Typing
// again, a committed site or the clear button end the refusal.
TEST(MenuDomainFieldModel, ARefusedSiteKeepsTheStoredOneAndSaysWhy) {
    using Refusal = MenuDomainFieldModel::Refusal;
    struct Case {
        const char* what;
        QString typed;
        Refusal refusal;
    };
    const QString longest = QString(u"a"_s).repeated(245) + u".example"_s;
    const std::vector<Case> cases = {
        {"nothing left", u"www./"_s, Refusal::notASite},
        {"a space inside", u"my shop.example"_s, Refusal::notASite},
        {"one character too long", u"b"_s + longest, Refusal::tooLong},
        {"258 characters", QString(u"a"_s).repeated(250) + u".example"_s, Refusal::tooLong},
        {"ten thousand characters in an address", u"HTTPS://"_s + tenThousand.toUpper() + u"/x"_s, Refusal::tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f(u"127.0.0.3"_s);
        int refusals = 0;
        // refusal() is a state that stays, so it can't show a repeated refusal. The signal is
        // counted to tell one Return from the next.
        QObject::connect(f.model.get(), &MenuDomainFieldModel::refused, [&] { ++refusals; });
        f.model->setText(c.typed);
        f.model->commit();
        EXPECT_TRUE(f.commits.empty()) << "the stored site stays";
        EXPECT_EQ(f.model->text(), c.typed);
        EXPECT_EQ(f.model->refusal(), c.refusal);
        // commitEdit() is what leaving the field calls. It commits when the text was edited since
        // the last commit, while commit() judges the text each time.
        f.model->commitEdit();
        EXPECT_EQ(refusals, 1) << "leaving the field after Return commits nothing more";
        f.model->commit();
        EXPECT_EQ(refusals, 2) << "Return again is answered again";
        EXPECT_TRUE(f.commits.empty());
    }
    EXPECT_EQ(MenuDomainFieldModel::refusalText(Refusal::notASite), u"サイトとして使えない形のため、保存していません"_s);
    EXPECT_EQ(MenuDomainFieldModel::refusalText(Refusal::tooLong), u"253 文字より長いサイトは使えないため、保存していません"_s);

    Field f(u"127.0.0.3"_s);
    f.model->setText(u"www."_s);
    f.model->commit();
    f.model->setText(u"www.n"_s);
    EXPECT_EQ(f.model->refusal(), std::nullopt) << "typing again";
    f.model->commit();
    EXPECT_EQ(f.commits, (std::vector<std::optional<QString>>{u"n"_s}));
    f.model->setText(u"www."_s);
    f.model->commit();
    ASSERT_TRUE(f.model->refusal());
    // The refused text is still in the field here. Clearing does not judge it, but commits
    // std::nullopt and ends the refusal.
    f.model->clear();
    EXPECT_EQ(f.model->refusal(), std::nullopt);
    EXPECT_EQ(f.commits, (std::vector<std::optional<QString>>{u"n"_s, std::nullopt})) << "the clear button still clears";
}

TEST(MenuDomainFieldModel, ClearCommitsNoSiteEvenWhenNoneWasStored) {
    Field f;
    // The clear button follows the text in the field, not the stored site: it shows as soon as
    // something is typed, though nothing is stored yet.
    EXPECT_FALSE(f.model->showsClear());
    f.model->setText(u"typed"_s);
    EXPECT_TRUE(f.model->showsClear());
    f.model->clear();
    EXPECT_EQ(f.commits, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_EQ(f.model->text(), QString());
    EXPECT_FALSE(f.model->showsClear());
}

TEST(MenuDomainFieldModel, AReadShowsWhatCameAndApplyingCommitsItUnchanged) {
    using State = MenuDomainFieldModel::ReadState;
    Field f(u"old.example"_s);
    EXPECT_EQ(f.model->readState(), State::idle);
    f.model->readCurrentSite();
    EXPECT_EQ(f.model->readState(), State::reading);
    EXPECT_FALSE(f.model->canRead());
    // Ignored, as the list of asked IDs below still has a single entry.
    f.model->readCurrentSite(); // the button is disabled while reading
    EXPECT_EQ(f.browser->asked, (std::vector<std::optional<QString>>{u"com.google.Chrome"_s}));

    // Mixed case on purpose: the commit below keeps it, so a detected site is stored without the
    // lower-casing a typed one gets.
    f.browser->answer(u"News.Example"_s);
    EXPECT_EQ(f.model->readState(), State::found);
    EXPECT_EQ(f.model->text(), u"old.example"_s) << "a read never changes the field";
    EXPECT_TRUE(f.commits.empty()) << "nor commits";
    f.model->applyDetected();
    EXPECT_EQ(f.commits, (std::vector<std::optional<QString>>{u"News.Example"_s})) << "as the reader gave it";
    EXPECT_EQ(f.model->text(), u"News.Example"_s);
    EXPECT_EQ(f.model->readState(), State::found) << "the apply button stays";

    f.model->readCurrentSite();
    // The earlier find is dropped when the new read starts, not when its answer comes, so an old
    // site can't be applied meanwhile.
    EXPECT_EQ(f.model->detected(), std::nullopt);
    f.browser->answer(std::nullopt);
    EXPECT_EQ(f.model->readState(), State::failed);
    EXPECT_EQ(f.model->text(), u"News.Example"_s);
    f.model->readCurrentSite();
    EXPECT_EQ(f.model->readState(), State::reading) << "a new read hides the failure";
    f.browser->answer(std::nullopt);
    // The one commit is the applied site; neither of the two failed reads added another.
    EXPECT_EQ(f.commits.size(), 1u);
}

// A site read from the browser is stored only when a typed one would be: the field then shows it
// refused, and the stored site stays.
TEST(MenuDomainFieldModel, AReadSiteIsRefusedAsATypedOneWouldBe) {
    using Refusal = MenuDomainFieldModel::Refusal;
    // The first site is 5 times 61 characters plus 7, so 312 in all. Each label has 60 characters,
    // within the 63 that DNS allows, so the total length is what gets it refused.
    const struct {
        const char* what;
        QString read;
        Refusal refusal;
    } cases[] = {
        {"longer than a host can be", QString(u"a"_s).repeated(60).append(u'.').repeated(5) + u"example"_s, Refusal::tooLong},
        {"no site at all", u"my shop.example"_s, Refusal::notASite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Field f(u"stored.example"_s);
        int refusals = 0;
        QObject::connect(f.model.get(), &MenuDomainFieldModel::refused, [&] { ++refusals; });
        f.model->readCurrentSite();
        f.browser->answer(c.read);
        // Applying puts the site into the field before it is judged, so a refused one can be
        // edited there like typed text.
        f.model->applyDetected();
        EXPECT_TRUE(f.commits.empty()) << "the stored site stays";
        EXPECT_EQ(f.model->text(), c.read) << "shown to be mended";
        EXPECT_EQ(f.model->refusal(), c.refusal);
        EXPECT_EQ(refusals, 1);
    }
}

TEST(MenuDomainFieldModel, NoBrowserNoRead) {
    Field f(std::nullopt, std::nullopt);
    EXPECT_FALSE(f.model->canRead());
    f.model->readCurrentSite();
    // The guard is in the model itself: even a direct call, without the button, does not reach the
    // reader.
    EXPECT_TRUE(f.browser->asked.empty());
    EXPECT_EQ(f.model->readState(), MenuDomainFieldModel::ReadState::idle);
}

TEST(MenuDomainFieldModel, AnAnswerForAFieldThatIsGoneIsDropped) {
    Field f;
    int changes = 0;
    QObject::connect(f.model.get(), &MenuDomainFieldModel::changed, [&] { ++changes; });
    f.model->readCurrentSite();
    // The read is still open here. Its coroutine resumes later, when the model it belongs to is
    // gone, and must then touch neither the model nor the commit callback.
    f.model.reset(); // another menu was selected while the browser was asked
    // Starting the read may already have signalled a change, so the count begins again before the
    // late answer.
    changes = 0;
    f.browser->answer(u"late.example"_s);
    drainEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(f.commits.empty());
}

namespace {

// A browser reader that can run scripts: every script answers with the same address.
class AnsweringRunner final : public BrowserScriptRunner {
public:
    // The script text is ignored. The address has a scheme and a path, so the test below also
    // shows that the reader cuts it down to its host.
    std::optional<QString> run(const QString&) override { return u"https://news.example.jp/today"_s; }
};

// Installs a runner for one test and puts the unavailable one back after it.
struct RunnerScope {
    // The runner is set for the whole reader class, not for one model, so it would leak into later
    // tests without the destructor. That also runs when a failed ASSERT leaves the test early.
    explicit RunnerScope(std::shared_ptr<BrowserScriptRunner> runner) { BrowserDomainReader::setScriptRunner(std::move(runner)); }
    ~RunnerScope() { BrowserDomainReader::setScriptRunner(nullptr); }
};

} // namespace

TEST(MenuDomainFieldModel, TheRealReaderOffersAReadOnlyWhereItCanRead) {
    // No browser can be asked for its tab on this desktop: no read is offered, none starts.
    std::vector<std::optional<QString>> commits;
    // No reader is passed, so the model uses the real one. It is built before a runner is
    // installed.
    MenuDomainFieldModel unread(std::nullopt, u"google-chrome"_s, [&](std::optional<QString> d) { commits.push_back(d); });
    EXPECT_FALSE(unread.readsSites());
    EXPECT_FALSE(unread.canRead());
    unread.readCurrentSite();
    EXPECT_EQ(unread.readState(), MenuDomainFieldModel::ReadState::idle);

    // A reader that can run scripts turns the read on, for known browsers only.
    RunnerScope live(std::make_shared<AnsweringRunner>());
    MenuDomainFieldModel model(std::nullopt, u"google-chrome"_s, [&](std::optional<QString> d) { commits.push_back(d); });
    EXPECT_TRUE(model.readsSites());
    // With the runner in place the bundle ID still decides: a program that is no known browser
    // gets no read.
    EXPECT_FALSE(MenuDomainFieldModel(std::nullopt, u"org.gnome.gedit"_s, [](std::optional<QString>) {}).readsSites());
    model.readCurrentSite();
    // The real reader answers at its own time and there is no promise to finish, so the events run
    // until the model stops reading.
    ASSERT_TRUE(spinUntil([&] { return !model.reading(); }));
    EXPECT_EQ(model.detected(), u"news.example.jp"_s);
    EXPECT_TRUE(commits.empty());
}

TEST(MenuDomainFieldView, WithoutALiveReaderTheBlockSaysTheSiteCannotBeRead) {
    const DomainRouting::Preview preview{u"youtube.com"_s, u"動画"_s, u"メイン"_s, false};
    struct Case {
        bool live;
        const char* shot;
    };
    for (const Case c : {Case{false, "no-reader"}, Case{true, "live-reader"}}) {
        // Declared before the host and so destroyed after it: the runner stays installed for as
        // long as the widgets live, and is gone before the next round.
        std::optional<RunnerScope> scope;
        if (c.live) {
            scope.emplace(std::make_shared<AnsweringRunner>());
        }
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        // Adding the widgets to the layout makes them children of the host, which deletes them at
        // the end of the round.
        auto* field = new MenuDomainField(u"youtube.com"_s, u"google-chrome"_s, [](std::optional<QString>) {});
        layout->addWidget(field);
        auto* card = new MenuSiteRoutingPreview(preview);
        layout->addWidget(card);
        host.setFixedWidth(544);
        host.show();
        drainEvents();
        const std::string name = c.shot;
        auto* read = field->findChild<QAbstractButton*>(u"settings.menuDomain.read"_s);
        ASSERT_TRUE(read) << name;
        // Asks whether the button would show inside the block, independent of whether the window
        // itself is on screen.
        EXPECT_EQ(read->isVisibleTo(field), c.live) << name;
        const QString explanation = field->findChild<QLabel*>(u"settings.menuDomain.explanation"_s)->text();
        EXPECT_EQ(explanation.contains(u"このデスクトップではブラウザの開いているサイトを読めません"_s), !c.live) << name;
        EXPECT_EQ(explanation.contains(u"優先で開きます"_s), c.live) << name;
        auto* manual = card->findChild<QLabel*>(u"settings.menuDomain.preview.manual"_s);
        // A missing label and a hidden one both count as not shown, so the card may leave the
        // label out when sites can be read.
        EXPECT_EQ(manual != nullptr && manual->isVisibleTo(card), !c.live) << name;
        if (manual) {
            EXPECT_EQ(manual->text(), u"この環境ではサイトを読めないため、サイトのメニューは自動では選ばれません。"_s);
        }
        host.adjustSize();
        host.grab().save(artifactsDir() + u"/menu-domain-"_s + QString::fromLatin1(c.shot) + u".png"_s);
    }
}

TEST(MenuSiteRoutingPreview, FollowsTheStoredDomainOfTheMenusOfItsProfile) {
    MenuOpsFixture f;
    // The profile defaults to 1. Menu 20 is put in profile 2 to check that claims stay within a
    // profile.
    auto menu = [](int id, const char* name, std::optional<QString> domain, int profile = 1) {
        return Menu(opsID(id), opsID(profile), QString::fromUtf8(name), MenuType::pie, std::nullopt, {}, {},
                    std::move(domain));
    };
    awaitTask(f.store->inner->addProfiles({Profile(opsID(1), u"Browser"_s, u"com.google.Chrome"_s, std::nullopt,
                                                   {opsID(10), opsID(11), opsID(12)}, opsID(12)),
                                           Profile(opsID(2), u"Other"_s)}));
    // Menus 10 and 11 both come down to youtube.com, though one is stored as a whole address.
    // Menus 13 and 14 name profile 1 but are not in the ID list given to it above.
    awaitTask(f.store->inner->addMenus({menu(10, "Video", u"youtube.com"_s), menu(11, "Tube", u"https://www.YouTube.com/x"_s),
                                        menu(12, "Main", std::nullopt), menu(13, "Elsewhere", u"news.example"_s),
                                        menu(20, "Foreign", u"news.example"_s, 2), menu(14, "Blank", QString())}));
    // Loads after both adds, so that the controller knows the profiles and menus the previews are
    // made from.
    awaitTask(f.controller.load());

    const auto conflict = MenuSiteRoutingPreview::previewFor(f.controller, *f.controller.menu(opsID(11)));
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->domain, u"youtube.com"_s);
    // Menu 10 was added first and comes first in the profile's IDs, yet the site goes to menu 11.
    // Neither of those two orders decides, but the one in which the store returns the menus.
    EXPECT_EQ(conflict->siteMenuName, u"Tube"_s) << "the first claim in the profile's menus, as the store lists them";
    EXPECT_EQ(conflict->otherwiseMenuName, u"Main"_s);
    EXPECT_TRUE(conflict->conflict);

    const auto single = MenuSiteRoutingPreview::previewFor(f.controller, *f.controller.menu(opsID(13)));
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->conflict) << "a menu of another profile claims nothing here";
    EXPECT_EQ(single->siteMenuName, u"Elsewhere"_s);
    EXPECT_FALSE(MenuSiteRoutingPreview::previewFor(f.controller, *f.controller.menu(opsID(12)))) << "no domain";
    EXPECT_FALSE(MenuSiteRoutingPreview::previewFor(f.controller, *f.controller.menu(opsID(14)))) << "an empty domain";
    // A changed copy, not written to the store: previewFor goes by the menu it is given. Its
    // domain is not empty but has nothing left once normalised, and so gives no preview.
    Menu unnormalisable = *f.controller.menu(opsID(12));
    unnormalisable.urlDomain = u"www./"_s;
    EXPECT_FALSE(MenuSiteRoutingPreview::previewFor(f.controller, unnormalisable));
    Menu orphan = *f.controller.menu(opsID(13));
    // No such profile exists. The domain is still valid, so there is a preview, but with neither
    // menu name.
    orphan.profileID = opsID(99);
    const auto noProfile = MenuSiteRoutingPreview::previewFor(f.controller, orphan);
    ASSERT_TRUE(noProfile);
    EXPECT_EQ(noProfile->siteMenuName, std::nullopt);
    EXPECT_EQ(noProfile->otherwiseMenuName, std::nullopt);

    using Line = std::pair<QString, QString>;
    EXPECT_EQ(MenuSiteRoutingPreview::siteLine(*conflict), (Line{u"youtube.com"_s, u"「Tube」が開く"_s}));
    EXPECT_EQ(MenuSiteRoutingPreview::otherwiseLine(*conflict), (Line{u"それ以外"_s, u"「Main」が開く"_s}));
    // Without a name the lines fall back to this menu and to the usual menu, so no empty quotation
    // marks are shown.
    EXPECT_EQ(MenuSiteRoutingPreview::siteLine(*noProfile).second, u"このメニューが開く"_s);
    EXPECT_EQ(MenuSiteRoutingPreview::otherwiseLine(*noProfile).second, u"通常のメニューが開く"_s);
}

namespace {

// The drawn block, as wide as the detail column leaves it.
struct Block {
    // The browser and the commits come before the host, so they outlive the widgets whose callback
    // and reader use them. The field is a child of the host and is deleted with it.
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
    std::vector<std::optional<QString>> commits;
    QWidget host;
    MenuDomainField* field;

    explicit Block(std::optional<QString> stored = std::nullopt, std::optional<QString> bundleID = u"com.google.Chrome"_s) {
        field = new MenuDomainField(std::move(stored), std::move(bundleID),
                                    [this](std::optional<QString> d) { commits.push_back(d); }, readerOf(browser), &host);
        host.resize(520, 10);
        field->setFixedWidth(520);
        field->adjustSize();
        host.show();
        drainEvents();
    }
    template <class W>
    W* child(const char* name) {
        return field->findChild<W*>(QString::fromLatin1(name));
    }
    // False for a child that does not exist as well as for a hidden one. A misspelt name therefore
    // passes every check that something is not shown.
    bool shows(const char* name) {
        QWidget* widget = child<QWidget>(name);
        return widget && widget->isVisibleTo(field);
    }
    void shot(const char* name) {
        // As the column's layout does: the height the wrapped texts need at this width.
        field->resize(field->width(), field->heightForWidth(field->width()));
        drainEvents();
        field->grab().save(artifactsDir() + u"/menu-domain-"_s + QString::fromLatin1(name) + u".png"_s);
    }
};

} // namespace

TEST(MenuDomainFieldView, ShowsEachStateOfTheReadRow) {
    Block b;
    // One block goes through all its states in a row, so each step starts from what the one before
    // left, and the commits add up.
    auto* edit = b.child<QLineEdit>("settings.menuDomain.field");
    auto* read = b.child<QAbstractButton>("settings.menuDomain.read");
    ASSERT_TRUE(edit && read);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->placeholderText(), u"例: example.com"_s);
    EXPECT_FALSE(b.shows("settings.menuDomain.clear"));
    EXPECT_FALSE(b.shows("settings.menuDomain.apply") || b.shows("settings.menuDomain.failure"));
    EXPECT_EQ(read->accessibleName(), u"いま開いてるサイトを読む"_s);
    b.shot("empty");

    type(edit, u"Https://WWW.Example.org/a"_s);
    EXPECT_TRUE(b.shows("settings.menuDomain.clear"));
    b.shot("typed");
    press(edit, Qt::Key_Return);
    EXPECT_EQ(b.commits, (std::vector<std::optional<QString>>{u"example.org"_s}));
    EXPECT_EQ(edit->text(), u"example.org"_s);

    (read)->click();
    // It keeps the keys while the site is read; a second press starts no second read, and readers
    // hear it busy and unavailable, with nothing to press.
    EXPECT_TRUE(read->isEnabled());
    (read)->click();
    EXPECT_EQ(read->accessibleName(), u"読み取り中…"_s);
    // Fetched once and asked again after the answer, so the same interface has to follow the
    // button's state.
    QAccessibleInterface* readAccessible = QAccessible::queryAccessibleInterface(read);
    ASSERT_TRUE(readAccessible);
    EXPECT_TRUE(readAccessible->state().busy);
    EXPECT_TRUE(readAccessible->state().disabled);
    EXPECT_TRUE(readAccessible->actionInterface()->actionNames().isEmpty());
    b.shot("reading");
    // Two clicks came before, but one read is open. A second one would stay in the queue and get
    // the next answer in place of the new read.
    b.browser->answer(std::nullopt);
    EXPECT_FALSE(readAccessible->state().busy || readAccessible->state().disabled);
    EXPECT_EQ(readAccessible->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(b.shows("settings.menuDomain.failure"));
    EXPECT_EQ(b.child<QLabel>("settings.menuDomain.failure")->text(), u"読めませんでした（ブラウザ未起動 / 許可されず）"_s);
    b.shot("failed");

    (read)->click();
    // Starting a read hides the old failure at once, before the browser has answered.
    EXPECT_FALSE(b.shows("settings.menuDomain.failure"));
    b.browser->answer(u"news.example.jp"_s);
    auto* apply = b.child<QAbstractButton>("settings.menuDomain.apply");
    ASSERT_TRUE(b.shows("settings.menuDomain.apply"));
    EXPECT_EQ(apply->accessibleName(), u"news.example.jp に設定"_s);
    b.shot("found");
    (apply)->click();
    EXPECT_EQ(b.commits.back(), u"news.example.jp"_s);
    EXPECT_EQ(edit->text(), u"news.example.jp"_s);

    (b.child<QAbstractButton>("settings.menuDomain.clear"))->click();
    // Clearing adds std::nullopt after the applied site, so the callback hears of it as a commit
    // of its own.
    EXPECT_EQ(b.commits.back(), std::nullopt);
    EXPECT_EQ(edit->text(), QString());
}

// A site typed and left is stored as Return stores it: leaving by Tab or a click, and closing the
// window with the field focused; leaving without typing, or after Return, writes nothing more.
TEST(MenuDomainFieldView, LeavingTheFieldCommitsWhatWasTyped) {
    Block b;
    auto* edit = b.child<QLineEdit>("settings.menuDomain.field");
    // A second field in the same window, so that there is somewhere for the focus to go.
    auto* other = new QLineEdit(&b.host);
    other->show();
    b.host.activateWindow();
    // Setting the focus sends focus events only in an active window, and activation takes its
    // time, so wait for it before the first setFocus.
    ASSERT_TRUE(test::spinUntil([&] { return b.host.isActiveWindow(); }, 5000));
    using Commits = std::vector<std::optional<QString>>;

    edit->setFocus(Qt::TabFocusReason);
    type(edit, u"Https://News.Example/a"_s);
    EXPECT_TRUE(b.commits.empty());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(b.commits, (Commits{u"news.example"_s}));
    EXPECT_EQ(edit->text(), u"news.example"_s);

    // In and out without typing. This writes nothing, which shows in the list below holding just
    // one more commit, the one from Return.
    edit->setFocus(Qt::MouseFocusReason);
    other->setFocus(Qt::MouseFocusReason);
    // Focus by mouse leaves the text unselected, where Tab would select it all. The x is thus
    // added at the end, giving news.examplex, and does not replace the site.
    edit->setFocus(Qt::MouseFocusReason);
    type(edit, u"x"_s);
    press(edit, Qt::Key_Return);
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(b.commits, (Commits{u"news.example"_s, u"news.examplex"_s}));

    edit->setFocus(Qt::MouseFocusReason);
    press(edit, Qt::Key_End);
    // Takes the x off again, so the text differs from the last commit and there is something to
    // store when the window closes.
    press(edit, Qt::Key_Backspace);
    b.host.close();
    drainEvents();
    EXPECT_EQ(b.commits, (Commits{u"news.example"_s, u"news.examplex"_s, u"news.example"_s}));
}

// A refused site is shown as other refused input is: the field's edge in the error colour and a line
// under it that readers are told; the site stored before stays, and typing again ends it.
TEST(MenuDomainFieldView, ARefusedSiteIsMarkedAndTold) {
    Block b(u"127.0.0.3"_s);
    auto* edit = b.child<QLineEdit>("settings.menuDomain.field");
    // The backing draws the edge and sits two levels above the line edit. The assertion catches a
    // change of that nesting before the pointer is used.
    auto* backing = qobject_cast<FieldBacking*>(edit->parentWidget()->parentWidget());
    ASSERT_TRUE(backing);
    EXPECT_FALSE(b.shows("settings.menuDomain.refusal"));
    // Returns the text of the first visible announcement, or an empty string when there is none.
    const auto told = [&] {
        for (QWidget* announcer : b.host.findChildren<QWidget*>(u"a11y.announcement"_s)) {
            if (announcer->isVisible()) {
                return QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name);
            }
        }
        return QString();
    };

    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
    // Kept to compare with later, when the refusal has ended and its reason must be gone from the
    // description.
    const QString plain = field->text(QAccessible::Description);

    b.host.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return b.host.isActiveWindow(); }, 5000));
    edit->setFocus(Qt::TabFocusReason);
    // Selected so that typing replaces the stored site; otherwise the 258 characters would be
    // added to it.
    edit->selectAll();
    type(edit, QString(u"a"_s).repeated(250) + u".example"_s);
    press(edit, Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(b.commits.empty());
    // All of the text is kept: the field does not cut it to the limit, as it would then store a
    // site nobody typed.
    EXPECT_EQ(edit->text().size(), 258);
    EXPECT_TRUE(backing->error());
    ASSERT_TRUE(b.shows("settings.menuDomain.refusal"));
    const QString why = u"253 文字より長いサイトは使えないため、保存していません"_s;
    EXPECT_EQ(b.child<QLabel>("settings.menuDomain.refusal")->text(), why);
    EXPECT_EQ(told(), why);
    // Come back to later, the field tells why.
    EXPECT_EQ(field->text(QAccessible::Description), why);
    b.shot("refused");

    // This leaves 257 characters, still too many. Typing ends the refusal without judging the text
    // again; that waits for the next commit.
    press(edit, Qt::Key_Backspace);
    EXPECT_FALSE(backing->error());
    EXPECT_FALSE(b.shows("settings.menuDomain.refusal"));
    EXPECT_EQ(field->text(QAccessible::Description), plain) << "its own description again";
    drainEvents();
    // Unlike told(), this goes through hidden announcers too, as the old reason must not remain in
    // one of them either.
    for (QWidget* announcer : b.host.findChildren<QWidget*>(u"a11y.announcement"_s)) {
        EXPECT_NE(announcer->accessibleName(), why) << "the reason stays nowhere in the tree";
    }
}

// Where the read button leaves too little room (the detail column), the apply button goes under it
// with the whole site in its text; where there is room it stays beside it.
TEST(MenuDomainFieldView, TheApplyButtonShowsTheWholeSite) {
    Block b;
    auto* read = b.child<QAbstractButton>("settings.menuDomain.read");
    read->click();
    b.browser->answer(u"127.0.0.1"_s);
    auto* apply = b.child<QAbstractButton>("settings.menuDomain.apply");
    ASSERT_TRUE(b.shows("settings.menuDomain.apply"));
    // The wide block comes first, then the narrow one, so the same buttons have to move when the
    // width changes, without a new read.
    for (const int width : {520, 300}) {
        b.field->setFixedWidth(width);
        b.field->resize(width, b.field->heightForWidth(width));
        drainEvents();
        EXPECT_GE(apply->width(), apply->sizeHint().width()) << width << ": nothing of the text is cut";
        EXPECT_LE(apply->geometry().right(), width) << width;
        // At 520 both buttons share a row and so the same y; at 300 the apply button must have
        // another.
        EXPECT_EQ(apply->y() == read->y(), width == 520) << width;
    }
    // Taken at 300, the width the loop ended with.
    b.shot("found-narrow");
}

TEST(MenuDomainFieldView, NoBrowserDisablesTheReadButton) {
    Block b(u"stored.example"_s, std::nullopt);
    // Without a bundle ID there is nothing to ask, so the button is off. The stored site stays
    // visible and can still be cleared.
    EXPECT_FALSE(b.child<QAbstractButton>("settings.menuDomain.read")->isEnabled());
    EXPECT_EQ(b.child<QLineEdit>("settings.menuDomain.field")->text(), u"stored.example"_s);
    EXPECT_TRUE(b.shows("settings.menuDomain.clear"));
}

TEST(MenuDomainFieldView, TenThousandCharactersStayInsideTheBlock) {
    // The long site is used twice, as the stored text and as the answer, so the line edit and the
    // apply button are both put to the test.
    Block b(tenThousand);
    (b.child<QAbstractButton>("settings.menuDomain.read"))->click();
    b.browser->answer(tenThousand);
    // A minimum width that grew with the text would push the whole column wider, so the block must
    // be able to shrink to 420 whatever it holds.
    EXPECT_LE(b.field->minimumSizeHint().width(), 420);
    EXPECT_LE(b.child<QWidget>("settings.menuDomain.apply")->sizeHint().width(), 420);
    b.shot("long");

    // Both names have 10000 characters, and the conflict is set so that the warning is laid out as
    // well.
    DomainRouting::Preview preview{tenThousand, QString(u"名前"_s).repeated(5000), QString(u"x"_s).repeated(10000), true};
    MenuSiteRoutingPreview card(preview);
    EXPECT_LE(card.sizeHint().width(), 420);
    card.setFixedWidth(420);
    card.adjustSize();
    card.grab().save(artifactsDir() + u"/menu-domain-preview-long.png"_s);
}

TEST(MenuDomainFieldView, ThePreviewWarnsOnlyOfAConflict) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    // The reader passed in gives no site at once. The test does not start a read; it is about the
    // card under the field.
    auto* field = new MenuDomainField(u"youtube.com"_s, u"com.google.Chrome"_s, [](std::optional<QString>) {},
                                      [](std::optional<QString>) -> QCoro::Task<Answer> { co_return std::nullopt; });
    layout->addWidget(field);
    DomainRouting::Preview preview{u"youtube.com"_s, u"動画"_s, u"メイン"_s, true};
    auto* card = new MenuSiteRoutingPreview(preview);
    layout->addWidget(card);
    host.setFixedWidth(544);
    host.show();
    drainEvents();
    // Uses the found widget without a check, so the warning has to stay in the card when hidden.
    auto shows = [&](const char* name) { return card->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(card); };
    EXPECT_TRUE(shows("settings.menuDomain.preview.conflict"));
    host.adjustSize();
    host.grab().save(artifactsDir() + u"/menu-domain-conflict.png"_s);

    preview.conflict = false;
    preview.siteMenuName.reset();
    preview.otherwiseMenuName.reset();
    // Changes the card in place, so what the first preview showed has to go, not just the new text
    // appear.
    card->setPreview(preview);
    EXPECT_FALSE(shows("settings.menuDomain.preview.conflict"));
    // Readers get the whole line as one name, the site and what opens joined by an arrow. With the
    // menu name reset it speaks of this menu.
    EXPECT_EQ(card->findChild<QWidget*>(u"settings.menuDomain.preview.site"_s)->accessibleName(),
              u"youtube.com → このメニューが開く"_s);
    host.adjustSize();
    host.grab().save(artifactsDir() + u"/menu-domain-preview-plain.png"_s);

    // The flag chooses the hint: false says that there are no profiles, true asks for a menu to be
    // added.
    MenuDetailEmpty none(false);
    MenuDetailEmpty some(true);
    EXPECT_EQ(none.findChild<QLabel*>(u"settings.menuDetail.empty.hint"_s)->text(), u"プロファイルがありません"_s);
    EXPECT_EQ(some.findChild<QLabel*>(u"settings.menuDetail.empty.hint"_s)->text(),
              u"メニューを追加すると\nここにアクションが並びます"_s);
    some.resize(320, 240);
    some.grab().save(artifactsDir() + u"/menu-detail-empty.png"_s);
}
