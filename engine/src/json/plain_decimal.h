// Numbers in plain decimal notation, for texts that people read (command
// check reasons): never an exponent, the fewest significant digits that
// read back to the same double (padded with zeros, as the JSON writer pads
// them), and no fraction for whole numbers. So 0.5, 2, 0, 0.0001 and 1e21
// as "1000000000000000000000". Negative zero is written "0".
#pragma once

#include <string>

namespace kesvo {

// Appends the plain decimal text of `d`; "nan", "inf" or "-inf" for values
// that are not finite.
void append_plain_decimal(double d, std::string& out);

std::string plain_decimal(double d);

}  // namespace kesvo
