/*
 * Builds a small form around one trigger kind and hands on the name typed for it. The constructor
 * makes the widgets once; after that the name field drives the sheet. Every text change runs
 * refresh(), which enables the save button by the rule in canSave(), while the button and Return
 * both end in save(), which applies the same rule again before it emits the trimmed name.
 */
#include "Features/Settings/MenuEditor/TriggerNamingSheet.hpp"

#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "DesignSystem/Components/SymbolTile.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>


namespace tessarune {

namespace {

using LurelColors::textOnLight;

// The root of the object names here: the parts append ".kind", ".name", ".cancel" and ".save", so
// changing it renames them too.
const QString sheetName = QStringLiteral("settings.triggerSection.nameSheet");

} // namespace

QString TriggerNamingSheet::trimmedName(const QString& name) { return trimBlanks(name); }

// Tests the name as it would be handed on: three spaces trim to nothing and are refused, while " a
// " passes and is saved as "a".
bool TriggerNamingSheet::canSave(const QString& name) { return !trimmedName(name).isEmpty(); }

// Mouse is the case tested; any other kind gets the keyboard.
QString TriggerNamingSheet::kindSymbol(const TriggerKind& kind) {
    return kind.isMouse() ? QStringLiteral("cursorarrow.click") : QStringLiteral("keyboard");
}

TriggerNamingSheet::TriggerNamingSheet(const TriggerKind& kind, QWidget* parent)
    : SheetDialog(L("このトリガーをライブラリに保存", "trigger name sheet: title"), sheetWidth, 14, parent)
    , m_kind(kind) {
    setObjectName(sheetName);

    auto* content = new QWidget(this);
    content->setFixedWidth(sheetWidth);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(Insets::sheetBody);
    body->setSpacing(Gap::block);

    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(Gap::control);
    auto* symbol = new SymbolTile(12, withOpacity(textOnLight, 0.55), content);
    symbol->setSymbol(kindSymbol(kind));
    kindRow->addWidget(symbol);
    m_kindLabel = plainLabel(kind.displayLabel(), TextSize::sectionTitle, 1.0, content, QFont::Medium);
    // Replaces the font given by plainLabel with the monospaced design at the same size and
    // weight.
    m_kindLabel->setFont(Typography::font(TextSize::sectionTitle, QFont::Medium, Typography::Design::monospaced));
    m_kindLabel->setWordWrap(false);
    m_kindLabel->setObjectName(sheetName + QStringLiteral(".kind"));
    kindRow->addWidget(m_kindLabel, 1);
    body->addLayout(kindRow);

    body->addWidget(plainLabel(
        L("名前を付けて保存すると、他のメニューでも「ライブラリから」選ぶだけで使えます。", "trigger name sheet: explanation"),
        TextSize::caption, 0.5, content));

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(Gap::item);
    QLabel* caption = plainLabel(L("名前", "trigger name sheet: name"), TextSize::caption, 0.55, content, QFont::DemiBold);
    // font() gives a read-only reference, so the spacing is set on a copy that is then put back.
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    caption->setFont(captionFont);
    nameBlock->addWidget(caption);
    m_name = FieldBacking::plainLineEdit(13, false, L("例: メインを開く", "trigger name sheet: placeholder"));
    m_name->setObjectName(sheetName + QStringLiteral(".name"));
    m_name->setAccessibleName(L("名前", "trigger name sheet: name"));
    nameBlock->addWidget(new FieldBacking(m_name, 8, QMargins(10, 8, 10, 8), content));
    body->addLayout(nameBlock);
    column()->addWidget(content);

    const FooterButtons footer = addFooter(18, L("キャンセル", "trigger name sheet: cancel"),
                                           L("ライブラリに保存", "trigger name sheet: save"));
    m_cancel = footer.cancel;
    m_cancel->setObjectName(sheetName + QStringLiteral(".cancel"));
    m_save = footer.confirm;
    m_save->setObjectName(sheetName + QStringLiteral(".save"));
    connect(m_save, &QAbstractButton::clicked, this, &TriggerNamingSheet::save);

    // Connected only once m_save is set, because refresh() uses that button.
    connect(m_name, &QLineEdit::textChanged, this, &TriggerNamingSheet::refresh);
    connect(m_name, &QLineEdit::returnPressed, this, &TriggerNamingSheet::save);
    // textChanged reports later edits only, so the button's first state is set here; an empty
    // field leaves it disabled.
    refresh();
    m_name->setFocus();
}

TriggerNamingSheet::~TriggerNamingSheet() = default;

// Return in the field gets here without passing through the button, so a disabled button alone
// would not stop a blank name.
void TriggerNamingSheet::save() {
    if (canSave(m_name->text())) {
        emit saved(trimmedName(m_name->text()));
    }
}

void TriggerNamingSheet::refresh() { m_save->setEnabled(canSave(m_name->text())); }

} // namespace tessarune
