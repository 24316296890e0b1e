/*
 * Checks that decode_electricity turns a byte string into voltage, current, power and the extended
 * readings. The 8-byte plain form fills only the first three fields, and 7 bytes give null. A
 * 2-byte header plus the plain bytes and a 7-byte tail make the 17-byte extended form. A different
 * header and one more byte make the 18-byte signed form, in which current, power, reactive power
 * and power factor come out negative.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/electricity_record.h"
#include "json/json_writer.h"

namespace kesvo {
namespace {

// Packs each int into one char, so the test bytes can be written as numbers.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

TEST(ElectricityRecord, DecodesThePlainExtendedAndSignedForms) {
  const std::string plain = bytes({0x08, 0x9D, 0x00, 0x03, 0xE8, 0x00, 0x01, 0xF4});
  EXPECT_EQ(to_json(decode_electricity(plain)),
            R"({"voltage":220.5,"current":1000.0,"power":500.0,"reactive_power":null,"apparent_power":null,"power_factor":null})");
  EXPECT_TRUE(decode_electricity(plain.substr(0, 7)).is_null());

  const std::string tail = bytes({0x00, 0x00, 0x64, 0x00, 0x02, 0x00, 0x5F});
  const std::string extended = bytes({0x01, 0x0F}) + plain + tail;
  EXPECT_EQ(to_json(decode_electricity(extended)),
            R"({"voltage":220.5,"current":1000.0,"power":500.0,"reactive_power":100,"apparent_power":512,"power_factor":0.95})");

  const std::string signed_form = bytes({0x02, 0x0F}) + plain + tail + bytes({0x0F});
  EXPECT_EQ(to_json(decode_electricity(signed_form)),
            R"({"voltage":220.5,"current":-1000,"power":-500,"reactive_power":-100,"apparent_power":512,"power_factor":-0.95})");

  // A 17-byte string without the header is read in the plain form.
  const std::string headerless = plain + tail + bytes({0x00, 0x00});
  EXPECT_EQ(decode_electricity(headerless)["voltage"].as_double(), 220.5);
  EXPECT_TRUE(decode_electricity(headerless)["reactive_power"].is_null());
}

}  // namespace
}  // namespace kesvo
