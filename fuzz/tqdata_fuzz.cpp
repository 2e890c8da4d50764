// A whole tqdata session over broken files and random keys: the first bytes
// choose the database and become its table (and perhaps its index), the rest
// are keys. Every screen must end in a message or a sound result, never a
// crash, and the main menu must come back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/layouts.h"
#include "database/table_structure.h"
#include "entry/entry.h"
#include "platform/console/memory_console.h"
#include "table/dbf_format.h"
#include "table/file_env.h"
#include "tests/support/table_envs.h"
#include "tqdata/main_menu.h"
#include "tqdata/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq;
  if (size < 4) return 0;
  const db::TableLayout& layout = *db::kAllTables[data[0] % db::kAllTables.size()];
  const size_t tableBytes = data[1] * 4u + data[2];
  table::MemoryEnv env;
  const uint8_t* p = data + 3;
  size_t left = size - 3;
  const size_t taken = tableBytes < left ? tableBytes : left;
  // Half the time a sound header in front, so that the records and keys are
  // reached rather than refused at the first byte.
  std::string bytes;
  if (data[0] & 0x80) {
    bytes = table::EncodeHeader(db::StructureOf(layout), static_cast<uint32_t>(taken / 64),
                                env.Today());
  }
  bytes.append(reinterpret_cast<const char*>(p), taken);
  env.SetFile(layout.fileName, bytes);
  p += taken;
  left -= taken;

  std::vector<KeyRecord> keys;
  // Enter the chosen database first, so that most inputs reach its screens.
  keys.push_back(MemoryConsole::Key(static_cast<uint16_t>('1' + (data[0] % 5))));
  for (size_t i = 0; i < left; ++i) {
    const uint8_t b = p[i];
    // Bytes from F0h on stand for the keys without a character.
    static constexpr uint16_t kSpecial[] = {0x147, 0x148, 0x149, 0x14B, 0x14D, 0x14F, 0x150, 0x151,
                                            0x152, 0x153, 0x173, 0x174, 0x175, 0x13B, 0x10F, 0x1B};
    keys.push_back(MemoryConsole::Key(b >= 0xF0 ? kSpecial[b - 0xF0] : b));
  }
  MemoryConsole console(keys);
  entry::EntryScreen screen(console);
  tqdata::ProgramState state(screen, env);
  try {
    tqdata::RunMainMenu(state);
  } catch (const ScriptExhausted&) {
    // The keys ran out somewhere in a screen: as good as the user walking away.
  }
  return 0;
}
