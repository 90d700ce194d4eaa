#pragma once

#include <functional>
#include <string>

namespace os::fb {

// The services API of one server, or of the embedded engine when host is
// empty. Progress arrives as the lines the server writes.
class ServiceManager {
public:
    using LineCallback = std::function<void(const std::string&)>;

    // host: "" (embedded), "host" or "host/port".
    ServiceManager(std::string host, std::string user, std::string password);

    void backup(const std::string& database, const std::string& backupFile, const LineCallback& onLine = {});
    // Restores into database; replace=false refuses to overwrite an existing file.
    void restore(const std::string& backupFile, const std::string& database, bool replace,
                 const LineCallback& onLine = {});

private:
    void run(const std::vector<unsigned char>& startSpb, const LineCallback& onLine);

    std::string host_;
    std::string user_;
    std::string password_;
};

}  // namespace os::fb
