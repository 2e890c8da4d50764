/*
 * Builds the host names of temporaries and recognises those whose process is gone. Both directions
 * share the tag and the machine's name, so IsLeftBehind can take apart the layout that
 * TemporaryNameFor puts together before it asks the kernel about the process.
 */
#include "platform/files/temporary_names.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tq {

namespace {

constexpr std::string_view kTag = ".tq-";

std::string Hex(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Runs at least once, so that 0 gives "0" and not an empty field.
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return out;
}

// This machine's name, kept to letters, digits and '_', so that the '-'
// between the fields stays unambiguous.
const std::string& MachineTag() {
  static const std::string tag = [] {
    char host[256] = {};
    // One byte is held back so that a cut name still ends in NUL.
    if (::gethostname(host, sizeof host - 1) != 0) return std::string("host");
    std::string out;
    for (const char* c = host; *c != '\0' && out.size() < 32; ++c) {
      const bool plain =
          (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
      out += plain ? *c : '_';
    }
    return out.empty() ? std::string("host") : out;
  }();
  return tag;
}

}  // namespace

// For name A.PF, process 4660 and moment 255 on host pc-7 this gives ".A.PF.tq-pc_7-1234-ff".
std::string TemporaryNameFor(std::string_view name, uint64_t process, uint64_t moment) {
  std::string out(1, '.');
  out += name;
  out += kTag;
  out += MachineTag();
  out += '-';
  out += Hex(process);
  out += '-';
  out += Hex(moment);
  return out;
}

bool IsLeftBehind(std::string_view entry) {
  if (entry.empty() || entry.front() != '.') return false;
  // The last tag counts, since the file's own name may hold the same letters.
  const size_t tag = entry.rfind(kTag);
  if (tag == std::string_view::npos || tag == 0) return false;
  std::string_view rest = entry.substr(tag + kTag.size());
  const size_t firstDash = rest.find('-');
  const size_t lastDash = rest.rfind('-');
  if (firstDash == std::string_view::npos || firstDash == lastDash) return false;
  if (rest.substr(0, firstDash) != MachineTag()) return false;
  const std::string pid(rest.substr(firstDash + 1, lastDash - firstDash - 1));
  char* end = nullptr;
  const unsigned long long process = std::strtoull(pid.c_str(), &end, 16);
  // For 0, kill would ask about the caller's own process group, and a number above 0x7FFFFFFF does
  // not fit a 32-bit pid_t, so neither is looked up.
  if (pid.empty() || *end != '\0' || process == 0 || process > 0x7FFFFFFF) return false;
  // Gone: no process of that number. One that runs (or that we may not
  // signal) may still be writing it.
  return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

}  // namespace tq
