/*
 * Builds the settings pane for the ring's look and keeps it in step with its model. Each control
 * gets a read and a write accessor on the model: a user's change goes in as an edit, and the
 * model's `changed` signal leads back to refresh(), which has every control read its value again.
 * Settings supply the write error that the banner shows. Show and hide events tell the model when
 * the pane appears and disappears, while a resize asks the preview, a little later, to place
 * itself again.
 */
#include "Features/Settings/Panes/AppearancePane.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/FieldGroup.hpp"
#include "DesignSystem/Components/SettingsWriteErrorBanner.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/AppearanceControls.hpp"
#include "Features/Settings/Panes/AppearancePaneModel.hpp"
#include "Features/Settings/Panes/AppearancePreviewController.hpp"
#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"
#include "Utilities/Localization.hpp"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarune {

namespace {

using Fields = RingAppearance::Fields;

// A binding to one field of the appearance: read from the view model, written as one edit of that
// field alone.
template <class T>
Binding<T> field(AppearancePaneModel* model, T Fields::*member) {
    // Reading returns a copy of the field. Writing captures the member pointer and the new value,
    // so the edit touches nothing else. Both accessors hold the model as a plain pointer and may
    // be called only while it lives.
    return Binding<T>{[model, member] { return model->appearance().fields().*member; },
                      [model, member](T value) { model->edit([member, value](Fields& fields) { fields.*member = value; }); }};
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// preview has to stay declared before the model, because the model's constructor is handed
// `*m_preview`.
AppearancePane::AppearancePane(GlobalSettingsViewModel& settings, PreviewServices preview, QWidget* parent)
    : QWidget(parent), m_settings(settings),
      m_preview(new AppearancePreviewController(preview.screens, preview.windows, preview.motion, this)),
      m_model(new AppearancePaneModel(settings, *m_preview, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(A11y::settings::appearance);
    m_scroll->setAccessibleName(loc("見た目"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page follows the viewport's width instead of keeping its own, which matters because
    // there is no horizontal scroll bar to reach anything wider.
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);

    auto* page = new QWidget;
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(Insets::none);
    auto* column = new QWidget(page);
    // At most 460 + 2 * 28 = 516 wide, the column's own layout margins included.
    column->setMaximumWidth(460 + 2 * 28);
    // Only a vertical alignment is given, so the column still fills the width up to its cap and
    // sits at the top with its own height. In a wider pane the stretch after it takes the rest.
    pageLayout->addWidget(column, 1, Qt::AlignTop);
    pageLayout->addStretch(0);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(Insets::pane);
    layout->setSpacing(Gap::pane);
    m_scroll->setWidget(page);
    // The list lies on the pane's own background.
    m_scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which turns the page's automatic background fill on.
    page->setAutoFillBackground(false);

    // Header: title, then the reset button at the trailing end.
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(loc("Tessa Rune の見た目"), column);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::font(TextSize::paneTitle, QFont::DemiBold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, LurelColors::textOnLight);
    title->setPalette(titlePalette);
    header->addWidget(title, 0, Qt::AlignBaseline);
    header->addStretch(1);
    auto* reset = new QPushButton(loc("標準に戻す"), column);
    reset->setFlat(true);
    reset->setFont(Typography::font(TextSize::caption));
    reset->setCursor(Qt::PointingHandCursor);
    QPalette resetPalette = reset->palette();
    resetPalette.setColor(QPalette::ButtonText, withOpacity(LurelColors::textOnLight, 0.6));
    reset->setPalette(resetPalette);
    reset->setAccessibleName(loc("標準に戻す"));
    // The button goes straight to the model and touches no control; they show the defaults through
    // the same refresh as after any other change.
    connect(reset, &QAbstractButton::clicked, m_model, &AppearancePaneModel::reset);
    m_reset = reset;
    header->addWidget(reset, 0, Qt::AlignBaseline);
    layout->addLayout(header);

    m_banner = new SettingsWriteErrorBanner(column);
    layout->addWidget(m_banner);

    layout->addWidget(new AppearanceText(
        loc("画面の中央に実物の Tessa Rune が出ています。中央の「プレビュー」をつかんで好きな場所へ動かせます。ツマミやカーソルの効果は、その実物で確かめられます。"),
        TextSize::label, 0.55, 2, column));

    AppearancePaneModel* model = m_model;
    auto* labels = new FieldGroup(loc("Lurel の表示"), column);
    m_labelDisplay = new LabelDisplayPickerRow(field(model, &Fields::labelDisplay));
    labels->addContent(m_labelDisplay);
    // Created empty: the text depends on the chosen label display, so refresh() fills it in.
    m_labelDisplayNote = new AppearanceNote(QString());
    labels->addContent(m_labelDisplayNote);
    layout->addWidget(labels);

    auto* sizes = new FieldGroup(loc("大きさ"), column);
    m_ringScale = new AppearanceSlider(loc("メニュー全体"), field(model, &Fields::ringScale), RingAppearance::ringScaleRange,
                                       &AppearancePaneModel::multiplierFormat, AppearancePaneModel::multiplierStep);
    m_lurelSize = new AppearanceSlider(loc("Lurel 1 枚"), field(model, &Fields::lurelSize), RingAppearance::lurelSizeRange,
                                       &AppearancePaneModel::multiplierFormat, AppearancePaneModel::multiplierStep);
    m_lurelSpacing = new AppearanceSlider(loc("Lurel どうしの間隔"), field(model, &Fields::lurelSpacing),
                                          RingAppearance::lurelSpacingRange, &AppearancePaneModel::multiplierFormat,
                                          AppearancePaneModel::multiplierStep);
    sizes->addContent(m_ringScale);
    sizes->addContent(m_lurelSize);
    sizes->addContent(m_lurelSpacing);
    layout->addWidget(sizes);

    auto* shape = new FieldGroup(loc("形"), column);
    m_shape = new ShapePresetRow(Binding<RingAppearance>{
        [model] { return model->appearance(); },
        // A preset moves the three shape values; the rest of the look stays as stored.
        [model](RingAppearance value) {
            // The three values are copied into one edit, so they change together and the edit
            // doesn't depend on the parameter `value`.
            model->edit([size = value.lurelSize(), spacing = value.lurelSpacing(), corner = value.lurelCorner()](Fields& fields) {
                fields.lurelSize = size;
                fields.lurelSpacing = spacing;
                fields.lurelCorner = corner;
            });
        }});
    // The corner is also set by the presets, as are the size and spacing sliders above. Applying a
    // preset moves all three sliders on refresh, and moving one of them can leave no preset
    // matching.
    m_corner = new AppearanceSlider(loc("角の丸み"), field(model, &Fields::lurelCorner), RingAppearance::lurelCornerRange,
                                    &AppearancePaneModel::percentFormat, AppearancePaneModel::percentStep);
    shape->addContent(m_shape);
    shape->addContent(m_corner);
    shape->addContent(new AppearanceNote(loc("雛形を押すと、角の丸み・Lurel の大きさ・間隔がまとめて寄ります。")));
    layout->addWidget(shape);

    auto* background = new FieldGroup(loc("背景"), column);
    m_background = new BackgroundPickerRow(field(model, &Fields::background));
    background->addContent(m_background);
    layout->addWidget(background);

    auto* motion = new FieldGroup(loc("動き"), column);
    m_hover = new AppearanceSlider(loc("カーソルを乗せた時の拡大"), field(model, &Fields::hoverLift),
                                   RingAppearance::hoverLiftRange, &AppearancePaneModel::hoverPercentFormat,
                                   AppearancePaneModel::hoverPercentStep);
    m_animations = new AppearanceToggle(loc("開く時に Lurel を咲かせる"), field(model, &Fields::animationsEnabled));
    motion->addContent(m_hover);
    motion->addContent(new AppearanceNote(loc("カーソルの下の Lurel がどれだけ大きくなるか（0%＝変わらない）。")));
    motion->addContent(m_animations);
    layout->addWidget(motion);

    m_tooltipSection = new FieldGroup(loc("タイトルの吹き出し"), column);
    // Limits and step are in the unit shown: from 120 to 320 by 10 is (320 - 120) / 10 = 20
    // presses of an arrow.
    m_tooltipWidth = new AppearanceStepper(loc("幅の上限"), field(model, &Fields::tooltipMaxWidth), 120, 320, 10,
                                           QStringLiteral("pt"));
    m_tooltipNote = new AppearanceNote(QString());
    m_tooltipSection->addContent(m_tooltipWidth);
    m_tooltipSection->addContent(m_tooltipNote);
    // The section owns the effect, and later code finds it again through graphicsEffect(). A new
    // effect starts partly transparent; the refresh() at the end of the constructor sets the real
    // opacity.
    m_tooltipSection->setGraphicsEffect(new QGraphicsOpacityEffect(m_tooltipSection));
    layout->addWidget(m_tooltipSection);
    layout->addStretch(1);
    // refresh() enables or disables these together, and a disabled group disables everything
    // inside it. The scroll area and the banner are left out, so the pane can still be scrolled
    // and an error read while edits are not taken. A new group of controls must be added here.
    m_controls = {reset, labels, sizes, shape, background, motion, m_tooltipSection};

    // In a window smaller than the opening size the preview keeps clear of the controls as they show
    // in the scroll area (at that size and above it comes up centred, over the column's end, to be
    // dragged away). Measured once the window has laid the pane out: a pane just made comes on
    // screen before that.
    m_preview->setKeepClear([this, layout]() -> std::optional<AppearancePreviewPlacement::KeepClear> {
        QWidget* top = window();
        // Both sides must reach the opening size. A window that is wide enough but too short still
        // gets an area to keep clear.
        if (top->width() >= LurelWindowSize::settingsScene.width() &&
            top->height() >= LurelWindowSize::settingsScene.height()) {
            return std::nullopt;
        }
        // Delivers the pending layout requests of all objects now, so the positions and sizes read
        // below are the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QWidget* viewport = m_scroll->viewport();
        const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        const QWidget* column = layout->parentWidget();
        // Everything is in global coordinates, since the preview floats outside this window. The
        // column's margins are taken off because they hold no controls.
        const QRect controls = QRect(column->mapToGlobal(QPoint(0, 0)), column->size()).marginsRemoved(layout->contentsMargins());
        // The column can be longer than the viewport and scrolled, so only the overlap counts:
        // controls from y -300 to 900 in a viewport from 100 to 600 give 100 to 600.
        return AppearancePreviewPlacement::KeepClear{controls & shown, top->frameGeometry()};
    });

    // The window grown back to its opening size no longer needs the preview beside it, nor does a
    // smaller one have room for it centred: it is placed again once the new size is laid out.
    m_placePreview = new QTimer(this);
    // With a zero interval it fires once control is back in the event loop. Starting it again
    // while it is pending restarts it, so a burst of resizes leads to one placement.
    m_placePreview->setSingleShot(true);
    m_placePreview->setInterval(0);
    connect(m_placePreview, &QTimer::timeout, m_preview, &AppearancePreviewController::placeAgain);

    // The first refresh() is called directly, as no change has been signalled yet. It uses every
    // control without checking for null, so it must stay after all of them are created.
    connect(m_model, &AppearancePaneModel::changed, this, &AppearancePane::refresh);
    refresh();
}

// Left to the base class, the model would be deleted along with the other children, and the
// preview was added before it. Deleting a child here also removes it from the pane's children, so
// it is not deleted twice.
AppearancePane::~AppearancePane() {
    // The model hides the preview it was given as it goes: before the preview does.
    delete m_model;
}

// The effect keeps its opacity while disabled, so this is right for a fully opaque section too;
// without an effect the section counts as opaque.
double AppearancePane::tooltipSectionOpacity() const {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_tooltipSection->graphicsEffect());
    return effect != nullptr ? effect->opacity() : 1.0;
}

void AppearancePane::refresh() {
    const std::optional<QString>& error = m_settings.lastWriteError();
    if (error) {
        // Set only when there is an error. Otherwise the banner keeps its old text and is just
        // hidden.
        m_banner->setMessage(*error);
    }
    m_banner->setVisible(error.has_value());
    for (QWidget* control : m_controls) {
        control->setEnabled(m_model->takesEdits());
    }

    const RingAppearance& appearance = m_model->appearance();
    const RingAppearance::LabelDisplay display = appearance.labelDisplay();
    m_labelDisplay->refresh();
    // The two notes have no accessor of their own, so their text is pushed from here, unlike the
    // controls, which read for themselves.
    m_labelDisplayNote->setText(AppearancePaneModel::labelDisplayNote(display));
    m_ringScale->refresh();
    m_lurelSize->refresh();
    m_lurelSpacing->refresh();
    m_shape->refresh();
    m_corner->refresh();
    m_background->refresh();
    m_hover->refresh();
    m_animations->refresh();
    m_tooltipWidth->refresh();
    m_tooltipNote->setText(AppearancePaneModel::tooltipNote(display));
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_tooltipSection->graphicsEffect())) {
        const double opacity = AppearancePaneModel::tooltipSectionOpacity(display);
        effect->setOpacity(opacity);
        // Fully opaque needs no effect pass at all.
        effect->setEnabled(opacity < 1.0);
    }
}

// Restoring a minimised window sends a show event as well, and minimising it reported nothing.
// appeared() can therefore be called twice with no disappeared() between.
void AppearancePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared();
}

void AppearancePane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window is still open; a hidden or closed one is not.
    if (!event->spontaneous()) {
        m_model->disappeared();
    }
}

void AppearancePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Placing the preview right here would measure the pane before its contents are laid out at
    // the new size, hence the timer.
    m_placePreview->start();
}

// The viewport and the page don't fill their backgrounds, so this colour shows through behind the
// whole list.
void AppearancePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LurelColors::darkCanvas);
}

} // namespace tessarune
