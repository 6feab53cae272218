#include "LiveSupport.hpp"

#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "Features/Settings/ActionEditors/KeyRecordingHub.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"
#include "Features/Settings/MenuEditor/MenuDetailHeader.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace menu_detail_live {

QUuid did(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0003-%1").arg(n, 12, 10, QLatin1Char('0'))); }

const QUuid detailProfileID = did(1);
const QUuid detailRingID = did(10);

QString detailShot(const QString& name) {
    return test::artifactsDir() + QStringLiteral("/menu-detail-live-") + name + QStringLiteral(".png");
}

xcb_keycode_t detailKey(std::uint16_t macKeyCode) { return KeyCodeMap::xKeycode(macKeyCode).value_or(0); }
// Command is the Ctrl key here.
constexpr std::uint16_t macCommand = 55, macA = 0, macC = 8, macV = 9, macT = 17, macO = 31, macP = 35;

// The profile editor of an application in a window, over the real controllers on an in-memory menu
// store and a library file; the window's selection is kept here and told to the pane.
struct ColumnHost {
    MenusController menus;
    GlobalLibraryController library;
    KeyRecordingHub hub{nullptr, nullptr};
    std::unique_ptr<XdgDesktopAppIndex> apps = std::make_unique<XdgDesktopAppIndex>();
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog catalog{*apps};
    LiveAppClock clock;
    std::optional<QUuid> selectedMenu;
    std::optional<QUuid> selectedItem;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ProfileEditorPane* pane = nullptr;

    ColumnHost() {
        menus.setup(MenuStore::inMemory());
        Menu ring(detailRingID, detailProfileID, QStringLiteral("作業メニュー"));
        ring.items = {MenuItem(did(100), QStringLiteral("コピー"), QStringLiteral("doc.on.doc"), Action::emptyKeystroke(), 0),
                      MenuItem(did(101), QStringLiteral("貼り付け"), QStringLiteral("doc.on.clipboard"),
                               Action::text(QStringLiteral("こんにちは")), 1),
                      MenuItem(did(102), QStringLiteral("検索"), QStringLiteral("magnifyingglass"),
                               Action::urlOpen(QStringLiteral("https://example.org")), 4)};
        test::awaitTask(menus.addProfile(Profile(detailProfileID, QStringLiteral("Editor"), QStringLiteral("org.example.editor"),
                                                 std::nullopt, {detailRingID}, detailRingID)));
        test::awaitTask(menus.addMenu(ring));
        library.setup(std::make_shared<GlobalLibraryStore>(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/library.json")));
        test::awaitTask(library.load());

        MenuDetailColumn::Services services;
        services.clock = std::shared_ptr<AppClock>(std::shared_ptr<AppClock>(), &clock);
        services.library = &library;
        services.menus = &menus;
        services.apps = apps.get();
        services.appCatalog = &catalog;
        services.appIcons = &icons;
        services.recording = &hub;
        services.iconFiles = std::make_shared<DialogIconFileChooser>();
        pane = new ProfileEditorPane(
            {menus, clock, &hub, nullptr, services}, QStringLiteral("org.example.editor"),
            ProfileEditorModel::Selection{[this] { return selectedMenu; },
                                          [this](std::optional<QUuid> id) {
                                              selectedMenu = id;
                                              pane->model().selectionChanged();
                                          },
                                          [this](std::optional<QUuid> id) {
                                              if (id != selectedItem) {
                                                  selectedItem = id;
                                                  pane->model().itemSelectionChanged();
                                              }
                                          },
                                          [this] { return selectedItem; }},
            window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window->resize(1180, 760);
        window->show();
    }
    MenuDetailColumn& column() const { return *pane->detailColumn(); }
    Menu stored() const { return *menus.menu(detailRingID); }
};

} // namespace menu_detail_live

using namespace menu_detail_live;

TEST(MenuDetailColumnLive, CtrlCAndCtrlVCopyAClickedItemIntoTheNextSlot) {
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    MenuItemListSection* list = host.column().itemList();
    ASSERT_NE(list, nullptr);
    input.click(list->itemRow(did(101)));
    ASSERT_EQ(host.selectedItem, did(101));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == host.column().listColumn(); }));

    input.chord({detailKey(macCommand), detailKey(macC)});
    ASSERT_TRUE(host.pane->model().clipboard().has_value());
    input.chord({detailKey(macCommand), detailKey(macV)});
    ASSERT_TRUE(waitUntil([&] { return host.stored().items.size() == 4; }));
    input.chord({detailKey(macCommand), detailKey(macV)}); // the copy is selected: the second lands after it
    ASSERT_TRUE(waitUntil([&] { return host.stored().items.size() == 5; }));
    const std::vector<MenuItem> items = MenuItemOrder::sortedItems(host.stored());
    std::vector<std::pair<QString, int64_t>> shown;
    for (const MenuItem& item : items) {
        shown.emplace_back(item.title, item.order);
    }
    const std::vector<std::pair<QString, int64_t>> expected{
        {QStringLiteral("コピー"), 0}, {QStringLiteral("貼り付け"), 1}, {QStringLiteral("貼り付け"), 2},
        {QStringLiteral("貼り付け"), 3}, {QStringLiteral("検索"), 4}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(items[3].action, Action::text(QStringLiteral("こんにちは")));
    EXPECT_TRUE(screenshotTo(*host.window, detailShot(QStringLiteral("pasted"))));
}

TEST(MenuDetailColumnLive, ANameTypedAndLeftByAClickElsewhereIsStored) {
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    QLineEdit* field = host.column().header().nameField();
    input.click(field);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    input.chord({detailKey(macCommand), detailKey(macA)});
    input.chord({detailKey(macT)});
    input.chord({detailKey(macO)});
    input.chord({detailKey(macP)});
    EXPECT_EQ(field->text(), QStringLiteral("top"));
    EXPECT_EQ(host.stored().name, QStringLiteral("作業メニュー")) << "nothing is stored while typing";
    // A click on the column's empty space below the items.
    QScrollArea* listColumn = host.column().listColumn();
    input.click(listColumn, QPoint(listColumn->width() / 2, listColumn->height() - 20));
    ASSERT_TRUE(waitUntil([&] { return host.stored().name == QStringLiteral("top"); }));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(host.column().header().nameField()->text(), QStringLiteral("top"));
}

TEST(MenuDetailColumnLive, AnSvgImportedThroughTheRealDialogBecomesTheMenuIcon) {
    ColumnHost host;
    ASSERT_TRUE(waitExposed(*host.window));
    LiveInput input;
    const QString svgPath = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/menu-icon.svg");
    {
        QFile file(svgPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><path d=\"M0 8 L4 0 L8 8 Z\"/></svg>");
    }
    input.click(host.column().header().iconButton());
    ASSERT_TRUE(waitUntil([&] { return host.column().iconPopover() && host.column().iconPopover()->isVisible(); }));
    auto* picker = host.column().iconPopover()->findChild<IconPickerView*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(screenshotTo(*host.column().iconPopover(), detailShot(QStringLiteral("icon-popover"))));
    input.click(picker->tabButton(IconPickerView::Tab::custom));
    ASSERT_TRUE(waitUntil([&] { return picker->importSVGButton() && picker->importSVGButton()->isVisible(); }));
    input.click(picker->importSVGButton());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = host.window->findChild<QFileDialog*>(QStringLiteral("settings.iconImport.dialog"));
        return dialog && dialog->isVisible();
    }, 5000));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("取り込む SVG を選択"));
    EXPECT_FALSE(host.column().iconPopover()) << "the import closes the popover";
    pump(300);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), svgPath});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return host.stored().icon && host.stored().icon->kind() == LurelIcon::Kind::svg; }, 8000));
    EXPECT_EQ(host.column().header().iconView()->icon(), *host.stored().icon);
    host.selectedItem = did(100);
    host.pane->model().itemSelectionChanged();
    EXPECT_TRUE(screenshotTo(*host.window, detailShot(QStringLiteral("column"))));
}
