#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "base/interaction.h"

namespace os::test {

// Stands in for the user at the message boxes: answers questions from a
// queue (Yes when it is empty) and keeps every message shown.
class ScriptedUser : public base::Interaction {
public:
    void message(base::MessageKind kind, const QString& text, const QString& = {}) override
    {
        messages.push_back({kind, text});
    }
    bool confirm(const QString& text, const QString& = {}) override
    {
        questions << text;
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> askText(const QString&, const QString&, const QString& value) override { return value; }
    void setBusy(bool) override {}

    QStringList texts(base::MessageKind kind) const
    {
        QStringList out;
        for (const auto& [k, t] : messages)
            if (k == kind)
                out << t;
        return out;
    }
    bool saw(base::MessageKind kind, const QString& text) const { return texts(kind).contains(text); }
    // Every message, for failure output.
    QString all() const
    {
        QStringList out;
        for (const auto& m : messages)
            out << m.second;
        return out.join(QStringLiteral(" | "));
    }

    std::vector<std::pair<base::MessageKind, QString>> messages;
    QStringList questions;
    std::deque<bool> answers;
};

}  // namespace os::test
