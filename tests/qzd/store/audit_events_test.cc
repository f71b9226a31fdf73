#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

TEST_F(StoreTest, AuditEventsGetRisingIDs) {
  tx([](Tx& t) {
    int64_t first = *t.InsertAuditEvent(AuditEventRecord{0, "acct", 1, "u1", "signin", "device", "d", "", ""});
    int64_t second = *t.InsertAuditEvent(AuditEventRecord{0, "acct", 2, "u1", "signout", "device", "d", "", ""});
    EXPECT_LT(first, second);
    auto events = *t.ListAuditEvents("acct");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].action, "signout");
    EXPECT_EQ(events[1].eid, second);
    EXPECT_TRUE(t.ListAuditEvents("other")->empty());
  });
}

}  // namespace
}  // namespace qz::qzd::store
