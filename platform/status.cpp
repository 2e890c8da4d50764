/*
 * Builds failures from a DOS name, an errno and an optional ready-made message, and derives from
 * them a kind, a DOS error code and text. The errno alone decides both codes. A stored message
 * takes precedence over the errno's words, which are looked up only when Message or Reason is
 * called.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

#include "platform/dos_text.h"

namespace tq {

Status Status::Failure(std::string_view dosName, int hostErrno) {
  Status s;
  s.failed_ = true;
  s.dosName_ = dosName;
  s.errno_ = hostErrno;
  return s;
}

Status Status::Shown(std::string_view dosName, std::string_view message, int hostErrno) {
  Status s;
  s.errno_ = hostErrno;
  s.failed_ = true;
  s.shown_ = true;
  s.dosName_ = dosName;
  s.message_ = message;
  return s;
}

Status Status::Refused(std::string_view dosName, int hostErrno, std::string_view reason) {
  Status s;
  s.failed_ = true;
  s.dosName_ = dosName;
  s.errno_ = hostErrno;
  s.message_ = std::string(dosName) + ": " + std::string(reason);
  return s;
}

Status Status::Unmapped(std::string_view dosName, char letter) {
  Status s;
  s.failed_ = true;
  s.dosName_ = dosName;
  // This errno makes kind() give kRefused and dosError() give 15.
  s.errno_ = ENXIO;
  s.message_ =
      std::string(dosName) + ": drive " + letter + ": has no folder (set TQ_DRIVE_" + letter + ")";
  return s;
}

Status Status::Described(std::string message) {
  Status s;
  s.failed_ = true;
  s.message_ = std::move(message);
  return s;
}

Status Status::Described(std::string message, int hostErrno) {
  Status s = Described(std::move(message));
  s.errno_ = hostErrno;
  return s;
}

Status Status::Wrapped(std::string_view what) const {
  if (!failed_) return *this;
  Status s = *this;
  // Reason drops a leading DOS name: "A.DBF: is a link" wrapped in "B cannot be created" reads "B
  // cannot be created: is a link".
  s.message_ = std::string(what) + ": " + Reason();
  return s;
}

StatusKind Status::kind() const {
  if (!failed_) return StatusKind::kOk;
  switch (errno_) {
    case 0:
      return StatusKind::kCorrupt;
    case ENOENT:
      return StatusKind::kNotFound;
    case EBUSY:
    case EAGAIN:
    case ETIMEDOUT:
    case ETXTBSY:
      return StatusKind::kBusy;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case EXDEV:
    case ENXIO:
      return StatusKind::kRefused;
    default:
      return StatusKind::kIO;
  }
}

int Status::dosError() const {
  if (!failed_) return 0;
  switch (errno_) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case EXDEV:
      return 5;
    case ENXIO:
      return 15;  // invalid drive
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 39;
    // Errno 0 lands here too, so a failure described by its message alone gives 31.
    default:
      return 31;  // general failure
  }
}

std::string Status::Message() const {
  if (!failed_) return {};
  if (!message_.empty()) return message_;
  // Named as DOS names it, and as a new file is created: in capitals.
  return DosUpper(dosName_) + ": " + Reason();
}

std::string Status::Reason() const {
  if (!failed_) return {};
  if (!message_.empty()) {
    // Refused and Unmapped put the name, spelled as given, before the reason; it is cut off only
    // on an exact match. A message already wrapped no longer starts with it and is returned whole.
    const std::string prefix = dosName_ + ": ";
    if (!dosName_.empty() && message_.compare(0, prefix.size(), prefix) == 0)
      return message_.substr(prefix.size());
    return message_;
  }
  std::string text = errno_ == 0 ? std::string("failed") : std::string(std::strerror(errno_));
  // Lowered to follow a colon: "Permission denied" becomes "permission denied". Later letters stay
  // as they are.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace tq
