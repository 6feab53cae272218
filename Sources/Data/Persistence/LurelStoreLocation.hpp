#pragma once

#include <QString>

#include <stdexcept>

namespace tessarune {

// The program's folder could not be made.
class StoreLocationError : public std::runtime_error {
public:
    explicit StoreLocationError(const QString& folder);
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

// Locations of the store files in the program's data folder ($XDG_DATA_HOME/Tessarune).
class LurelStoreLocation {
public:
    LurelStoreLocation() = delete;

    // Makes the folder (with any missing parents) and returns the path of `fileName` in it; the file
    // itself is not touched. Throws StoreLocationError when the folder cannot be made.
    static QString url(const QString& fileName);
};

} // namespace tessarune
