#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os::fb {

// When sql[i] starts a quoted text ('..'), a quoted identifier ("..") or a
// comment (-- .., /* .. */), returns the index just past it; otherwise i.
// A doubled quote stays inside; an unterminated one runs to the end.
std::size_t skipQuotedOrComment(std::string_view sql, std::size_t i);

// A name as a quoted identifier, inner quotes doubled, so that no name can
// change the statement it is put in.
std::string quoteIdentifier(std::string_view name);

}  // namespace os::fb
