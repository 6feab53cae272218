/*
 * Builds the text shown to the user and the one for the log after a failed write.
 */
#include "Data/Stores/WriteFailure.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

QString writeFailureText(const QString& label) {
    return L("保存に失敗しました（") + label + L("）");
}

QString errorDescription(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace tessarune
