/*
 * Builds the icon picker: a strip of recent icons, a tab bar and one page that is replaced on a
 * tab change. A click on a recent icon and a choice in the symbol, emoji or application tab all
 * end in pick(), which records the icon, emits `selected` and then updates the page on show if the
 * picker still exists. The import buttons go another way and just emit importRequested. m_content
 * holds the page on show, and the tab accessors look at it by type, so they give null for a tab
 * that is not on show.
 */
#include "Features/Settings/Choosers/IconPickerView.hpp"

#include "Data/Stores/RecentIconsStore.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/Components/SidewaysStrip.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Choosers/EmojiTab.hpp"
#include "Features/Settings/Choosers/SymbolKeywords.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarune {

namespace {

QWidget* divider(QWidget* parent) { return makeDivider(Qt::Horizontal, parent, withOpacity(LurelColors::textOnLight, 0.1)); }

// A recent icon: the icon on a small rounded square.
class RecentIconButton : public QAbstractButton {
public:
    // The renderer is kept by reference and used at each paint, so it must exist before the button
    // and outlive its last paint. A symbol is announced by its readable name and shows its raw
    // name as the tooltip; other icons are announced by their text and have no tooltip.
    RecentIconButton(LurelIcon icon, const LurelIconRenderer& renderer, QWidget* parent)
        : QAbstractButton(parent), m_icon(std::move(icon)), m_renderer(renderer) {
        constexpr int buttonSide = 30;
        setFixedSize(buttonSide, buttonSide);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawnByControl(this);
        const std::optional<QString> symbol = m_icon.sfSymbolName();
        setAccessibleName(symbol ? SymbolKeywords::readableName(*symbol) : m_icon.text());
        setToolTip(symbol ? *symbol : QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::row, LurelColors::glassControlFill);
        if (hasFocus()) {
            paintFocusRing(painter, QRectF(rect()), 7);
        }
        IconStyle style;
        style.pointSize = 16;
        style.font = Typography::font(TextSize::listSymbol);
        style.foreground = withOpacity(LurelColors::textOnLight, 0.85);
        // The natural size is asked for first and then fitted into the button less 4 on each side:
        // 30 - 4 - 4 leaves a square of 22 by 22.
        const QSizeF natural = m_renderer.naturalSize(m_icon, style, QSizeF(16, 16));
        m_renderer.paint(painter, LurelIconRenderer::fitted(natural, QRectF(rect()).adjusted(4, 4, -4, -4)), m_icon,
                         style);
    }

private:
    LurelIcon m_icon;
    const LurelIconRenderer& m_renderer;
};

// A tab of the picker: its title, on a capsule when selected.
class PickerTabButton : public QAbstractButton {
public:
    PickerTabButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setToolTip(title);
        // One tab of four: a radio button to a screen reader; the picker sets which is checked.
        ClickChoice::make(this, ClickChoice::Kind::radio);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawnByControl(this);
    }
    // Measured with the same font that paintEvent() draws with; change both together or the title
    // may not fit. Rounding up keeps fractions from clipping the text: a title 40 wide and 12.3
    // high gives 60 by 23.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Typography::font(TextSize::caption, QFont::Medium));
        return {qCeil(10 + metrics.horizontalAdvance(text()) + 10), qCeil(5 + metrics.height() + 5)};
    }

protected:
    // Qt calls this on a click to toggle a checkable button. If it did so here, clicking the
    // selected tab could uncheck it, and setTab() returns early for the tab on show, so nothing
    // would check it again.
    void nextCheckState() override {} // the picker decides
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            // Half the height as the radius makes the ends full half circles: 11.5 for a button 23
            // high.
            paintBacking(painter, QRectF(rect()), height() / 2.0, LurelColors::glassSelectionFill);
        }
        if (hasFocus()) {
            paintFocusRing(painter, QRectF(rect()), height() / 2.0);
        }
        painter.setFont(Typography::font(TextSize::caption, QFont::Medium));
        painter.setPen(isChecked() ? LurelColors::textOnLight : withOpacity(LurelColors::textOnLight, 0.5));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

// A full-width row of a symbol and a title on a bordered backing.
class ImportButton : public QAbstractButton {
public:
    ImportButton(const QString& symbol, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setDrawnByControl(this);
        // The width stretches to fill the page, while the fixed vertical policy makes the height
        // from sizeHint() binding.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The width adds a margin of 11, 16 for the symbol, a gap of 7, the title and another 11, so a
    // title 100 wide gives 145. paintEvent() lays out with the same margins and gap.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Typography::font(TextSize::field, QFont::Medium));
        return {qCeil(11 + 16 + 7 + metrics.horizontalAdvance(text()) + 11), qCeil(7 + metrics.height() + 7)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassControlFill,
                     withOpacity(LurelColors::textOnLight, 0.1));
        if (hasFocus()) {
            paintFocusRing(painter, QRectF(rect()), 8);
        }
        const double side = LurelIconRenderer::symbolSide(Typography::font(TextSize::field));
        // The symbol is centred by hand on the row's height: with a height of 30 and a side of 16
        // it starts at y = 7, and the title after it at x = 11 + 16 + 7 = 34.
        paintSymbol(painter, QRectF(11, (height() - side) / 2, side, side), m_symbol, 12, LurelColors::textOnLight);
        painter.setFont(Typography::font(TextSize::field, QFont::Medium));
        painter.setPen(LurelColors::textOnLight);
        painter.drawText(QRectF(11 + side + 7, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_symbol;
};

} // namespace

IconPickerView::IconPickerView(LurelIcon currentIcon, Services services, QWidget* parent)
    : QWidget(parent), m_current(std::move(currentIcon)), m_services(std::move(services)) {
    setObjectName(A11y::settings::iconPicker);
    setAccessibleName(L("アイコンを選ぶ"));
    constexpr int popoverWidth = 340;
    setFixedWidth(popoverWidth);
    // Must come before buildRecentStrip(), whose buttons take a reference to the renderer. The
    // lambda owns its SVGIconStore, so no store outside has to be kept alive for it.
    m_renderer = std::make_unique<LurelIconRenderer>(
        [store = SVGIconStore()](const LurelIcon& icon) { return store.url(icon); }, m_services.apps);
    // Files and application icons are read off this thread: each recent icon drew its placeholder
    // until then, and is drawn again once it is in. So is an application icon once the desktop's
    // applications are read (until then it is not known).
    m_renderer->setFileLoadedHandler([this] { repaintRecents(); });
    // The index is optional, and without it there is no signal to connect to. With `this` as the
    // receiver, the connection ends with the picker.
    if (m_services.apps != nullptr) {
        connect(&m_services.apps->readings(), &DesktopAppReadings::published, this, &IconPickerView::repaintRecents);
    }

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(Insets::popover);
    m_layout->setSpacing(Gap::stack);

    // Read once: pick() records into the defaults but leaves m_recents as it is, so the strip of
    // an open picker keeps its buttons and their order. With an empty list there is neither strip
    // nor divider, and recentStrip() stays null.
    m_recents = RecentIconsStore::load(m_services.defaults);
    if (!m_recents.empty()) {
        m_recentStrip = buildRecentStrip();
        m_layout->addWidget(m_recentStrip);
        m_layout->addWidget(divider(this));
    }

    auto* tabBar = new QHBoxLayout;
    tabBar->setSpacing(Gap::tight);
    for (Tab tab : allTabs()) {
        auto* button = new PickerTabButton(title(tab), this);
        tabBar->addWidget(button);
        m_tabButtons.push_back(button);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { setTab(tab); });
    }
    tabBar->addStretch(1);
    m_layout->addLayout(tabBar);
    m_layout->addWidget(divider(this));
    // Comes last because setTab() needs the layout and all the tab buttons. m_tab already holds
    // this value, but m_content is still null, so the early return is not taken and the first page
    // gets built.
    setTab(Tab::sfSymbols);
}

// Defined here, where LurelIconRenderer is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
IconPickerView::~IconPickerView() = default;

// The order must stay that of the enum: the constructor adds the buttons in this order and
// tabButton() uses the enum value as the index. Tab::app is 2, so it has to be the third entry.
std::vector<IconPickerView::Tab> IconPickerView::allTabs() {
    return {Tab::sfSymbols, Tab::emoji, Tab::app, Tab::custom};
}

IconPickerView* IconPickerView::openInPopover(LurelIcon currentIcon, Services services, QWidget* anchor) {
    auto* picker = new IconPickerView(std::move(currentIcon), std::move(services));
    auto* popover = new PopoverFrame(picker, 360, 10, anchor);
    popover->open();
    return picker;
}

PopoverFrame* IconPickerView::popover() const {
    return PopoverFrame::holding(this);
}

// The switch has no default, so a compiler can warn about a new tab without a title. The empty
// string is returned just for values outside the enum.
QString IconPickerView::title(Tab tab) {
    switch (tab) {
    case Tab::sfSymbols: return L("シンボル");
    case Tab::emoji: return L("絵文字");
    case Tab::app: return L("アプリ");
    case Tab::custom: return L("カスタム");
    }
    return {};
}

// at() throws std::out_of_range for a tab whose button has not been added, so this works only once
// the constructor's loop has run.
QAbstractButton* IconPickerView::tabButton(Tab tab) const {
    return m_tabButtons.at(static_cast<size_t>(tab));
}

// The symbol tab is the page itself, so a cast is enough; qobject_cast gives null both for another
// type and for a null m_content.
SymbolsTab* IconPickerView::symbolsTab() const {
    return qobject_cast<SymbolsTab*>(m_content);
}

EmojiTab* IconPickerView::emojiTab() const {
    return qobject_cast<EmojiTab*>(m_content);
}

// Here the page is a plain widget that holds a label and the grid, so the grid is searched for
// among its children. The null check is needed because findChild() is called on the page.
AppPickerGrid* IconPickerView::appGrid() const {
    return m_content != nullptr ? m_content->findChild<AppPickerGrid*>() : nullptr;
}

void IconPickerView::setTab(Tab tab) {
    if (tab == m_tab && m_content != nullptr) {
        return; // the tab on show keeps its search
    }
    m_tab = tab;
    // Buttons do not change their own check state, so all of them are set here: moving to the
    // emoji tab checks index 1 and unchecks 0, 2 and 3.
    for (Tab each : allTabs()) {
        tabButton(each)->setChecked(each == tab);
    }
    // The tab that is left goes with its search text; the new one starts afresh.
    if (m_content != nullptr) {
        // Deletion waits for the event loop, so a page whose own signal led here can still finish
        // its call. Until then it remains a child of the picker, though m_content no longer points
        // to it.
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    // Both buttons belong to the custom page and go with it, so these pointers would dangle. They
    // are cleared before buildContent(), which sets them again for the custom tab.
    m_importImage = nullptr;
    m_importSVG = nullptr;
    m_content = buildContent(tab);
    m_layout->addWidget(m_content);
}

// The callers do not say which icon has arrived, so each recent button is marked for repaint.
// update() only schedules the paint, and several calls close together merge into one.
void IconPickerView::repaintRecents() {
    for (QAbstractButton* button : m_recentButtons) {
        button->update();
    }
}

void IconPickerView::pick(const LurelIcon& icon) {
    RecentIconsStore::record(icon, m_services.defaults);
    // A slot connected to `selected` may delete the picker during the emit. The QPointer then
    // turns null, while `this` would dangle, so no member may be touched between the emit and the
    // check. Recording comes first so that the icon is kept even then.
    QPointer<IconPickerView> alive(this);
    emit selected(icon);
    if (!alive) {
        return; // the host closed the picker
    }
    // Hosts apply the pick and may leave the picker open: its grid marks the icon now set.
    m_current = icon;
    // The page on show is told even when the icon is of another kind: a recent emoji clicked while
    // the symbol tab is open replaces the symbol that was current. The custom tab matches no
    // branch. Pages built later take their mark from m_current.
    if (SymbolsTab* symbols = symbolsTab()) {
        symbols->setCurrentIcon(icon);
    } else if (EmojiTab* emoji = emojiTab()) {
        emoji->setCurrentIcon(icon);
    } else if (AppPickerGrid* grid = appGrid()) {
        grid->setSelectedBundleID(icon.appIconBundleID());
    }
}

QWidget* IconPickerView::buildRecentStrip() {
    auto* strip = new QWidget(this);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Gap::caption);
    auto* heading = plainLabel(loc("最近使ったもの"), TextSize::footnote, 0.45, strip, QFont::DemiBold);
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    heading->setFont(font);
    layout->addWidget(heading);
    auto* scroll = new QScrollArea(strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(Insets::focusRoom);
    rowLayout->setSpacing(Gap::caption);
    for (const LurelIcon& icon : m_recents) {
        auto* button = new RecentIconButton(icon, *m_renderer, row);
        rowLayout->addWidget(button);
        m_recentButtons.push_back(button);
        // The icon is captured by value, so the click does not depend on an element of m_recents
        // staying where it is.
        connect(button, &QAbstractButton::clicked, this, [this, icon] { pick(icon); });
    }
    // The stretch takes the spare width and keeps a few icons at the left. Twelve buttons alone
    // need 12 × 30 = 360, more than the picker's 340, so the row then outgrows the view and has to
    // scroll.
    rowLayout->addStretch(1);
    // The row was made without a parent because the scroll area takes ownership here. Its layout
    // must be in place before this call, as QScrollArea requires.
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    // Equal to the fixed side of RecentIconButton; a change to one needs the other.
    constexpr int recentRowHeight = 30;
    scroll->setFixedHeight(recentRowHeight);
    makeSidewaysStrip(scroll);
    layout->addWidget(scroll);
    return strip;
}

// Makes a new page at each call, as a child of the picker, and marks the current choice from
// m_current. That is why pick() has to keep m_current up to date: a tab opened after a pick would
// otherwise mark the old icon.
QWidget* IconPickerView::buildContent(Tab tab) {
    switch (tab) {
    case Tab::sfSymbols: {
        auto* symbols = new SymbolsTab(m_current, this);
        connect(symbols, &SymbolsTab::picked, this, [this](const QString& name) { pick(LurelIcon::sfSymbol(name)); });
        return symbols;
    }
    case Tab::emoji: {
        auto* emoji = new EmojiTab(m_current, this);
        connect(emoji, &EmojiTab::picked, this, [this](const QString& text) { pick(LurelIcon::emoji(text)); });
        return emoji;
    }
    case Tab::app: {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(Insets::none);
        layout->setSpacing(Gap::control);
        layout->addWidget(plainLabel(loc("アプリを選ぶと、その本物のアイコンを Lurel に出します。"), TextSize::rowSubtitle, 0.5, page));
        auto* grid = new AppPickerGrid(m_services.installed, m_services.appIcons, m_current.appIconBundleID(), page);
        // Just the bundle ID goes into the icon, and pick() hands the same ID back to the grid to
        // move its mark.
        connect(grid, &AppPickerGrid::picked, this,
                [this](const InstalledApp& app) { pick(LurelIcon::appIcon(app.bundleID)); });
        layout->addWidget(grid);
        return page;
    }
    case Tab::custom: {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(Insets::none);
        layout->setSpacing(Gap::stack);
        layout->addWidget(plainLabel(loc("好きな画像や SVG を取り込んでアイコンにできます。"), TextSize::label, 0.55, page));
        auto* image = new ImportButton(QStringLiteral("photo"), loc("画像を取り込む…"), page);
        auto* svg = new ImportButton(QStringLiteral("square.and.arrow.down"), loc("SVG を取り込む…"), page);
        // The flag is true for SVG. Nothing is recorded here and m_current does not change, since
        // no icon exists yet at this point.
        connect(image, &QAbstractButton::clicked, this, [this] { emit importRequested(false); });
        connect(svg, &QAbstractButton::clicked, this, [this] { emit importRequested(true); });
        layout->addWidget(image);
        layout->addWidget(svg);
        layout->addWidget(
            plainLabel(loc("画像 (PNG/JPG 等) はフルカラーのまま表示。SVG は 1 色のシンボル向け (塗り分けは単色化)。"), TextSize::hint, 0.4, page));
        layout->addStretch(1);
        m_importImage = image;
        m_importSVG = svg;
        return page;
    }
    }
    // Reached just for a value outside the enum; an empty widget keeps m_content non-null for
    // setTab(), which adds it to the layout.
    return new QWidget(this);
}

// Qt paints a parent before its children, so this fill lies beneath the page and under the
// translucent dividers, which are drawn at an opacity of 0.1.
void IconPickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::darkSurface);
}

} // namespace tessarune
