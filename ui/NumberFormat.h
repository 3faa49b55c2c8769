#pragma once
// How the labels write numbers.
#include <string>

namespace UI {

/// A float in the general number format: no thousands separator and no fixed decimals, the
/// fewest digits that read back as the same float ("120", "12.5", "0.1"). Values beyond
/// 1e15 or below 1e-5 in size use an exponent; "nan" and "inf" as they are.
std::string FormatGeneral(float value);

}  // namespace UI
