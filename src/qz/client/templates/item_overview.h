// The overview of a new item, from what the user gave on the command line.
#pragma once

#include <string_view>

#include "qz/client/item/dec_overview.h"
#include "qz/error.h"

namespace qz::client::templates {

// A web address is allowed only for logins and passwords (the type name
// compared under Unicode simple case folding); it becomes the overview's
// "url" and its one "URLs" entry, without a label. The tags text is split
// at every comma, nothing trimmed and empty tags kept. Without a title the
// item is "Untitled " and the type name in title case.
Result<item::DecOverview> ConstructItemOverview(std::string_view typeName, std::string_view title,
                                                std::string_view url, std::string_view tags);

}  // namespace qz::client::templates
