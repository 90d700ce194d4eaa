#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace Firebird {
class IStatus;
}

namespace os::fb {

// The one error type of the Firebird layer: the server's formatted text, the
// first gds code of the status vector and the SQLSTATE.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, long gdsCode = 0, std::string sqlState = {});

    long gdsCode() const { return gdsCode_; }
    const std::string& sqlState() const { return sqlState_; }
    // True when the status vector held this gds code anywhere.
    bool has(long code) const;

    bool isUniqueViolation() const;
    bool isLockConflict() const;
    bool isForeignKeyViolation() const;
    bool isConnectionLost() const;

    // Builds the error from a status that holds errors.
    static Error fromStatus(const Firebird::IStatus* status);

private:
    long gdsCode_;
    std::string sqlState_;
    std::vector<long> allCodes_;
};

}  // namespace os::fb
