/*
 * Turns control values into texts and notes, and carries each change of the ring's look to the
 * settings and back to a preview. A change goes through edit(), which tries it on the shown
 * appearance and, if that makes a difference, hands it to the view model to run on the stored one.
 * The view model's signals then return here: a changed appearance goes to the preview while the
 * pane is on screen, and after that to the controls through changed(). appeared() and
 * disappeared() set the flag that decides whether the preview is driven.
 */
#include "Features/Settings/Panes/AppearancePaneModel.hpp"

#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/AppearancePreviewing.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <cmath>

namespace tessarune {

namespace {

// Rounded half away from zero; what is not a number reads as zero.
QString roundedPercent(double hundredths) {
    // Infinity reads as zero too, since casting a double that does not fit into qint64 is
    // undefined. The cast also drops the sign of a negative zero: -0.4 rounds to -0.0 and prints
    // "0%".
    const double rounded = std::isfinite(hundredths) ? std::round(hundredths) : 0.0;
    return QString::number(static_cast<qint64>(rounded)) + QLatin1Char('%');
}

} // namespace

AppearancePaneModel::AppearancePaneModel(GlobalSettingsViewModel& settings, AppearancePreviewing& preview,
                                         QObject* parent)
    : QObject(parent), m_settings(settings), m_preview(preview) {
    // Takes the way through appearanceChanged() so that the preview is redrawn as well; the other
    // two signals concern the controls alone and are passed straight on.
    connect(&m_settings, &GlobalSettingsViewModel::ringAppearanceChanged, this, &AppearancePaneModel::appearanceChanged);
    connect(&m_settings, &GlobalSettingsViewModel::lastWriteErrorChanged, this, &AppearancePaneModel::changed);
    connect(&m_settings, &GlobalSettingsViewModel::loaded, this, &AppearancePaneModel::changed);
}

AppearancePaneModel::~AppearancePaneModel() {
    // disappeared() has cleared the flag if it ran, so the preview is not hidden twice. The
    // preview is held by reference and must outlive this model.
    if (m_onScreen) {
        m_preview.hide();
    }
}

QString AppearancePaneModel::multiplierFormat(double value) {
    return QString::number(value, 'f', 2) + QStringLiteral("×");
}

QString AppearancePaneModel::percentFormat(double value) {
    return roundedPercent(value * 100);
}

QString AppearancePaneModel::hoverPercentFormat(double value) {
    // The divisor is the double difference 1.12 - 1.0 (slightly above 0.12), so 1.12 reads 100%.
    return roundedPercent((value - 1.0) / (1.12 - 1.0) * 100);
}

QString AppearancePaneModel::labelDisplayNote(RingAppearance::LabelDisplay display) {
    switch (display) {
    case RingAppearance::LabelDisplay::iconOnly:
        return loc("タイトルはカーソルを乗せた時に、吹き出しで出ます。");
    case RingAppearance::LabelDisplay::iconAndText:
        return loc("アイコンの下にタイトルが入ります。入りきらない分は末尾を省きます。タイトルの分、Lurel は一回り大きくなります。");
    case RingAppearance::LabelDisplay::textOnly:
        return loc("アイコンを出さず、タイトルだけで表示します（2行まで）。");
    }
    return {};
}

QString AppearancePaneModel::tooltipNote(RingAppearance::LabelDisplay display) {
    return display == RingAppearance::LabelDisplay::iconOnly
               ? loc("カーソルを乗せた時に出る吹き出しの、横幅の上限。")
               : loc("Lurel にタイトルを出しているので、この吹き出しは出ません。");
}

double AppearancePaneModel::tooltipSectionOpacity(RingAppearance::LabelDisplay display) {
    return display == RingAppearance::LabelDisplay::iconOnly ? 1.0 : 0.45;
}

std::optional<int64_t> AppearancePaneModel::stepped(int64_t value, int64_t low, int64_t high, int64_t step, bool up) {
    // An empty range or a step that does not advance has no answer; the code below relies on low
    // <= high and step > 0.
    if (low > high || step <= 0) {
        return std::nullopt;
    }
    // Comparing the distance left with the step, instead of adding first, keeps the sum from
    // passing `high` or overflowing. In [0, 100] with step 10, up from 95 finds 5 left and gives
    // 100, up from 40 gives 50, and up from -7 gives 0.
    if (up) {
        if (value >= high) {
            return std::nullopt;
        }
        // value < high here, so high - value is positive and cannot overflow downwards.
        return value < low ? low : (high - value <= step ? high : value + step);
    }
    if (value <= low) {
        return std::nullopt;
    }
    // Must come before the subtraction: down from 103 in [0, 100] lands on 100, where a step of 10
    // would give 93.
    if (value > high) {
        return high;
    }
    return value - low <= step ? low : value - step;
}

const RingAppearance& AppearancePaneModel::appearance() const {
    return m_settings.ringAppearance();
}

bool AppearancePaneModel::takesEdits() const {
    return m_settings.isLoaded();
}

// `change` runs twice, first on a copy of the shown fields to see whether it matters, then on the
// stored fields. It must own what it uses, because the second run can come after the caller has
// returned.
void AppearancePaneModel::edit(std::function<void(RingAppearance::Fields&)> change) {
    RingAppearance::Fields fields = m_settings.ringAppearance().fields();
    change(fields);
    if (RingAppearance(fields) == m_settings.ringAppearance()) {
        return;
    }
    // The stored fields are read afresh here rather than replaced by the copy above, so that other
    // changes stored in the meantime survive.
    auto changing = m_settings.edit([change = std::move(change)](GlobalSettings& settings) {
        RingAppearance::Fields stored = settings.ringAppearance.fields();
        change(stored);
        settings.ringAppearance = RingAppearance(stored);
    });
    startDetached(&m_settings, std::move(changing), QStringLiteral("Saving the ring's appearance"));
}

void AppearancePaneModel::applyShape(RingAppearance::ShapePreset preset) {
    // The preset is applied to the fields passed in, so the second run builds on the stored
    // appearance and not on the one shown at the click.
    edit([preset](RingAppearance::Fields& fields) { fields = RingAppearance(fields).applyingShape(preset).fields(); });
}

void AppearancePaneModel::reset() {
    edit([](RingAppearance::Fields& fields) { fields = GlobalSettingsViewModel::defaultAppearance().fields(); });
}

void AppearancePaneModel::appeared() {
    if (m_onScreen) {
        return;
    }
    m_onScreen = true;
    m_preview.show(m_settings.ringAppearance());
}

void AppearancePaneModel::disappeared() {
    if (!m_onScreen) {
        return;
    }
    m_onScreen = false;
    m_preview.hide();
}

void AppearancePaneModel::appearanceChanged() {
    if (m_onScreen) {
        m_preview.update(m_settings.ringAppearance());
    }
    emit changed();
}

} // namespace tessarune

