// The outcome of a file operation as a person and a caller can use it: which
// DOS file, the host's errno and the DOS error code it stands for, and a
// message naming both ("C:\TQUILL\-CRT1.PF: no space left on device").
#pragma once

#include <string>
#include <string_view>

namespace tq {

class Status {
 public:
  Status() = default;  // success
  static Status Failure(std::string_view dosName, int hostErrno);
  // A failure whose message ("Could not find source to copy.") the user has
  // been shown already where it happened; the caller tells nobody again.
  static Status Shown(std::string_view dosName, std::string_view message, int hostErrno);

  bool ok() const { return !failed_; }
  bool shown() const { return shown_; }
  const std::string& dosName() const { return dosName_; }
  int hostErrno() const { return errno_; }
  // The DOS error code nearest to the host's errno (5 access denied, 2 file
  // not found, 39 disk full ...).
  int dosError() const;
  std::string Message() const;

 private:
  bool failed_ = false;
  bool shown_ = false;
  std::string dosName_;
  int errno_ = 0;
  std::string message_;
};

}  // namespace tq
