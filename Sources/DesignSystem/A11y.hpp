#pragma once

#include <QAccessible>
#include <QString>

class QObject;
class QWidget;

namespace tessarune {

// Stable identifiers of the main elements of every window, set as object names so that tests and
// automation find them whatever the (Japanese) visible texts say. Dotted lower camel case; the first
// component names the window or area; list rows append their value after a final dot.
namespace A11y {

// Sets `identifier` as the object's name.
void apply(QObject* object, const QString& identifier);

// What a screen reader is told the widget is, where its class would say otherwise (a scroll area that
// holds the keys of the list inside it is announced as that list). Its children stay its child widgets.
void setRole(QWidget* widget, QAccessible::Role role);

namespace menuBar {
inline const QString label = QStringLiteral("menuBar.label");
inline const QString content = QStringLiteral("menuBar.content");
} // namespace menuBar

namespace about {
inline const QString root = QStringLiteral("about.root");
inline const QString checkUpdates = QStringLiteral("about.checkUpdates");
inline const QString feedback = QStringLiteral("about.feedback");
inline const QString discord = QStringLiteral("about.discord");
} // namespace about

namespace onboarding {
inline const QString root = QStringLiteral("onboarding.root");
inline const QString next = QStringLiteral("onboarding.next");
inline const QString back = QStringLiteral("onboarding.back");
inline const QString finish = QStringLiteral("onboarding.finish");
inline const QString grantPermission = QStringLiteral("onboarding.grantPermission");
} // namespace onboarding

namespace settings {
inline const QString root = QStringLiteral("settings.root");
inline const QString general = QStringLiteral("settings.general");
inline const QString excludedApps = QStringLiteral("settings.excludedApps");
inline const QString addExcludedApp = QStringLiteral("settings.addExcludedApp");
inline const QString permissions = QStringLiteral("settings.permissions");
inline const QString itemEditor = QStringLiteral("settings.itemEditor");
inline const QString appearance = QStringLiteral("settings.appearance");
inline const QString appearancePreview = QStringLiteral("settings.appearance.preview");
inline const QString libraryRoot = QStringLiteral("settings.library.root");
inline const QString sidebarToggle = QStringLiteral("settings.sidebarToggle");
inline const QString menuColumn = QStringLiteral("settings.menuColumn");
inline const QString menuColumnAdd = QStringLiteral("settings.menuColumn.add");
inline const QString menuList = QStringLiteral("settings.menuList");
inline const QString menuListAdd = QStringLiteral("settings.menuList.add");
inline const QString triggerSection = QStringLiteral("settings.triggerSection");
inline const QString triggerAdd = QStringLiteral("settings.triggerSection.add");
inline const QString triggerRecorder = QStringLiteral("settings.triggerSection.recorder");
inline const QString triggerAddMenu = QStringLiteral("settings.triggerSection.addMenu");
inline const QString iconPicker = QStringLiteral("settings.iconPicker");
inline const QString iconPickerSearch = QStringLiteral("settings.iconPicker.search");
inline const QString iconPickerGrid = QStringLiteral("settings.iconPicker.grid");
inline const QString iconPickerTrigger = QStringLiteral("settings.iconPicker.trigger");
inline const QString appPicker = QStringLiteral("settings.appPicker");
inline const QString appPickerSearch = QStringLiteral("settings.appPicker.search");
inline const QString appPickerGrid = QStringLiteral("settings.appPicker.grid");
inline const QString appChooserSearch = QStringLiteral("settings.appChooser.search");
inline const QString appChooserReload = QStringLiteral("settings.appChooser.reload");
inline const QString profilePicker = QStringLiteral("settings.profilePicker");
inline const QString actionLibraryPick = QStringLiteral("settings.inspector.actionLibrary");
inline const QString actionSaveToLibrary = QStringLiteral("settings.inspector.actionSaveToLibrary");
inline const QString menuCreateSheet = QStringLiteral("settings.menuCreate.sheet");
inline const QString menuCreateName = QStringLiteral("settings.menuCreate.name");
inline const QString menuCreateConfirm = QStringLiteral("settings.menuCreate.confirm");
inline const QString menuCreateTrigger = QStringLiteral("settings.menuCreate.trigger");
inline const QString selectionKey = QStringLiteral("settings.inspector.selectionKey");

QString appChooserRow(const QString& key); // "settings.appChooser.row." + the application key
QString menuRow(const QString& menuID);   // "settings.menuColumn.row." + the menu's UUID text
QString menuListRow(int order);           // "settings.menuList.row." + the item's slot
QString triggerMode(const QString& triggerID);   // "settings.triggerSection.mode." + UUID text
QString triggerDelete(const QString& triggerID); // "settings.triggerSection.delete." + UUID text

namespace macro {
inline const QString root = QStringLiteral("settings.inspector.macro");
inline const QString add = QStringLiteral("settings.inspector.macro.add");
inline const QString delayToggle = QStringLiteral("settings.inspector.macro.delayToggle");
inline const QString wifiChooser = QStringLiteral("settings.inspector.macro.wifiChooser");
QString deleteStep(int position); // "settings.inspector.macro.delete." + the 0-based position
QString delay(int position);      // "settings.inspector.macro.delay." + the 0-based position
QString kind(int position);       // "settings.inspector.macro.kind." + the 0-based position
} // namespace macro
} // namespace settings

// The action pickers and choosers that the item inspector, the macro steps and the library editor embed.
namespace actionPickers {
inline const QString actionKind = QStringLiteral("settings.inspector.actionKind");
inline const QString deviceChooser = QStringLiteral("settings.inspector.deviceChooser");
inline const QString recipeChooser = QStringLiteral("settings.inspector.recipeChooser");
inline const QString wifiChooser = QStringLiteral("settings.inspector.wifiChooser");
inline const QString macroWifiChooser = QStringLiteral("settings.inspector.macro.wifiChooser");
inline const QString libraryWifiChooser = QStringLiteral("library.editor.wifiChooser");
inline const QString folderChooser = QStringLiteral("settings.inspector.folderChooser");

QString windowOp(const QString& op); // "settings.inspector.windowOp." + the operation's case name
QString systemOp(const QString& op); // "settings.inspector.systemOp." + the operation's case name
QString deviceOp(const QString& op); // "settings.inspector.deviceOp." + the operation's case name
} // namespace actionPickers

// The item inspector's controls.
namespace inspector {
inline const QString appLaunchPick = QStringLiteral("settings.inspector.appLaunch.pick");
inline const QString appLaunchIcon = QStringLiteral("settings.inspector.appLaunch.icon");
inline const QString appLaunchPopover = QStringLiteral("settings.inspector.appLaunch.popover");
inline const QString empty = QStringLiteral("settings.inspector.empty");
inline const QString iconImportDialog = QStringLiteral("settings.iconImport.dialog");
inline const QString keystroke = QStringLiteral("settings.inspector.keystroke");
inline const QString labelDisplay = QStringLiteral("settings.item.labelDisplay");
inline const QString librarySavedNote = QStringLiteral("settings.inspector.librarySaved");
inline const QString openMenu = QStringLiteral("settings.inspector.openMenu");
inline const QString openRing = QStringLiteral("settings.inspector.openRing");
inline const QString recipePassClipboard = QStringLiteral("settings.inspector.recipePassClipboard");
inline const QString root = QStringLiteral("settings.inspector");
inline const QString saveToLibrary = QStringLiteral("settings.inspector.saveToLibrary");
inline const QString saveToLibraryCancel = QStringLiteral("settings.inspector.saveToLibrary.cancel");
inline const QString saveToLibraryName = QStringLiteral("settings.inspector.saveToLibrary.name");
inline const QString saveToLibrarySave = QStringLiteral("settings.inspector.saveToLibrary.save");
inline const QString savedNote = QStringLiteral("settings.inspector.savedNote");
inline const QString slot = QStringLiteral("settings.inspector.slot");
inline const QString systemOp = QStringLiteral("settings.inspector.systemOp");
inline const QString text = QStringLiteral("settings.inspector.text");
inline const QString title = QStringLiteral("settings.inspector.title");
inline const QString titleMessage = QStringLiteral("settings.inspector.title.message");
inline const QString url = QStringLiteral("settings.inspector.url");
inline const QString value = QStringLiteral("settings.inspector.value");
inline const QString valueMessage = QStringLiteral("settings.inspector.value.message");
inline const QString windowOp = QStringLiteral("settings.inspector.windowOp");
} // namespace inspector

namespace logViewer {
inline const QString root = QStringLiteral("logViewer.root");
inline const QString reload = QStringLiteral("logViewer.reload");
} // namespace logViewer

namespace feedback {
inline const QString button = QStringLiteral("feedback.button");
} // namespace feedback

namespace sidebar {
inline const QString root = QStringLiteral("sidebar.root");
inline const QString newTab = QStringLiteral("sidebar.newTab");
} // namespace sidebar

namespace toolbar {
inline const QString splitVertical = QStringLiteral("toolbar.splitVertical");
} // namespace toolbar

namespace lurelRing {
inline const QString root = QStringLiteral("lurelRing.root");
inline const QString core = QStringLiteral("lurelRing.core");
QString item(int order); // "lurelRing.item." + the slot, in decimal
} // namespace lurelRing

namespace lurelSubMenu {
inline const QString root = QStringLiteral("lurelSubMenu.root");
QString item(int order); // "lurelSubMenu.item." + the value, in decimal
} // namespace lurelSubMenu

} // namespace A11y
} // namespace tessarune
