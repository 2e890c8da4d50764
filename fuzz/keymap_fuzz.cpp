// Random terminal input and quiet times into the key decoder: it must never
// crash, never keep a sequence past a quiet time, and every key it gives must
// be one a PC keyboard could report.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/console/keymap.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckKey(const tq::KeyRecord& k) {
  Check(k.code != 0 && k.code < 0x200);
  if (k.code >= 0x100) Check(k.scan == (k.code & 0xFF));
  if (k.code == 0x7F) Check(k.scan == 0x0E);  // only Ctrl+Backspace has it
  Check((k.shift & ~(tq::kShiftNumLock | tq::kShiftLeftShift | tq::kShiftCtrl | tq::kShiftAlt)) ==
        0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  tq::KeyDecoder decoder;
  decoder.AddSequence("\x1b[Y", tq::PcKey::kF7);
  // A terminal of a single-byte charset, where bytes 80h-FFh are characters.
  if (in.ConsumeBool()) {
    std::array<char32_t, 128> highHalf{};
    for (size_t i = 0; i < highHalf.size(); ++i) highHalf[i] = static_cast<char32_t>(0x80 + i);
    decoder.UseSingleByteCharset(highHalf);
  }
  while (in.remaining_bytes() > 0) {
    const size_t chunk = in.ConsumeIntegralInRange<size_t>(0, 24);
    decoder.Feed(in.ConsumeBytesAsString(chunk));
    if (in.ConsumeBool()) {
      decoder.TimePassed();
      Check(!decoder.Pending());
    }
    while (auto key = decoder.Next()) CheckKey(*key);
  }
  decoder.TimePassed();
  Check(!decoder.Pending());
  while (auto key = decoder.Next()) CheckKey(*key);
  return 0;
}
