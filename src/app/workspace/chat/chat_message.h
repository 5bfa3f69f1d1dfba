#pragma once

#include <QString>

namespace quendral {

// One entry of the conversation. Never changed in place: a progress update puts a new loading
// message where the old one was.
struct ChatMessage {
    QString text;
    bool isUser = false;
    bool isLoading = false; // the typing dots, with the engine's latest progress text or none

    static ChatMessage user(const QString &text) { return {text, true, false}; }
    static ChatMessage assistant(const QString &text) { return {text, false, false}; }
    static ChatMessage loading(const QString &text = QString()) { return {text, false, true}; }

    bool operator==(const ChatMessage &) const = default;
};

} // namespace quendral
