#pragma once

#include "Data/Models/GlobalLibrary.hpp"

#include <qcoro/qcorotask.h>

namespace tessarune {

// What the library controller needs of the library file: the library as stored, and a whole-library
// write. A write that throws stored nothing, and the next load gives what was stored before it.
class GlobalLibraryStoring {
public:
    virtual ~GlobalLibraryStoring() = default;

    virtual QCoro::Task<GlobalLibrary> load() = 0;
    virtual QCoro::Task<> save(GlobalLibrary library) = 0;
};

} // namespace tessarune
