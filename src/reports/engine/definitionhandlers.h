#pragma once

// Handlers that definitions may name. A window registers its handlers by
// name before running a report; a name in a definition binds only to a
// handler found here, never to anything looked up by reflection.

#include <QString>

#include <functional>
#include <map>

#include "reports/engine/definition.h"

namespace os::reports {

// What a handler sees and may change.
struct ReportEvent {
    QString event;      // "OnPrint", "BeforePrint", "AfterPrint", "OnNeedData", "OnStartPage", ...
    QString component;  // the band, control or report the event belongs to
    QString value;      // OnPrint: the text about to print
    bool print = true;  // BeforePrint / OnPrint: false leaves it out
    bool moreData = false;  // OnNeedData: true while the handler supplies rows
    int page = 0;
};

using ReportHandler = std::function<void(ReportEvent&)>;

class ReportHandlers {
public:
    // name: "Owner.Method" or "Method".
    void add(const QString& name, ReportHandler handler) { handlers_[name.toLower()] = std::move(handler); }
    void clear() { handlers_.clear(); }
    bool contains(const ComponentRef& ref) const { return find(ref) != nullptr; }
    const ReportHandler* find(const ComponentRef& ref) const
    {
        auto it = handlers_.find(ref.text().toLower());
        return it == handlers_.end() ? nullptr : &it->second;
    }
    const ReportHandler* find(const EventRef& ref) const { return ref.bound ? find(ref.method) : nullptr; }

private:
    std::map<QString, ReportHandler> handlers_;
};

}  // namespace os::reports
