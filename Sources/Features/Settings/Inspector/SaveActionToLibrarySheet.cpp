/*
 * Builds a column of heading, icon with name field, explanation and two buttons, and reports the
 * outcome through the two callbacks given to the constructor. Everything is wired there: the
 * field's text decides whether saving is enabled, and a click on save passes the trimmed name on.
 * The form neither stores anything nor closes itself, so the callbacks have to do both.
 */
#include "Features/Settings/Inspector/SaveActionToLibrarySheet.hpp"

#include "DesignSystem/A11y.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/Components/FieldBacking.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarune {

SaveActionToLibrarySheet::SaveActionToLibrarySheet(const QString& defaultName, const LurelIcon& defaultIcon,
                                                   std::function<void(const QString&)> onSave,
                                                   std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent) {
    setObjectName(A11y::inspector::saveToLibrary);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::stack);

    auto* heading = plainLabel(L("ライブラリに保存"), TextSize::sectionTitle, 1.0, this, QFont::DemiBold);
    column->addWidget(heading);
    // Named as its heading, and so the popover that holds it.
    setAccessibleName(heading->text());

    auto* row = new QHBoxLayout;
    row->setSpacing(Gap::control);
    const SVGIconStore icons;
    // The lookup keeps its own copy of the store, because the local `icons` is gone once the
    // constructor returns while the view may still ask for an image.
    auto* icon = new LurelIconView(defaultIcon, 16, [icons](const LurelIcon& i) { return icons.url(i); }, this);
    constexpr int iconSide = 18;
    icon->setFixedSize(iconSide, iconSide);
    QPalette palette = icon->palette();
    palette.setColor(QPalette::WindowText, withOpacity(LurelColors::textOnLight, 0.8));
    icon->setPalette(palette);
    row->addWidget(icon);
    m_name = FieldBacking::plainLineEdit(12.5, false, L("名前"));
    m_name->setObjectName(A11y::inspector::saveToLibraryName);
    m_name->setAccessibleName(L("名前"));
    // The field opens with the item's title, which the user may change.
    m_name->setText(defaultName);
    row->addWidget(new FieldBacking(m_name, 8, QMargins(9, 7, 9, 7), this), 1);
    column->addLayout(row);

    column->addWidget(plainLabel(L("「送る」棚に追加されます。他のメニューから選んで使えます。"), TextSize::rowSubtitle, 0.45, this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(L("キャンセル"), this);
    m_cancel->setObjectName(A11y::inspector::saveToLibraryCancel);
    m_cancel->setFlat(true);
    m_cancel->setFont(Typography::font(TextSize::field));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Return would then
    // press it. Both buttons switch this off.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(L("保存"), this);
    m_save->setObjectName(A11y::inspector::saveToLibrarySave);
    m_save->setAutoDefault(false);
    m_save->setFont(Typography::font(TextSize::label, QFont::Medium));
    QPalette savePalette = m_save->palette();
    savePalette.setColor(QPalette::Button, LurelColors::brass);
    savePalette.setColor(QPalette::ButtonText, LurelColors::textOnAccent);
    m_save->setPalette(savePalette);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Enabled follows the trimmed text: "  Mail " can be saved, three spaces can't. The first call
    // is made by hand because the default name was set before textChanged was connected; without
    // it a blank default would leave the button enabled.
    const auto refresh = [this] { m_save->setEnabled(!trimBlanks(m_name->text()).isEmpty()); };
    refresh();
    connect(m_name, &QLineEdit::textChanged, this, refresh);
    // The lambda holds a copy of the callback, which may be empty; the click then does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [onCancel] {
        if (onCancel) {
            onCancel();
        }
    });
    connect(m_save, &QPushButton::clicked, this, [this, onSave] {
        // Trimmed again at the click, since the field keeps the text as typed. The empty check
        // backs up the disabled button, so `onSave` doesn't get an empty name.
        const QString name = trimBlanks(m_name->text());
        if (!name.isEmpty() && onSave) {
            onSave(name);
        }
    });
}

} // namespace tessarune
