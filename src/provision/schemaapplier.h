#pragma once

#include "db/serveraccount.h"

#include <functional>
#include <string>
#include <vector>

#include "fb/attachment.h"

namespace os::provision {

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

// The role of every person's server account and the role of the persons who
// administer users and rights.
inline constexpr const char* kPersonRoleName = db::kPersonRole;
inline constexpr const char* kAdminRoleName = db::kAdminRole;

// Applies every script above the database's version, each once, then renews
// the grants (grantRoles).
void applySchema(fb::Attachment& att, DatabaseKind kind, const std::function<void(const std::string&)>& log = {});

// The grants by need: both roles read everything; persons write the business
// tables, the administrators' role also the logins, rights, aliases, modules
// and report definitions; the change history is only read (its procedure
// writes it). Every procedure, function, sequence and exception to both.
void grantRoles(fb::Attachment& att, DatabaseKind kind);

}  // namespace os::provision
