#pragma once

namespace tessarune {

// Whoever holds the whole keyboard through an active grab on the connection keys are posted on. X
// hands every key event to the grabbing client, the posted ones included, so the poster has the
// keyboard given back just before its keys and taken again just after them.
class KeyboardHolder {
public:
    virtual ~KeyboardHolder() = default;

    // Queues what gives the keyboard back, sending nothing yet; false when nothing is held (then no
    // takeBackAfterPost follows). Until the keyboard is taken again the server handles no other
    // client's requests.
    virtual bool giveBackForPost() = 0;
    // Queues the grab again behind what was queued since, and waits for the server's answer: by then
    // it has handled the keys posted in between.
    virtual void takeBackAfterPost() = 0;
};

} // namespace tessarune
