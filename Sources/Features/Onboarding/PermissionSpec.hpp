#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tessarune {

class InputPermissions;

// One permission the program needs from the desktop: its texts, the symbol of its missing look,
// whether it is required, how to read its state without asking, and how to ask for it.
struct PermissionSpec {
    QString id;
    QString title;
    QString symbol;
    QString why;
    bool required = false;
    std::function<bool()> isGranted;
    std::function<void()> request; // absent where nothing can ask: the row then offers no button

    // Posting keys (XTest on X11). Required.
    static PermissionSpec accessibility(std::shared_ptr<InputPermissions> permissions);
    // Listening to keys (XInput 2 and key grabs). Recommended.
    static PermissionSpec inputMonitoring(std::shared_ptr<InputPermissions> permissions);
    // Both, in row order.
    static std::vector<PermissionSpec> all(const std::shared_ptr<InputPermissions>& permissions);
};

} // namespace tessarune
