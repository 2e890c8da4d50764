// The outcome of a file operation as a person and a caller can use it: which
// DOS file, the host's errno and the DOS error code it stands for, and a
// message naming both ("C:\TQUILL\-CRT1.PF: no space left on device").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tq {

// What kind of failure a Status is, for the callers that act on it: a file
// that is not there, one that another program holds, one whose contents are
// wrong, the host failing to read or write, or the host refusing the
// operation (rights, a read-only file, a link out of its drive).
enum class StatusKind { kOk, kNotFound, kBusy, kCorrupt, kIO, kRefused };

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status Failure(std::string_view dosName, int hostErrno);
  // A failure whose message ("Could not find source to copy.") the user has
  // been shown already where it happened; the caller tells nobody again.
  static Status Shown(std::string_view dosName, std::string_view message, int hostErrno);
  // A failure whose reason the host's errno does not say in words of its
  // own: "COURTS.DBF: is a link out of drive C:".
  static Status Refused(std::string_view dosName, int hostErrno, std::string_view reason);
  // A drive letter that no folder stands for: the message names the
  // variable to set.
  static Status Unmapped(std::string_view dosName, char letter);
  // A failure that its message alone describes ("COURTS.NDX does not match
  // its table"), for what is wrong inside a file rather than with the host.
  static Status Described(std::string message);
  // The same, with the errno that tells a caller what kind of failure it is
  // (EBUSY for a table another program holds).
  static Status Described(std::string message, int hostErrno);

  // This failure in the words of a caller that knows more of what was being
  // done ("COURTS$.DBF cannot be created"), its reason kept after a colon,
  // and its kind, errno and DOS name kept too. Success stays success.
  Status Wrapped(std::string_view what) const;

  // True for success, so that `if (!file->Sync())` reads as it means.
  explicit operator bool() const { return !failed_; }

  bool ok() const { return !failed_; }
  // From the host's errno; a failure described without one is kCorrupt.
  StatusKind kind() const;
  bool shown() const { return shown_; }
  const std::string& dosName() const { return dosName_; }
  int hostErrno() const { return errno_; }
  // The DOS error code nearest to the host's errno (5 access denied, 2 file
  // not found, 39 disk full ...).
  int dosError() const;
  std::string Message() const;
  // The message without the file's name: "permission denied".
  std::string Reason() const;

 private:
  bool failed_ = false;
  bool shown_ = false;
  std::string dosName_;
  int errno_ = 0;
  std::string message_;
};

// A value, or the Status that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}            // NOLINT: implicit by design
  Result(Status failure) : status_(std::move(failure)) {}  // NOLINT: implicit by design
  static Result Failure(std::string message) { return Status::Described(std::move(message)); }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The value, or `fallback` where there is none.
  T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  // Success when there is a value.
  const Status& status() const { return status_; }
  // The failure's message; empty for a value.
  std::string error() const { return status_.Message(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace tq
