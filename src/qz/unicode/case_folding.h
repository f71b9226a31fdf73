// Comparison of texts under Unicode simple case folding.
#pragma once

#include <string_view>

namespace qz::unicode {

// The simple case folding of a code point (CaseFolding.txt, statuses C and
// S): K, k and U+212A KELVIN SIGN all fold to k; U+1E9E folds to U+00DF;
// U+0130 has no simple folding and stays.
char32_t SimpleFold(char32_t r);

// Whether the texts are equal code point by code point after simple case
// folding (so "work" equals "Work" and "WORK"). Bytes that are not valid
// UTF-8 compare as U+FFFD.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace qz::unicode
