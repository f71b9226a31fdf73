/*
 * Runs the audit log's insert and listing calls inside transactions and checks what comes back. An
 * insert returns the new event's ID, and those IDs, not the times, are what the paging calls take
 * as their bound. Both paging directions leave out the event at the bound and stay within one
 * account.
 */
#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

TEST_P(StoreTest, AuditEventsGetRisingIDs) {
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

TEST_P(StoreTest, AuditEventPagesAroundAnID) {
  std::vector<int64_t> ids;
  tx([&](Tx& t) {
    for (int i = 0; i < 5; ++i) {
      ids.push_back(*t.InsertAuditEvent(AuditEventRecord{0, "acct", i, "u1", "signin", "device", "d", "", ""}));
      // Rows of another account lie between those of acct, so a page that failed to filter by
      // account would show foreign IDs.
      ASSERT_TRUE(t.InsertAuditEvent(AuditEventRecord{0, "other", i, "u9", "signin", "device", "d", "", ""}));
    }
  });
  tx([&](Tx& t) {
    auto eids = [](const std::vector<AuditEventRecord>& events) {
      std::vector<int64_t> out;
      for (const auto& e : events) out.push_back(e.eid);
      return out;
    };
    EXPECT_EQ(eids(*t.ListAuditEventsBefore("acct", ids[3], 2)), (std::vector<int64_t>{ids[2], ids[1]}));
    EXPECT_EQ(eids(*t.ListAuditEventsBefore("acct", ids[1], 10)), (std::vector<int64_t>{ids[0]}));
    // INT64_MAX as bound starts from the newest event, just as 0 further down starts from the
    // oldest.
    EXPECT_EQ(eids(*t.ListAuditEventsBefore("acct", INT64_MAX, 2)), (std::vector<int64_t>{ids[4], ids[3]}));
    EXPECT_EQ(eids(*t.ListAuditEventsAfter("acct", ids[1], 2)), (std::vector<int64_t>{ids[2], ids[3]}));
    EXPECT_EQ(eids(*t.ListAuditEventsAfter("acct", 0, 1)), (std::vector<int64_t>{ids[0]}));
    EXPECT_TRUE(t.ListAuditEventsAfter("acct", ids[4], 10)->empty());
    // Of the events before ids[1] just ids[0] is left, inserted with i = 0, hence the time 0
    // below.
    auto page = *t.ListAuditEventsBefore("acct", ids[1], 1);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].accountUUID, "acct");
    EXPECT_EQ(page[0].time, 0);
  });
}

}  // namespace
}  // namespace qz::qzd::store
