#pragma once

// Definition records to a ReportDefinition. Pure: no database, no files;
// what lies outside the report (handlers, datasets and connections of the
// calling window and the data module) is asked through the context.

#include <QString>
#include <QStringList>

#include <functional>

#include "reports/engine/definition.h"

namespace os::reports {

// Record markers, compared as characters of the decoded text.
namespace marker {
inline constexpr char16_t RightGuillemet = 0x00BB;  // »
inline constexpr char16_t LeftGuillemet = 0x00AB;   // «
inline constexpr char16_t ACircumflex = 0x00E2;     // â
inline constexpr char16_t CCedilla = 0x00C7;        // Ç
inline constexpr char16_t UUmlaut = 0x00FC;         // ü
inline constexpr char16_t EAcuteUpper = 0x00C9;     // É
inline constexpr char16_t EAcute = 0x00E9;          // é
}  // namespace marker

struct ParseContext {
    // Replaces the owner "Caller" in references.
    QString callerName;
    // A handler registered under "Owner.Method" or "Method".
    std::function<bool(const ComponentRef&)> hasHandler;
    // A dataset outside the report ("Owner.Name", or a top-level "Name").
    std::function<bool(const ComponentRef&)> hasExternalDataset;
    // A database connection; unset: the data module's working and
    // configuration connections (see knownDatabase()).
    std::function<bool(const ComponentRef&)> hasDatabase;
};

// The connections a dataset record may name when the context says nothing.
bool knownDatabase(const ComponentRef& ref);

// The value between the first `open` and the first `close` of the record;
// empty when either is missing or `close` comes first.
QString markerField(const QString& record, QChar open, QChar close);

class ReportParser {
public:
    explicit ReportParser(ParseContext context = {});

    // The whole definition: the first record must be the report record;
    // `ok` is false when it builds no report (empty, switched off, another
    // class). References may point to records further down.
    struct Result {
        bool ok = false;
        ReportDefinition definition;
    };
    Result parse(const QStringList& records);

    // One record at a time; references resolve against what is built so far
    // (and the names found by the last parse()).
    bool parseHeader(const QString& record, ReportDefinition& def, int recordIndex = 0);
    // Returns false when the record built nothing.
    bool parseComponent(const QString& record, ReportDefinition& def, int recordIndex);

private:
    struct Impl;
    ParseContext ctx_;
    QStringList knownDatasets_;  // dataset records of the definition, found before parsing
    QStringList knownBands_;
    QStringList knownControls_;
};

// One record at a time under the names callers know: the report record
// (false: no report), then every further record (false: nothing built).
// Their warnings are added to def.warnings, never emptied.
bool BuildReportHeader(const QString& record, ReportDefinition& def, const ParseContext& context = {});
bool BuildReportComponent(ReportDefinition& def, const QString& record, const ParseContext& context = {},
                          int recordIndex = -1);

}  // namespace os::reports
