#pragma once
// The 15-character DXF real as the group writer wrote it before its integer
// digits: a double product with the exact decimal path near a tie.  Kept
// only to hold the product's formatter against, value by value.

namespace vrk {

// The same 15 characters as format_dxf_real (never a 16th byte).
void reference_dxf_real(float v, char out[15]);

}  // namespace vrk
