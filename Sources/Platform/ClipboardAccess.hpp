#pragma once

#include <QString>

#include <optional>

namespace tessarune {

// The desktop's clipboard, as text.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess() = default;

    // Absent when the clipboard holds no text (empty, or only other kinds of data); an empty text
    // is present.
    virtual std::optional<QString> text() const = 0;
    // Replaces everything on the clipboard with the text.
    virtual void setText(const QString& text) = 0;
    // Replaces the primary selection (what X programs paste with a middle click, and terminals with
    // Shift+Insert) with the text; nothing happens where the desktop has no such selection.
    virtual void setSelectionText(const QString& text) = 0;
};

} // namespace tessarune
