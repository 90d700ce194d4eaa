#pragma once

#include <QString>

#include <optional>

namespace os::base {

enum class MessageKind { Error, Warning, Information, Plain };

// How the functions below the window layer talk to the user: message boxes,
// a yes/no question, a one-line input dialog and the busy cursor. The client
// installs a widget implementation; without one, messages go to the log and
// every question is answered "no" (batch tools, tests).
class Interaction {
public:
    virtual ~Interaction() = default;

    virtual void message(MessageKind kind, const QString& text, const QString& title = {}) = 0;
    // Yes/No (or OK/Cancel); true for Yes.
    virtual bool confirm(const QString& text, const QString& title = {}) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) = 0;
    virtual void setBusy(bool busy) = 0;

    // The installed implementation, never null.
    static Interaction& current();
    // Installs an implementation (not owned) and returns the previous one;
    // nullptr restores the log-only default.
    static Interaction* install(Interaction* interaction);
};

// Writes messages to the Qt log, declines every question.
class LogInteraction : public Interaction {
public:
    void message(MessageKind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) override;
    void setBusy(bool) override {}
};

// Sets the busy cursor for its lifetime.
class BusyScope {
public:
    BusyScope() { Interaction::current().setBusy(true); }
    ~BusyScope() { Interaction::current().setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace os::base
