// The generated files are written by hand around a few generated parts: a
// template names each part as "@NAME@" (capital letters and "_").
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::docs {

using TemplateValues = std::map<std::string, std::string, std::less<>>;

// The template with every "@NAME@" replaced by its value. Values are not
// searched for names again. A name without a value is an error, so that a
// template and its generator cannot drift apart unnoticed.
Result<std::string> FillTemplate(std::string_view text, const TemplateValues& values);

}  // namespace qz::docs
