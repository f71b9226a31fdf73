// The item templates qzd serves: our own set of item types, each with the
// sections and fields of its form and its English texts.
#pragma once

#include "qz/protocol/templates.h"

namespace qz::qzd::templates {

// The same set on every call, built once.
const protocol::Templates& TemplateSet();

}  // namespace qz::qzd::templates
