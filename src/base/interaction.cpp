/*
 * Keeps the process-wide Interaction as a raw pointer that install() swaps and returns. current()
 * falls back to a log-only instance while nothing is installed, so callers never need a null
 * check.
 */
#include "base/interaction.h"

#include <QDebug>

namespace os::base {

namespace {

LogInteraction& fallback()
{
    // Function-local static, built on first use, so current() works before any install() call and
    // during startup.
    static LogInteraction instance;
    return instance;
}

Interaction* installed = nullptr;

}  // namespace

Interaction& Interaction::current()
{
    return installed ? *installed : fallback();
}

Interaction* Interaction::install(Interaction* interaction)
{
    Interaction* previous = installed;
    installed = interaction;
    return previous;
}

void LogInteraction::message(MessageKind kind, const QString& text, const QString& title)
{
    // A non-empty title prefixes the text as "title: text", keeping each message on one log line.
    const QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    switch (kind) {
    case MessageKind::Error:
        qCritical().noquote() << line;
        break;
    case MessageKind::Warning:
        qWarning().noquote() << line;
        break;
    default:
        qInfo().noquote() << line;
        break;
    }
}

bool LogInteraction::confirm(const QString& text, const QString& title)
{
    // With no one to answer, the question is only logged and taken as No.
    message(MessageKind::Information, text, title);
    return false;
}

std::optional<QString> LogInteraction::askText(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

}  // namespace os::base
