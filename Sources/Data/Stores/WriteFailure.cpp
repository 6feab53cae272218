#include "Data/Stores/WriteFailure.hpp"

namespace tessarune {

QString writeFailureText(const QString& label) {
    return QStringLiteral("保存に失敗しました（") + label + QStringLiteral("）");
}

QString errorDescription(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace tessarune
