#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tq {
namespace {

// The kind a caller acts on, from what the host said; a failure described
// without an errno is something wrong inside a file.
TEST(StatusTest, KindFollowsTheHostsErrno) {
  struct Case {
    Status status;
    StatusKind kind;
    int dosError;
  };
  const Case cases[] = {
      {Status(), StatusKind::kOk, 0},
      {Status::Failure("COURTS.DBF", ENOENT), StatusKind::kNotFound, 2},
      {Status::Failure("COURTS.DBF", EBUSY), StatusKind::kBusy, 31},
      {Status::Described("COURTS.DBF is in use", ETIMEDOUT), StatusKind::kBusy, 31},
      {Status::Failure("COURTS.DBF", EACCES), StatusKind::kRefused, 5},
      {Status::Refused("COURTS.DBF", EXDEV, "is a link out of drive C:"), StatusKind::kRefused, 5},
      {Status::Unmapped("D:\\X.DBF", 'D'), StatusKind::kRefused, 15},
      {Status::Failure("COURTS.DBF", ENOSPC), StatusKind::kIO, 39},
      {Status::Failure("COURTS.DBF", EIO), StatusKind::kIO, 31},
      {Status::Described("COURTS.NDX does not match its table"), StatusKind::kCorrupt, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.kind(), c.kind) << c.status.Message();
    EXPECT_EQ(c.status.dosError(), c.dosError) << c.status.Message();
  }
}

// A wrap says what was being done and keeps why it failed, and what kind of
// failure it was.
TEST(StatusTest, AWrapKeepsTheReasonKindAndErrno) {
  const Status full = Status::Failure("C:\\TQUILL\\COURTS$.DBF", ENOSPC);
  const Status wrapped = full.Wrapped("COURTS$.DBF cannot be created");
  EXPECT_EQ(wrapped.Message(), "COURTS$.DBF cannot be created: no space left on device");
  EXPECT_EQ(wrapped.kind(), StatusKind::kIO);
  EXPECT_EQ(wrapped.hostErrno(), ENOSPC);
  EXPECT_EQ(wrapped.dosName(), "C:\\TQUILL\\COURTS$.DBF");
  EXPECT_EQ(wrapped.Wrapped("the pack failed").Message(),
            "the pack failed: COURTS$.DBF cannot be created: no space left on device");
  EXPECT_TRUE(Status().Wrapped("anything").ok());
}

}  // namespace
}  // namespace tq
