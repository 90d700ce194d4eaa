#pragma once

#include <cstdint>
#include <string>

namespace os::db {

// This program's number among the maker's programs (MODULID, MODUL_n).
inline constexpr int kModuleNumber = 2;
inline constexpr const char* kApplicationTitle = "Osnovna sredstva";

// The logged-in user's state. The login fills it; every part of the program
// reads it. Plain data: no database access, no widgets.
struct LoginState {
    int moduleNumber = kModuleNumber;
    std::string applicationTitle = kApplicationTitle;
    // Section of the per-user settings store; equals the application title.
    std::string settingsSection = kApplicationTitle;
    std::string commandLineTail;

    int configCustomer = -1;        // "custid" of the configuration database
    int installationCustomer = 0;   // this installation's customer number, 0 when none
    bool loggedIn = false;

    int userId = -1;                // ZAPOSLENI.ZAPID
    std::string fullName;           // at most 40 characters
    std::string loginName;          // ZAPMODUL.USERNAME, trimmed, at most 8
    int userBranch = 0;             // ZAPOSLENI.EKSPID, 0 when empty
    // A server installation: the person works under the own server account,
    // whose password the server keeps (not the stored hash).
    bool ownServerAccount = false;
    std::string accountPrefix;      // of the persons' server accounts
    std::string computerName;
    int userDefaultValue = -1;      // user default of object 8, sub-object -1
    std::int64_t workLogId = -1;    // EVID_VREMENA row started at login
    double userLimitValue = 0;      // ZAPDEF.VREDNOST of module 1, object 3
    int businessYear = 0;           // parameter "godina"
    std::string aliasName;
    int aliasId = -1;
    int branchShown = 0;            // currentBranch() at login
    int shift = 0;                  // always 0 in this program

    // EKSPID of the company row of the working database; the login sets it
    // when it opens the company.
    int companyBranch = 0;

    // The user's branch, or the company's when the user has none.
    int currentBranch() const { return userBranch != 0 ? userBranch : companyBranch; }
};

}  // namespace os::db
