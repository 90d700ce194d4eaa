#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fb/attachment.h"

namespace os::admin {

enum class DatabaseKind { Config, Work };

struct SchemaScript {
    int version = 0;
    std::string name;  // file name
    std::string text;
};

// The scripts compiled into the program, in version order.
std::vector<SchemaScript> schemaScripts(DatabaseKind kind);

// The highest version applied to the database (0 for a fresh one).
int schemaVersion(fb::Attachment& att);
int latestSchemaVersion(DatabaseKind kind);

// Applies every script above the database's version, each once, then renews
// the grants of the role SVA_PRAVA on every table, view, procedure, function
// and sequence.
void applySchema(fb::Attachment& att, DatabaseKind kind, const std::function<void(const std::string&)>& log = {});
void grantRoleOnEverything(fb::Attachment& att);

}  // namespace os::admin
