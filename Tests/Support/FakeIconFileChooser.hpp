#pragma once

#include "Features/Settings/Choosers/IconImport.hpp"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace tessarune::test {

// A small SVG that every import accepts.
inline const QByteArray goodIconSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\"/></svg>";

// An icon file chooser that keeps its request until the test answers it.
class FakeIconFileChooser final : public IconFileChooser {
public:
    void choose(IconFileKind kind, QWidget*, std::function<void(std::optional<QString>)> done) override {
        kinds.push_back(kind);
        pending = std::move(done);
    }
    void answer(std::optional<QString> path) {
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(path));
    }
    std::vector<IconFileKind> kinds;
    std::function<void(std::optional<QString>)> pending;
};

// Writes `bytes` to the file `name` in `dir` and gives its path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace tessarune::test
