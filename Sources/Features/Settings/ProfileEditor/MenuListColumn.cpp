/*
 * Shows a profile's menus as a column: title and count, controls that only an application's
 * profile has, the add button, an error banner, and the list or an empty tile. State flows one
 * way: refresh() reads the profile, its menus and the selection from the model and redraws
 * everything. Clicks, keys and label edits go to the model as requests and do not change the
 * column themselves. The constructor connects nothing in the model to refresh(), so it has to be
 * called after the model changes. The label field is the exception to redrawing: while it has the
 * focus its text is the user's.
 */
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/ShorteningLabel.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorModel.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <functional>

namespace tessarune {

namespace {

QFont captionFont() {
    QFont font = Typography::font(TextSize::footnote, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return font;
}

// plainLabel() sets colour and size; its font is then replaced by captionFont(), which adds the
// letter spacing.
QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, TextSize::footnote, 0.45, parent, QFont::DemiBold);
    label->setFont(captionFont());
    return label;
}

// One half of the ring-entry control: drawn on while its mode is the profile's. To a reader the two
// are radio buttons, the profile's mode checked; a click only asks, the column decides.
class Segment final : public QAbstractButton {
public:
    Segment(const QString& title, QWidget* parent)
        : QAbstractButton(parent) {
        setText(title);
        setFocusPolicy(Qt::TabFocus);
        ClickChoice::make(this, ClickChoice::Kind::radio);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Keeps three things together: m_on, which paintEvent() and isOn() read, the checked state for
    // screen readers, and the repaint. Calling setChecked() alone would leave the drawing behind.
    void setOn(bool on) {
        m_on = on;
        setChecked(on);
        update();
    }
    bool isOn() const { return m_on; }
    // Measured in the demi-bold font of the segment that is on, so both segments ask for the same
    // height and a change of mode does not move the layout. A text height of 13.2 gives 25.2,
    // rounded up to 26.
    QSize sizeHint() const override {
        return {80, int(std::ceil(QFontMetricsF(Typography::font(TextSize::caption, QFont::DemiBold)).height() + 12))};
    }

protected:
    // Keeps a click from toggling the checked state, which would then differ from m_on until the
    // next setOn().
    void nextCheckState() override {} // the column decides
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A segment that is off fills nothing, so the field backing painted by SegmentBox shows
        // through it.
        if (m_on) {
            painter.fillRect(rect(), LurelColors::sidebarSelected);
        }
        painter.setFont(Typography::font(TextSize::caption, m_on ? QFont::DemiBold : QFont::Medium));
        painter.setPen(m_on ? LurelColors::sidebarSelectedText : withOpacity(LurelColors::textOnLight, 0.7));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_on = false;
};

// The border drawn over the segments, so that the one that is on does not cover it. Clicks pass through.
class SegmentBorder final : public QWidget {
public:
    explicit SegmentBorder(QWidget* parent)
        : QWidget(parent) {
        // The border lies over both segments and would otherwise take every click meant for them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::md, Qt::transparent, LurelColors::glassFieldStroke);
    }
};

// The segments' shared field backing, clipping them to its rounded shape, with its border on top.
class SegmentBox final : public QWidget {
public:
    explicit SegmentBox(QWidget* parent)
        : QWidget(parent)
        , m_border(new SegmentBorder(this)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassFieldFill);
    }
    // The mask and the border's geometry both depend on the size, so they are renewed on each
    // resize. The mask also clips child widgets, which is what rounds the outer corners of a
    // segment's square fill.
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        m_border->setGeometry(rect());
        // The border is the box's first child and the segments are added later, which stacks them
        // above it. Raising it here puts it back on top.
        m_border->raise();
    }

private:
    SegmentBorder* m_border;
};

// The centre label's field: commits through `onCommit` on Return and when it loses focus.
class CoreLabelField final : public QLineEdit {
public:
    CoreLabelField(std::function<void()> onCommit, QWidget* parent)
        : QLineEdit(parent)
        , m_onCommit(std::move(onCommit)) {
        setFrame(false);
        setFont(Typography::font(TextSize::field));
        setTextMargins(8, 6, 8, 6);
        setPlaceholderText(L("空ならアプリアイコン", "menu column: centre label placeholder"));
        setObjectName(QStringLiteral("settings.profile.coreLabel"));
        setAccessibleName(L("中央に出す名前", "menu column: centre label caption"));
        // Return commits without ending the edit: m_editing stays true, so refresh() still leaves
        // the text alone, and losing the focus later commits again.
        connect(this, &QLineEdit::returnPressed, this, [this] { m_onCommit(); });
    }

    // Focus came in and has not gone out yet.
    bool editing() const { return m_editing; }

protected:
    void focusInEvent(QFocusEvent* event) override {
        m_editing = true;
        QLineEdit::focusInEvent(event);
    }
    // The flag is cleared before the commit, so if the commit leads to a refresh(), that one
    // already writes the stored label into the field. The reason for the loss is not looked at: a
    // switch to another window or an opened context menu commits too.
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (m_editing) {
            m_editing = false;
            m_onCommit();
        }
    }
    void paintEvent(QPaintEvent* event) override {
        {
            // The extra block ends this painter before QLineEdit paints the text, as only one
            // painter may be active on a widget at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassFieldFill, LurelColors::glassFieldStroke);
        }
        QLineEdit::paintEvent(event);
    }

private:
    std::function<void()> m_onCommit;
    bool m_editing = false;
};

// Shown while the profile has no menu: a dashed tile with a hint.
class EmptyTile final : public QWidget {
public:
    explicit EmptyTile(QWidget* parent)
        : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(Insets::emptyMenuRow);
        QLabel* text = plainLabel(L("メニューがありません。「メニュー」で追加します。", "menu column: empty"), TextSize::caption, 0.42, this);
        layout->addWidget(text, 1);
        setObjectName(QStringLiteral("settings.menuColumn.empty"));
    }

protected:
    // The symbol is painted from x 10 to 23 and is not part of the layout, so only the layout's
    // left inset keeps the hint clear of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintDashedBacking(painter, QRectF(rect()), 9);
        paintSymbol(painter, QRectF(10, 0, 13, height()), QStringLiteral("circle.dashed"), 13,
                    withOpacity(LurelColors::textOnLight, 0.3));
    }
};

} // namespace

// Keeps a reference to the model, which must outlive the column. All widgets are created here
// once; refresh() later only fills, shows and hides them, so it is called last.
MenuListColumn::MenuListColumn(ProfileEditorModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(A11y::settings::menuColumn);
    setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Gap::none);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(Insets::columnHeader);
    headerLayout->setSpacing(Gap::header);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(Gap::item);
    // One line at most: a name longer than the column ends in an ellipsis.
    m_title = new ShorteningLabel(header);
    m_title->setFont(Typography::font(TextSize::columnTitle, QFont::DemiBold));
    QPalette titleInk = m_title->palette();
    titleInk.setColor(QPalette::WindowText, LurelColors::textOnLight);
    m_title->setPalette(titleInk);
    m_count = plainLabel(QString(), TextSize::hint, 0.5, header);
    // The count keeps to one line and has stretch 0 against the title's 1, so the title takes the
    // remaining width and is the one to shorten.
    m_count->setWordWrap(false);
    titleLine->addWidget(m_title, 1, Qt::AlignBaseline);
    titleLine->addSpacing(4);
    titleLine->addWidget(m_count, 0, Qt::AlignBaseline);
    headerLayout->addLayout(titleLine);

    // One parent for all that only an application's profile has, so that refresh() can show or
    // hide it with a single call.
    m_appControls = new QWidget(header);
    auto* appLayout = new QVBoxLayout(m_appControls);
    appLayout->setContentsMargins(Insets::none);
    appLayout->setSpacing(Gap::header);
    auto* ringEntry = new QVBoxLayout;
    ringEntry->setContentsMargins(Insets::captionBand);
    ringEntry->setSpacing(Gap::caption);
    ringEntry->addWidget(caption(L("前面の時の出し方", "menu column: ring entry caption"), m_appControls));
    auto* box = new SegmentBox(m_appControls);
    auto* segments = new QHBoxLayout(box);
    segments->setContentsMargins(Insets::none);
    segments->setSpacing(Gap::none);
    // The order is fixed: refresh() takes m_segments[0] for globalFirst and m_segments[1] for
    // direct. QT_TRID_NOOP only marks the texts for translation; L() looks them up in the loop.
    const std::pair<const char*, RingEntryMode> modes[] = {{QT_TRID_NOOP("まずグローバル"), RingEntryMode::globalFirst},
                                                           {QT_TRID_NOOP("直接"), RingEntryMode::direct}};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new Segment(L(modes[i].first), box);
        segment->setObjectName(QStringLiteral("settings.profile.ringEntry.") +
                               toText(modes[i].second));
        const RingEntryMode mode = modes[i].second;
        connect(segment, &QAbstractButton::clicked, this, [this, segment, mode] {
            // A click on the segment that is already on would ask for the mode in force, so it is
            // dropped. Otherwise the segment stays as drawn until refresh() reads the new mode.
            if (!segment->isOn()) {
                m_model.setRingEntry(mode);
            }
        });
        segments->addWidget(segment);
        m_segments[i] = segment;
    }
    ringEntry->addWidget(box);
    m_ringEntryExplanation = plainLabel(QString(), TextSize::footnote, 0.45, m_appControls);
    ringEntry->addWidget(m_ringEntryExplanation);
    appLayout->addLayout(ringEntry);

    auto* coreLabel = new QVBoxLayout;
    coreLabel->setContentsMargins(Insets::captionBand);
    coreLabel->setSpacing(Gap::caption);
    coreLabel->addWidget(caption(L("中央に出す名前", "menu column: centre label caption"), m_appControls));
    m_coreField = new CoreLabelField([this] { commitLabel(); }, m_appControls);
    coreLabel->addWidget(m_coreField);
    coreLabel->addWidget(plainLabel(L("空ならリング中央にアプリのアイコンを出します", "menu column: centre label hint"),
                                    TextSize::footnote, 0.45, m_appControls));
    appLayout->addLayout(coreLabel);
    headerLayout->addWidget(m_appControls);

    m_add = new AddPill(L("メニューを追加"), header);
    m_add->setObjectName(A11y::settings::menuColumnAdd);
    connect(m_add, &QAbstractButton::clicked, this, &MenuListColumn::addRequested);
    headerLayout->addWidget(m_add, 0, Qt::AlignLeft);
    m_banner = new SettingsWriteErrorBanner(header);
    m_banner->setObjectName(QStringLiteral("settings.menuColumn.writeError"));
    m_banner->hide();
    headerLayout->addWidget(m_banner);
    column->addWidget(header);

    auto* divider = makeDivider(Qt::Horizontal, this);
    column->addWidget(divider);

    // Uses the list's own margin on all sides and the same stretch, so the tile takes the list's
    // place in the column when refresh() swaps the two.
    m_emptyBox = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(m_emptyBox);
    emptyLayout->setContentsMargins(MenuListView::margin, MenuListView::margin, MenuListView::margin,
                                    MenuListView::margin);
    m_empty = new EmptyTile(m_emptyBox);
    emptyLayout->addWidget(m_empty);
    emptyLayout->addStretch(1);
    column->addWidget(m_emptyBox, 1);

    m_menus = new MenuListModel(this);
    m_list = new MenuListView(*m_menus, this);
    m_list->setObjectName(A11y::settings::menuColumn + QStringLiteral(".list"));
    m_list->setAccessibleName(L("メニュー", "menu column: list"));
    connect(m_list, &MenuListView::selectRequested, this, [this](const QUuid& id) { m_model.select(id); });
    connect(m_list, &MenuListView::deleteRequested, this, [this](QUuid id) {
        // The id is the signal's own copy: the deletion refreshes the rows.
        const int row = m_menus->indexOf(id);
        if (row < 0) {
            return;
        }
        // The keys on its row go to the next menu (the one before it at the end), shown as the
        // arrows show one.
        const int neighbour = m_list->hasFocus() && m_list->currentIndex().row() == row
                                  ? neighbourOfDeleted(row, m_menus->rowCount())
                                  : -1;
        // Taken as an id and not kept as a row number, since row numbers shift once the menu is
        // gone. With three menus, deleting row 0 picks the menu in row 1, and deleting row 2 picks
        // row 1 as well. Without the focus on the deleted row, next stays empty and the selection
        // is left to the model.
        const std::optional<QUuid> next =
            neighbour >= 0 ? std::optional(m_menus->row(neighbour)->menu.id()) : std::nullopt;
        if (next) {
            m_model.select(*next); // first: the deleted menu's column is not replaced twice
        }
        // The guarded pointer lets the callback outlive the column: if the column has been
        // destroyed by then, nothing is announced.
        m_model.deleteMenu(id, [column = QPointer<MenuListColumn>(this)](const QString& name) {
            if (column) {
                A11y::announce(column, deletedText(name));
            }
        });
    });
    connect(m_list, &MenuListView::copyRequested, this, [this] { m_model.copySelectedMenu(); });
    column->addWidget(m_list, 1);

    refresh();
}

MenuListColumn::~MenuListColumn() = default;

QWidget* MenuListColumn::list() const { return m_list; }

MenuListView& MenuListColumn::listView() const { return *m_list; }

int MenuListColumn::rowCount() const { return m_menus->rowCount(); }

int MenuListColumn::rowIndex(const QUuid& menuID) const { return m_menus->indexOf(menuID); }

// Points at a row of the list model. refresh() gives that model new rows, so do not keep the
// pointer across one. An id without a row passes its negative index on to the model's row().
const MenuListModel::Row* MenuListColumn::row(const QUuid& menuID) const { return m_menus->row(rowIndex(menuID)); }

// Asks isHidden() and not isVisible(), which would be false for as long as the column itself is
// not on screen. The answer therefore holds before the first showing too.
bool MenuListColumn::showsEmptyState() const { return !m_emptyBox->isHidden(); }

QString MenuListColumn::countText() const { return m_count->text(); }

// An empty optional clears the message and hides the banner; an error with an empty text would
// still show it.
void MenuListColumn::setWriteError(const std::optional<QString>& error) {
    m_banner->setMessage(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
}

// Redraws the whole column from the model. Without a profile it falls back to globalFirst, an
// empty label and no default menu. It may run at any time, also while the label is being edited.
void MenuListColumn::refresh() {
    const std::optional<Profile> profile = m_model.profile();
    const std::vector<SharedMenu> menus = m_model.profileMenus();
    m_title->setFullText(m_model.profileName());
    m_count->setText(L("%1 メニュー", "menu column: menu count").arg(menus.size()));

    const bool isApp = m_model.bundleID().has_value();
    // A bundle id is what marks an application's profile; without one the ring entry and the label
    // are hidden and keep their last contents.
    m_appControls->setVisible(isApp);
    if (isApp) {
        const RingEntryMode mode = profile ? profile->ringEntry : RingEntryMode::globalFirst;
        static_cast<Segment*>(m_segments[0])->setOn(mode == RingEntryMode::globalFirst);
        static_cast<Segment*>(m_segments[1])->setOn(mode == RingEntryMode::direct);
        m_ringEntryExplanation->setText(mode == RingEntryMode::globalFirst
                                            ? L("まずグローバル → 中心をタップでこのアプリへ", "ring entry: global first")
                                            : L("トリガーで直接このアプリの Tessa Rune", "ring entry: direct"));
        // A stored label reaches the field only while it is not being edited.
        if (!static_cast<CoreLabelField*>(m_coreField)->editing()) {
            m_coreField->setText(profile ? profile->coreLabel.value_or(QString()) : QString());
        }
    }

    const SharedMenu selected = m_model.selectedMenu();
    const std::optional<QUuid> selectedID = selected ? std::optional<QUuid>(selected->id()) : std::nullopt;
    const std::optional<QUuid> defaultID = profile ? profile->defaultMenuID : std::nullopt;
    // The last menu of a profile cannot be deleted: with one menu the rows get false, with two or
    // more every row gets true.
    const bool canDelete = menus.size() >= 2;

    std::vector<MenuListModel::Row> rows;
    rows.reserve(menus.size());
    for (const SharedMenu& menu : menus) {
        rows.push_back({*menu, MenuRow::State{menu->id() == defaultID, menu->id() == selectedID, canDelete}});
    }
    m_menus->setRows(std::move(rows));
    // Comes after setRows(), as the selection to be shown is that of the new rows.
    m_list->syncSelection();
    m_emptyBox->setVisible(menus.empty());
    m_list->setVisible(!menus.empty());

    // Focus follows a new selection to the list (not on the first showing).
    if (!m_firstRefresh && selectedID && selectedID != m_lastSelected) {
        // Only a change of selection moves the focus: a refresh with the same menu selected leaves
        // it where it is, and so does one that finds no selection. The list has been made visible
        // above by this point.
        m_list->setFocus(Qt::OtherFocusReason);
    }
    // Remembered on the first refresh as well, so that the selection found at the start is the one
    // later refreshes compare with.
    m_lastSelected = selectedID;
    m_firstRefresh = false;
}

// Hands the text on as typed, neither trimmed nor checked. An empty text is passed too, as it
// stands for showing the application's icon.
void MenuListColumn::commitLabel() { m_model.setCoreLabel(m_coreField->text()); }

// Stores a label still being typed without waiting for the focus to leave. When the field is not
// being edited it does nothing, so the stored label is not written again needlessly.
void MenuListColumn::commitLabelIfEditing() {
    auto* field = static_cast<CoreLabelField*>(m_coreField);
    if (field->editing()) {
        commitLabel();
    }
}

// Hiding the column must not lose a half-typed label, so it is committed here as well as on loss
// of focus; whichever comes first, the text reaches the model.
void MenuListColumn::hideEvent(QHideEvent* event) {
    commitLabelIfEditing();
    QWidget::hideEvent(event);
}

} // namespace tessarune
