/*
 * Builds the path of a store file, creating the data folder first so that callers never get a path
 * whose folder could not be made; failure throws with the folder's name.
 */
#include "Data/Persistence/LurelStoreLocation.hpp"

#include "Utilities/AppPaths.hpp"

namespace tessarune {

StoreLocationError::StoreLocationError(const QString& folder)
    : std::runtime_error(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString())
    , m_folder(folder) {}

QString LurelStoreLocation::url(const QString& fileName) {
    const QString folder = AppPaths::dataDir();
    if (!AppPaths::ensureDir(folder)) {
        throw StoreLocationError(folder);
    }
    return folder + u'/' + fileName;
}

} // namespace tessarune
