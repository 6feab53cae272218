#pragma once

namespace tessarune {

// Whether this program can put synthetic input into the desktop and listen to global input.
class InputPermissions {
public:
    virtual ~InputPermissions() = default;

    virtual bool canPostEvents() = 0;
    virtual bool canListen() = 0;
};

} // namespace tessarune
